import type { MouseEvent } from "react";
import { ArrowLeft, ArrowRight } from "lucide-react";
import { useNavigate } from "react-router";
import { NotificationBell } from "../header/NotificationBell";
import { ProfileMenu } from "../header/ProfileMenu";
import { SupportMenu } from "../header/SupportMenu";
import { startWindowDrag } from "../native";
import { isDesktopHost } from "../transport";
import { ThemeToggle } from "./ThemeToggle";
import { useHistoryButtons } from "./historyPosition";

// Presses inside these never move the window: they are controls (or hold them).
const NO_DRAG = "button, a, input, textarea, select, [data-no-drag]";

function dragWindow(event: MouseEvent<HTMLElement>) {
  if (event.button !== 0) return;
  if ((event.target as Element).closest(NO_DRAG)) return;
  startWindowDrag().catch((error: unknown) => console.error("Could not move the window:", error));
}

const navButtonClass =
  "flex h-7 w-7 items-center justify-center rounded-md text-gray-500 transition enabled:hover:bg-gray-200/70 enabled:hover:text-gray-900 disabled:opacity-35 dark:text-gray-400 dark:enabled:hover:bg-gray-700/70 dark:enabled:hover:text-white";

export function TitleBar() {
  const navigate = useNavigate();
  const { canGoBack, canGoForward } = useHistoryButtons();
  return (
    <header
      data-testid="title-bar"
      onMouseDown={dragWindow}
      className="relative flex h-[38px] shrink-0 items-center border-b border-gray-200 bg-gray-50 select-none dark:border-gray-800 dark:bg-gray-900"
    >
      {isDesktopHost ? (
        <div data-testid="window-button-strip" className="h-full w-20 shrink-0" />
      ) : (
        <div className="w-2 shrink-0" />
      )}
      <div data-no-drag className="flex items-center gap-0.5">
        <button
          type="button"
          title="Back"
          aria-label="Back"
          disabled={!canGoBack}
          onClick={() => navigate(-1)}
          className={navButtonClass}
        >
          <ArrowLeft className="h-4 w-4" />
        </button>
        <button
          type="button"
          title="Forward"
          aria-label="Forward"
          disabled={!canGoForward}
          onClick={() => navigate(1)}
          className={navButtonClass}
        >
          <ArrowRight className="h-4 w-4" />
        </button>
      </div>
      <div className="pointer-events-none absolute inset-x-0 flex justify-center">
        <span className="pointer-events-auto text-[13px] font-semibold tracking-tight text-gray-700 dark:text-gray-200">
          Rotaly Scheduling
        </span>
      </div>
      <div className="flex-1 self-stretch" />
      <div data-no-drag className="relative flex items-center gap-1 pr-3">
        <ThemeToggle />
        <SupportMenu />
        <NotificationBell />
        <ProfileMenu />
      </div>
    </header>
  );
}
