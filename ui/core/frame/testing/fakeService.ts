import { vi } from "vitest";

/** One request as the fake service saw it. */
export interface SeenRequest {
  method: string;
  path: string;
  body: unknown;
  headers: Record<string, string>;
}

/**
 * What a route answers: a status with an optional JSON body and headers (an ETag, say), or a
 * plain value served as 200 JSON.
 */
export type FakeAnswer =
  | { status: number; body?: unknown; headers?: Record<string, string> }
  | object
  | string
  | number
  | boolean
  | null
  | undefined;
export type FakeRoute = ((request: SeenRequest) => FakeAnswer | Promise<FakeAnswer>) | FakeAnswer;

export interface FakeService {
  requests: SeenRequest[];
  /** Sets (or replaces) the answer of "METHOD /path". */
  on: (route: string, answer: FakeRoute) => void;
  /** The requests sent to "METHOD /path". */
  calls: (route: string) => SeenRequest[];
}

function isStatusAnswer(
  answer: unknown,
): answer is { status: number; body?: unknown; headers?: Record<string, string> } {
  return (
    typeof answer === "object" && answer !== null && "status" in answer && typeof answer.status === "number"
  );
}

function toResponse(answer: unknown): Response {
  if (isStatusAnswer(answer)) {
    const headers = answer.headers ?? {};
    if (answer.status === 204 || answer.status === 304 || answer.body === undefined)
      return new Response(null, { status: answer.status, headers });
    return new Response(JSON.stringify(answer.body), {
      status: answer.status,
      headers: { "Content-Type": "application/json", ...headers },
    });
  }
  if (answer === undefined) return new Response(null, { status: 204 });
  return new Response(JSON.stringify(answer), {
    status: 200,
    headers: { "Content-Type": "application/json" },
  });
}

/**
 * A stand-in for the scheduling service behind `fetch`, answering by method
 * and path. Unknown routes answer 404 with an error text, as the service does.
 */
export function installFakeService(routes: Record<string, FakeRoute> = {}): FakeService {
  const table = new Map(Object.entries(routes));
  const requests: SeenRequest[] = [];
  const fetchMock = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = new URL(String(input), "http://localhost");
    const request: SeenRequest = {
      method: init.method ?? "GET",
      path: url.pathname + url.search,
      body: typeof init.body === "string" ? JSON.parse(init.body) : undefined,
      headers: (init.headers ?? {}) as Record<string, string>,
    };
    requests.push(request);
    const route = table.get(`${request.method} ${url.pathname}`);
    if (route === undefined) return toResponse({ status: 404, body: { error: `No route ${request.path}` } });
    const answer = typeof route === "function" ? await route(request) : route;
    return toResponse(answer);
  });
  vi.stubGlobal("fetch", fetchMock);
  return {
    requests,
    on: (route, answer) => table.set(route, answer),
    calls: (route) => {
      const [method, path] = route.split(" ");
      return requests.filter((r) => r.method === method && r.path.split("?")[0] === path);
    },
  };
}

/** A JSON Web Token whose payload is `claims` (unsigned: the client never checks signatures). */
export function fakeToken(claims: Record<string, unknown>): string {
  const encode = (value: unknown) =>
    btoa(JSON.stringify(value)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  return `${encode({ alg: "HS256", typ: "JWT" })}.${encode(claims)}.signature`;
}
