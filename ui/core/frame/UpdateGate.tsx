import { useEffect, useState, type MouseEvent, type ReactNode } from "react";
import { Loader2, RefreshCw } from "lucide-react";
import { appVersion, checkForUpdate, relaunchApp, startWindowDrag, toggleWindowMaximize } from "../native";
import { isDesktopHost } from "../transport";
import { UPDATE_CHECK_INTERVAL_MS, checkAppVersion, unsupportedVersionText } from "./updates";

type InstallState = "idle" | "downloading" | "error";

/**
 * Inside the desktop host, replaces the whole interface while the service says
 * this version may no longer be used. A failed check changes nothing.
 */
export function UpdateGate({ children }: { children: ReactNode }) {
  const [version, setVersion] = useState("");
  const [minVersion, setMinVersion] = useState<string | null>(null);
  const [required, setRequired] = useState(false);

  useEffect(() => {
    if (!isDesktopHost) return;
    let current = true;
    const check = async () => {
      try {
        const running = await appVersion();
        if (!current) return;
        setVersion(running);
        const support = await checkAppVersion(running);
        if (!current) return;
        setMinVersion(support.min_version ?? null);
        setRequired(support.update_required === true);
      } catch (error) {
        console.error("Version check failed:", error);
      }
    };
    void check();
    const timer = setInterval(() => void check(), UPDATE_CHECK_INTERVAL_MS);
    return () => {
      current = false;
      clearInterval(timer);
    };
  }, []);

  if (!required) return children;
  return <UpdateRequiredCard version={version} minVersion={minVersion} />;
}

function UpdateRequiredCard({ version, minVersion }: { version: string; minVersion: string | null }) {
  const [state, setState] = useState<InstallState>("idle");

  async function install() {
    setState("downloading");
    try {
      const update = await checkForUpdate();
      if (update === null) throw new Error("No newer release was found.");
      await update.downloadAndInstall();
      await relaunchApp();
    } catch (error) {
      console.error("Update failed:", error);
      setState("error");
    }
  }

  // Only the plain background moves the window; the card does not.
  const onBackgroundDown = (event: MouseEvent<HTMLDivElement>) => {
    if (event.button !== 0 || event.target !== event.currentTarget) return;
    if (event.detail === 2) {
      toggleWindowMaximize().catch((error: unknown) =>
        console.error("Could not maximise the window:", error),
      );
      return;
    }
    startWindowDrag().catch((error: unknown) => console.error("Could not move the window:", error));
  };

  return (
    <div
      data-testid="update-required"
      onMouseDown={onBackgroundDown}
      className="flex h-full items-center justify-center bg-gray-100 p-6 dark:bg-gray-950"
    >
      <div className="w-full max-w-md rounded-2xl border border-gray-200 bg-white p-8 text-center shadow-xl dark:border-gray-800 dark:bg-gray-900">
        <span className="mx-auto flex h-12 w-12 items-center justify-center rounded-full bg-indigo-50 text-indigo-600 dark:bg-indigo-950/60 dark:text-indigo-300">
          <RefreshCw className="h-6 w-6" aria-hidden="true" />
        </span>
        <h1 className="mt-4 text-xl font-semibold text-gray-900 dark:text-white">Update required</h1>
        <p className="mt-2 text-sm text-gray-600 dark:text-gray-400">
          {unsupportedVersionText(version, minVersion)}
        </p>
        {state === "error" && (
          <p role="alert" className="mt-4 text-sm text-red-600 dark:text-red-400">
            The update failed to install. Check your connection and try again.
          </p>
        )}
        <button
          type="button"
          disabled={state === "downloading"}
          onClick={() => void install()}
          className="mt-6 inline-flex items-center justify-center gap-2 rounded-lg bg-indigo-600 px-5 py-2.5 text-sm font-semibold text-white shadow-sm transition hover:bg-indigo-500 disabled:cursor-not-allowed disabled:opacity-70"
        >
          {state === "downloading" && <Loader2 className="h-4 w-4 animate-spin" aria-hidden="true" />}
          {state === "downloading"
            ? "Downloading update…"
            : state === "error"
              ? "Retry update"
              : "Update & restart"}
        </button>
      </div>
    </div>
  );
}
