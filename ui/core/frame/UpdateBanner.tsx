import { useEffect, useState } from "react";
import { Download, Loader2 } from "lucide-react";
import { checkForUpdate, relaunchApp, type UpdateHandle } from "../native";
import { isDesktopHost } from "../transport";
import { UPDATE_CHECK_INTERVAL_MS } from "./updates";

type BannerState = "idle" | "available" | "downloading" | "ready" | "error";

/** Offers a newer release at the top of the frame (desktop host only). */
export function UpdateBanner() {
  const [update, setUpdate] = useState<UpdateHandle | null>(null);
  const [state, setState] = useState<BannerState>("idle");

  useEffect(() => {
    if (!isDesktopHost) return;
    let current = true;
    const check = async () => {
      try {
        const found = await checkForUpdate();
        if (!current || found === null) return;
        setUpdate(found);
        // A newer check never interrupts an install that is under way.
        setState((previous) =>
          previous === "idle" || previous === "error" || previous === "available" ? "available" : previous,
        );
      } catch (error) {
        console.error("Update check failed:", error);
      }
    };
    void check();
    const timer = setInterval(() => void check(), UPDATE_CHECK_INTERVAL_MS);
    return () => {
      current = false;
      clearInterval(timer);
    };
  }, []);

  async function install() {
    if (update === null) return;
    setState("downloading");
    try {
      await update.downloadAndInstall();
      setState("ready");
      await relaunchApp();
    } catch (error) {
      console.error("Update failed:", error);
      setState("error");
    }
  }

  if (update === null || state === "idle") return null;
  return (
    <div
      role="status"
      className="flex h-8 shrink-0 items-center gap-2 bg-blue-600 pr-4 pl-20 text-xs font-medium text-white"
    >
      <Download className="h-3.5 w-3.5" aria-hidden="true" />
      <span>
        {state === "error"
          ? "Update failed to install — please try again or reinstall."
          : `Version ${update.version} is available.`}
      </span>
      {(state === "available" || state === "error") && (
        <button
          type="button"
          onClick={() => void install()}
          className="font-semibold underline underline-offset-2 hover:text-blue-100"
        >
          {state === "available" ? "Update & restart" : "Retry"}
        </button>
      )}
      {(state === "downloading" || state === "ready") && (
        <span className="flex items-center gap-1.5">
          <Loader2 className="h-3.5 w-3.5 animate-spin" aria-hidden="true" />
          {state === "downloading" ? "Downloading…" : "Restarting…"}
        </span>
      )}
    </div>
  );
}
