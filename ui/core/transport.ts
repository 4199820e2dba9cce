import { AnswerCache } from "./answerCache";
import { hostApiBase, isDesktopHost } from "./hostBridge";
import { isNetworkFailure, reportAnswer, reportUnreachable, ServiceUnreachableError } from "./reachability";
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

/** The address requests go to, as a person would recognise it (the page's origin in a browser). */
export function serviceAddress(): string {
  return apiBaseAddress !== "" ? apiBaseAddress : window.location.origin;
}

/** Any answer at all, even an error status, means the service is back. */
function probeService(): Promise<unknown> {
  return fetch(apiBaseAddress + "/api/app-version", { cache: "no-store", credentials: "omit" });
}

/**
 * Sends the request; a network failure (no answer at all) is reported so the
 * notice shows and probing starts, and reaches the caller as a
 * {@link ServiceUnreachableError} whose message a form can show. Any answer
 * clears the notice.
 */
async function send(address: string, init: RequestInit): Promise<Response> {
  let response: Response;
  try {
    response = await fetch(address, init);
  } catch (error) {
    if (!isNetworkFailure(error)) throw error;
    reportUnreachable(probeService);
    throw new ServiceUnreachableError(error);
  }
  reportAnswer();
  return response;
}

const answers = new AnswerCache();

// Cached answers belong to the signed-in user: signing out (or in as someone else) drops them.
sessionStore.subscribe((state, previous) => {
  if (state.userId !== previous.userId || (state.status === "anon" && previous.status !== "anon"))
    answers.clear();
});

/** Test hook: forget every cached answer. */
export function clearCachedAnswers(): void {
  answers.clear();
}

export interface RequestOptions {
  /**
   * A timed reload of a GET: send the ETag of the last answer of the same address as
   * If-None-Match, and reuse that answer on 304. Without an ETag on file (or from a
   * service that sends none) the request is an ordinary one.
   */
  revalidate?: boolean;
  /** Extra request headers, such as the X-Change-Set a bulk action's calls share. */
  headers?: Record<string, string>;
}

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
 * `ignoreUnauthorized` says the call expects it (sign-in and friends). A GET
 * answer that carries an ETag is kept for {@link RequestOptions.revalidate}.
 */
export async function serviceRequest<T = unknown>(
  method: HttpMethod | (string & {}),
  path: string,
  body?: unknown,
  ignoreUnauthorized = false,
  options: RequestOptions = {},
): Promise<T> {
  const address = apiBaseAddress + path;
  const token = sessionStore.getState().token ?? "";
  const headers: Record<string, string> = { ...options.headers, "Content-Type": "application/json" };
  if (token !== "") headers.Authorization = `Bearer ${token}`;
  const init: RequestInit = {
    method,
    headers,
    credentials: isDesktopHost ? "omit" : "include",
    body: jsonBody(body),
  };
  const isGet = method.toUpperCase() === "GET";
  const cached = isGet && options.revalidate === true ? answers.get(address) : undefined;
  let response: Response;
  if (cached !== undefined) {
    try {
      response = await fetch(address, { ...init, headers: { ...headers, "If-None-Match": cached.etag } });
      reportAnswer();
    } catch {
      // A cross-origin service that does not allow the header refuses the whole request
      // the way a network failure looks; ask once more the ordinary way before giving up.
      answers.delete(address);
      response = await send(address, init);
    }
  } else {
    response = await send(address, init);
  }
  if (response.status === 401 && !ignoreUnauthorized) {
    sessionStore.getState().logout();
    throw new Error(SESSION_EXPIRED_MESSAGE);
  }
  if (response.status === 304 && cached !== undefined) return cached.value as T;
  if (!response.ok) throw new Error(await failureMessage(response));
  if (response.status === 204) return undefined as T;
  const contentType = response.headers.get("Content-Type") ?? "";
  const value: unknown = contentType.includes("application/json")
    ? await response.json()
    : await response.text();
  const etag = isGet ? response.headers.get("ETag") : null;
  if (etag !== null && etag !== "") answers.set(address, { etag, value });
  else if (isGet) answers.delete(address);
  return value as T;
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
  const response = await send(apiBaseAddress + path, {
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
