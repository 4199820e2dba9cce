/**
 * The page's side of the desktop host's bridge: the one place that knows the
 * globals the host injects at document start and the shape of a bridge message.
 * Everything else (transport, stores, native functions) goes through here.
 */

/** What the host injects before our scripts run. Absent in a browser. */
interface HostGlobals {
  /** Launch key every bridge message must carry. */
  launchKey?: string;
  /** Tokens read from the credential store, by name ("rotaly-auth", "rotaly-admin"). */
  tokens?: Record<string, string | null | undefined>;
  /** The service address the host was built with (or a test build's override). */
  apiBase?: string;
  /** The host's version, e.g. "1.1.7". */
  version?: string;
}

interface HostMessageHandler {
  postMessage(message: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    __ROTALY_HOST__?: HostGlobals;
    webkit?: { messageHandlers?: { host?: HostMessageHandler } };
  }
}

function messageHandler(): HostMessageHandler | undefined {
  if (typeof window === "undefined") return undefined;
  return window.webkit?.messageHandlers?.host;
}

function hostGlobals(): HostGlobals {
  return (typeof window !== "undefined" && window.__ROTALY_HOST__) || {};
}

/** True when the page runs inside the desktop host (its bridge is present). Computed once. */
export const isDesktopHost: boolean = messageHandler() !== undefined;

/** Sends one operation over the bridge; resolves with its JSON result, rejects with the host's error. */
export function hostCall(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const handler = messageHandler();
  if (!handler) return Promise.reject(new Error("The desktop bridge is not available."));
  return handler.postMessage({ key: hostGlobals().launchKey ?? "", cmd, args });
}

/** Names under which the host keeps tokens in the credential store. */
export type CredentialName = "rotaly-auth" | "rotaly-admin";

/** The token the host read from the credential store at start-up, or null. */
export function storedCredential(name: CredentialName): string | null {
  const token = hostGlobals().tokens?.[name];
  return typeof token === "string" && token !== "" ? token : null;
}

/**
 * Writes (or, with null, erases) a token in the host's credential store.
 * Failures are logged, never thrown: the session keeps working in memory and
 * the token is never written anywhere else instead.
 */
export function writeCredential(name: CredentialName, token: string | null): void {
  if (!isDesktopHost) return;
  const tokens = (hostGlobals().tokens ??= {});
  tokens[name] = token;
  const call = token ? hostCall("credential_set", { name, token }) : hostCall("credential_erase", { name });
  call.catch((error: unknown) => console.error(`Could not update the stored ${name} credential:`, error));
}

/** The service address the host injected, if any; preferred over the page's build setting. */
export function hostApiBase(): string | undefined {
  const base = hostGlobals().apiBase;
  return typeof base === "string" && base !== "" ? base : undefined;
}

/** The host's version as injected at start-up, if any. */
export function hostVersion(): string | undefined {
  const version = hostGlobals().version;
  return typeof version === "string" && version !== "" ? version : undefined;
}
