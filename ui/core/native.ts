import { hostCall, isDesktopHost } from "./hostBridge";
import { sessionStore } from "./stores/sessionStore";
import { SESSION_EXPIRED_MESSAGE } from "./transport";

/** A native feature was called in a browser, where the desktop bridge does not exist. */
export class NativeUnavailableError extends Error {
  constructor(operation: string) {
    super(`"${operation}" is only available in the desktop app.`);
    this.name = "NativeUnavailableError";
  }
}

/** Calls one host operation with its argument object; fails at once outside the host. */
export async function invokeNative<T = unknown>(
  operation: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  if (!isDesktopHost) throw new NativeUnavailableError(operation);
  return (await hostCall(operation, args)) as T;
}

// What the host's own commands say when the member's token is gone or bad.
const EXPIRY_MARKERS = [
  "expiredsignature",
  "invalidsignature",
  "invalidtoken",
  "invalid token",
  "missing token",
  "unauthor",
];

function errorMessageOf(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/**
 * Runs one of the program's own native commands. An expired session reported
 * by the command ends the session like a 401 from the service; every other
 * failure comes back exactly as the command gave it.
 */
export async function invokeCommand<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  try {
    return await invokeNative<T>(command, args);
  } catch (error) {
    const text = errorMessageOf(error).toLowerCase();
    if (EXPIRY_MARKERS.some((marker) => text.includes(marker))) {
      sessionStore.getState().logout();
      throw new Error(SESSION_EXPIRED_MESSAGE, { cause: error });
    }
    throw error;
  }
}

export const WEB_APP_VERSION = "1.1.7 (web)";

/** The application's version: the host's, or "1.1.7 (web)" in a browser. */
export async function appVersion(): Promise<string> {
  if (!isDesktopHost) return WEB_APP_VERSION;
  return String(await invokeNative<string>("app.version"));
}

/** Opens a web, mail or phone link with the system's handler (in the host) or a new tab. */
export async function openExternal(url: string): Promise<void> {
  if (isDesktopHost) {
    await invokeNative("shell.open", { url });
    return;
  }
  window.open(url, "_blank", "noopener,noreferrer");
}

/** Starts moving the window with the mouse (title bar press); nothing in a browser. */
export async function startWindowDrag(): Promise<void> {
  if (!isDesktopHost) return;
  await invokeNative("window.set_focus");
  await invokeNative("window.start_dragging");
}

/** Maximises or restores the window; nothing in a browser. */
export async function toggleWindowMaximize(): Promise<void> {
  if (!isDesktopHost) return;
  await invokeNative("window.toggle_maximize");
}

export interface UpdateHandle {
  version: string;
  notes: string | null;
  pubDate: string | null;
  /** Downloads, verifies and puts the new version in place; then call {@link relaunchApp}. */
  downloadAndInstall: () => Promise<void>;
}

interface UpdateAnswer {
  version?: unknown;
  notes?: unknown;
  pubDate?: unknown;
}

/** Asks the host's updater for a newer release: null in a browser or when there is none. */
export async function checkForUpdate(): Promise<UpdateHandle | null> {
  if (!isDesktopHost) return null;
  const answer = await invokeNative<UpdateAnswer | null>("updater.check");
  if (!answer || typeof answer.version !== "string") return null;
  return {
    version: answer.version,
    notes: typeof answer.notes === "string" ? answer.notes : null,
    pubDate: typeof answer.pubDate === "string" ? answer.pubDate : null,
    downloadAndInstall: async () => {
      await invokeNative("updater.download_and_install");
    },
  };
}

/** Restarts the program (after an update); nothing in a browser. */
export async function relaunchApp(): Promise<void> {
  if (!isDesktopHost) return;
  await invokeNative("process.restart");
}
