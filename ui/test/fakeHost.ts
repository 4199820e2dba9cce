import { vi } from "vitest";

export interface FakeHost {
  /** Every bridge message, in order. */
  calls: { key: string; cmd: string; args: Record<string, unknown> }[];
  /** Answers by command name; a function may throw to reject. */
  answers: Record<string, unknown | ((args: Record<string, unknown>) => unknown)>;
  remove: () => void;
}

/**
 * Makes the page look as if the desktop host had injected its bridge. Modules
 * decide `isDesktopHost` when they load, so call `vi.resetModules()` and import
 * the code under test dynamically after this.
 */
export function installFakeHost(
  globals: { tokens?: Record<string, string | null>; apiBase?: string; version?: string } = {},
): FakeHost {
  const host: FakeHost = { calls: [], answers: {}, remove: () => {} };
  const postMessage = vi.fn(async (message: { key: string; cmd: string; args: Record<string, unknown> }) => {
    host.calls.push(message);
    if (!(message.cmd in host.answers)) return null;
    const answer = host.answers[message.cmd];
    return typeof answer === "function" ? answer(message.args) : answer;
  });
  window.webkit = { messageHandlers: { host: { postMessage } } };
  window.__ROTALY_HOST__ = {
    launchKey: "k".repeat(20),
    tokens: { "rotaly-auth": null, "rotaly-admin": null, ...globals.tokens },
    apiBase: globals.apiBase,
    version: globals.version,
  };
  host.remove = () => {
    delete window.webkit;
    delete window.__ROTALY_HOST__;
  };
  return host;
}

/** A fetch double answering from a queue; records each request. */
export function fakeFetch(...responses: (Response | (() => Response | Promise<Response>))[]) {
  const queue = [...responses];
  const fetchMock = vi.fn(async (_input: RequestInfo | URL, _init?: RequestInit) => {
    const next = queue.shift();
    if (!next) throw new Error("unexpected request");
    return typeof next === "function" ? next() : next;
  });
  vi.stubGlobal("fetch", fetchMock);
  return fetchMock;
}

export function jsonResponse(status: number, body: unknown, contentType = "application/json"): Response {
  return new Response(JSON.stringify(body), { status, headers: { "Content-Type": contentType } });
}
