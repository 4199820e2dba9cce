// A small stand-in for the service in component tests: answers by method and
// path (query left off) and records every request with its JSON body.
import { vi } from "vitest";

export interface Recorded {
  method: string;
  path: string;
  query: string;
  body: unknown;
  /** The X-Change-Set header the call carried, if any. */
  changeSet?: string;
}

export type Answer = unknown | ((req: Recorded) => unknown);

export function fakeService(routes: Record<string, Answer>) {
  const requests: Recorded[] = [];
  const fetchMock = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = new URL(String(input), "http://test.local");
    const method = (init?.method ?? "GET").toUpperCase();
    const req: Recorded = {
      method,
      path: url.pathname,
      query: url.search,
      body: typeof init?.body === "string" ? JSON.parse(init.body) : undefined,
      changeSet: (init?.headers as Record<string, string> | undefined)?.["X-Change-Set"],
    };
    requests.push(req);
    const key = `${method} ${url.pathname}`;
    if (!(key in routes)) return new Response(JSON.stringify({ error: `no route ${key}` }), { status: 404 });
    const answer = routes[key];
    const value = typeof answer === "function" ? (answer as (r: Recorded) => unknown)(req) : answer;
    if (value instanceof Response) return value;
    if (value === undefined) return new Response(null, { status: 204 });
    return new Response(JSON.stringify(value), {
      status: 200,
      headers: { "Content-Type": "application/json" },
    });
  });
  vi.stubGlobal("fetch", fetchMock);
  return {
    requests,
    sent: (method: string, path: string) => requests.filter((r) => r.method === method && r.path === path),
    /** Adds or replaces an answer once the path is known ("POST /api/change-sets/{id}/undo"). */
    answer: (key: string, value: Answer) => {
      routes[key] = value;
    },
  };
}

export function refused(status: number, error: string): Response {
  return new Response(JSON.stringify({ error }), { status, headers: { "Content-Type": "application/json" } });
}
