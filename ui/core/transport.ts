import { hostApiBase, isDesktopHost } from "./hostBridge";
import { adminSessionStore } from "./stores/adminSessionStore";
import { sessionStore } from "./stores/sessionStore";

export { isDesktopHost };

export type HttpMethod = "GET" | "POST" | "PUT" | "PATCH" | "DELETE";

export const SESSION_EXPIRED_MESSAGE = "Your session has expired. Please log in again.";
export const ADMIN_SESSION_EXPIRED_MESSAGE = "Your admin session has expired. Please log in again.";

function withoutTrailingSlash(address: string): string {
  return address.endsWith("/") ? address.slice(0, -1) : address;
}

/**
 * The service's base address inside the desktop host (fixed at build time,
 * or injected by a test build of the host); empty in a browser, so paths go to
 * the page's own origin.
 */
export const apiBaseAddress: string = isDesktopHost
  ? withoutTrailingSlash(hostApiBase() ?? import.meta.env.VITE_API_BASE_ADDRESS ?? "")
  : "";

/** "?from=…&to=…", the query of every date-range endpoint. */
export function rangeQuery(from: string, to: string): string {
  return `?from=${encodeURIComponent(from)}&to=${encodeURIComponent(to)}`;
}

export type QueryValue = string | number | boolean | null | undefined;

/**
 * Optional query parameters: only non-empty values are added, and with none
 * the result is "" (no "?").
 */
export function optionalQuery(params: Record<string, QueryValue>): string {
  const search = new URLSearchParams();
  for (const [name, value] of Object.entries(params)) {
    if (value === null || value === undefined) continue;
    const text = String(value);
    if (text !== "") search.append(name, text);
  }
  const query = search.toString();
  return query === "" ? "" : `?${query}`;
}

/** The service's `error` text, else "Request failed (status)". */
async function failureMessage(response: Response): Promise<string> {
  let message = `Request failed (${response.status})`;
  try {
    const body: unknown = await response.json();
    if (typeof body === "object" && body !== null && !Array.isArray(body)) {
      const error = (body as { error?: unknown }).error;
      if (typeof error === "string") message = error;
    }
  } catch {
    // Not JSON (an HTML error page, an empty body): keep the status text.
  }
  return message;
}

function jsonBody(body: unknown): string | undefined {
  return body === undefined ? undefined : JSON.stringify(body);
}

/**
 * Calls the service with the member's session. Resolves with the parsed JSON
 * (or the text of a non-JSON answer, or undefined for 204); rejects with an
 * Error whose message can be shown to the user. A 401 ends the session unless
 * `ignoreUnauthorized` says the call expects it (sign-in and friends).
 */
export async function serviceRequest<T = unknown>(
  method: HttpMethod | (string & {}),
  path: string,
  body?: unknown,
  ignoreUnauthorized = false,
): Promise<T> {
  const token = sessionStore.getState().token ?? "";
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  if (token !== "") headers.Authorization = `Bearer ${token}`;
  const response = await fetch(apiBaseAddress + path, {
    method,
    headers,
    credentials: isDesktopHost ? "omit" : "include",
    body: jsonBody(body),
  });
  if (response.status === 401 && !ignoreUnauthorized) {
    sessionStore.getState().logout();
    throw new Error(SESSION_EXPIRED_MESSAGE);
  }
  if (!response.ok) throw new Error(await failureMessage(response));
  if (response.status === 204) return undefined as T;
  const contentType = response.headers.get("Content-Type") ?? "";
  if (contentType.includes("application/json")) return (await response.json()) as T;
  return (await response.text()) as T;
}

/**
 * Calls the service as the platform operator with `token`. Unlike
 * {@link serviceRequest}: the bearer header is always sent (even empty), the
 * credentials mode is the platform default, and every non-204 answer is JSON.
 */
export async function adminServiceRequest<T = unknown>(
  method: HttpMethod | (string & {}),
  path: string,
  token: string,
  body?: unknown,
  ignoreUnauthorized = false,
): Promise<T> {
  const response = await fetch(apiBaseAddress + path, {
    method,
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
    body: jsonBody(body),
  });
  if (response.status === 401 && !ignoreUnauthorized) {
    adminSessionStore.getState().logout();
    throw new Error(ADMIN_SESSION_EXPIRED_MESSAGE);
  }
  if (!response.ok) throw new Error(await failureMessage(response));
  if (response.status === 204) return undefined as T;
  return (await response.json()) as T;
}
