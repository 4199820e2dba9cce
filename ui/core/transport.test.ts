import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeFetch, installFakeHost, jsonResponse } from "../test/fakeHost";
import { ANSWER_CACHE_SIZE } from "./answerCache";
import { reachabilityStore, ServiceUnreachableError } from "./reachability";
import {
  adminServiceRequest,
  apiBaseAddress,
  clearCachedAnswers,
  isDesktopHost,
  optionalQuery,
  rangeQuery,
  serviceRequest,
} from "./transport";
import { adminSessionStore } from "./stores/adminSessionStore";
import { sessionStore } from "./stores/sessionStore";

function requestOf(fetchMock: ReturnType<typeof fakeFetch>, index = 0) {
  const [url, init] = fetchMock.mock.calls[index];
  return {
    url: String(url),
    init: init as RequestInit,
    headers: (init as RequestInit).headers as Record<string, string>,
  };
}

function signIn(token: string | null) {
  sessionStore.getState().setAuth(token, "u1", "Ada Lane", "scheduler", "o1");
}

afterEach(() => {
  vi.unstubAllGlobals();
  clearCachedAnswers();
  sessionStore.getState().logout();
  adminSessionStore.getState().logout();
});

describe("serviceRequest in a browser", () => {
  it("is not the desktop host and requests paths from the page's origin", () => {
    expect(isDesktopHost).toBe(false);
    expect(apiBaseAddress).toBe("");
  });

  it("sends JSON content type on a GET without a body, the cookie, and no Authorization when the token is empty", async () => {
    signIn(null);
    const fetchMock = fakeFetch(jsonResponse(200, [{ id: "s1" }]));
    await expect(serviceRequest("GET", "/api/staff")).resolves.toEqual([{ id: "s1" }]);
    const { url, init, headers } = requestOf(fetchMock);
    expect(url).toBe("/api/staff");
    expect(init.method).toBe("GET");
    expect(init.body).toBeUndefined();
    expect(init.credentials).toBe("include");
    expect(headers).toEqual({ "Content-Type": "application/json" });
  });

  it("sends the bearer token read at request time and the JSON body", async () => {
    signIn("t-1");
    const fetchMock = fakeFetch(new Response(null, { status: 204 }), new Response(null, { status: 204 }));
    await serviceRequest("DELETE", "/api/shifts/a1", { scope: "this_only" });
    signIn("t-2");
    await serviceRequest("POST", "/api/shifts/a1/publish");
    expect(requestOf(fetchMock, 0).headers.Authorization).toBe("Bearer t-1");
    expect(requestOf(fetchMock, 0).init.body).toBe('{"scope":"this_only"}');
    expect(requestOf(fetchMock, 1).headers.Authorization).toBe("Bearer t-2");
  });

  it.each([
    ["a 404 with an error text", () => jsonResponse(404, { error: "Shift not found" }), "Shift not found"],
    [
      "a 502 with an HTML page",
      () =>
        new Response("<html>Bad gateway</html>", { status: 502, headers: { "Content-Type": "text/html" } }),
      "Request failed (502)",
    ],
    ["a 500 with an empty body", () => new Response("", { status: 500 }), "Request failed (500)"],
    [
      "a 400 whose error is not a string",
      () => jsonResponse(400, { error: { code: 7 } }),
      "Request failed (400)",
    ],
    ["a 409 answering a JSON list", () => jsonResponse(409, ["conflict"]), "Request failed (409)"],
    ["a 403 with an error text", () => jsonResponse(403, { error: "Not allowed" }), "Not allowed"],
  ])("fails with the right message for %s", async (_label, response, message) => {
    signIn("t");
    fakeFetch(response());
    await expect(serviceRequest("GET", "/api/x")).rejects.toThrow(new Error(message));
    expect(sessionStore.getState().status).toBe("authed");
  });

  it("signs out and reports an expired session on a 401", async () => {
    signIn("t");
    fakeFetch(jsonResponse(401, { error: "Invalid token" }));
    await expect(serviceRequest("GET", "/api/shifts")).rejects.toThrow(
      new Error("Your session has expired. Please log in again."),
    );
    expect(sessionStore.getState()).toMatchObject({ status: "anon", token: null, userId: null });
  });

  it.each([
    ["with the service's error text", () => jsonResponse(401, { error: "No session" }), "No session"],
    ["without a body", () => new Response(null, { status: 401 }), "Request failed (401)"],
  ])("keeps the session when a 401 is expected, %s", async (_label, response, message) => {
    signIn("t");
    fakeFetch(response());
    await expect(serviceRequest("GET", "/api/auth/session", undefined, true)).rejects.toThrow(
      new Error(message),
    );
    expect(sessionStore.getState().status).toBe("authed");
  });

  it.each([
    ["204 gives nothing", () => new Response(null, { status: 204 }), undefined],
    [
      "JSON with a charset is parsed",
      () => jsonResponse(200, { a: 1 }, "application/json; charset=utf-8"),
      { a: 1 },
    ],
    ["a bare JSON string is parsed", () => jsonResponse(200, "Europe/London"), "Europe/London"],
    [
      "text stays text",
      () => new Response("id,name\n1,Ada", { status: 200, headers: { "Content-Type": "text/csv" } }),
      "id,name\n1,Ada",
    ],
    ["no content type stays text", () => new Response('{"a":1}', { status: 200 }), '{"a":1}'],
  ])("answers on success: %s", async (_label, response, expected) => {
    fakeFetch(response());
    await expect(serviceRequest("GET", "/api/x")).resolves.toEqual(expected);
  });

  it("lets a broken JSON body that declares JSON fail", async () => {
    fakeFetch(new Response("{oops", { status: 200, headers: { "Content-Type": "application/json" } }));
    await expect(serviceRequest("GET", "/api/x")).rejects.toBeInstanceOf(SyntaxError);
  });

  it("turns a network failure into a sentence for the screen, keeping the fetch error as its cause", async () => {
    const failure = new TypeError("Load failed");
    fakeFetch(() => {
      throw failure;
    });
    const error: unknown = await serviceRequest("GET", "/api/x").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ServiceUnreachableError);
    expect((error as Error).message).toBe("Can't reach the scheduling service.");
    expect((error as Error).cause).toBe(failure);
  });

  it("passes an aborted request through unchanged, without the notice", async () => {
    const aborted = new DOMException("The operation was aborted.", "AbortError");
    fakeFetch(() => {
      throw aborted;
    });
    await expect(serviceRequest("GET", "/api/x")).rejects.toBe(aborted);
    expect(reachabilityStore.getState().unreachable).toBe(false);
  });
});

describe("the notice when the service cannot be reached", () => {
  it.each([
    ["a member request", () => serviceRequest("GET", "/api/shifts")],
    ["an operator request", () => adminServiceRequest("GET", "/api/admin/orgs", "a")],
  ])("shows after a network failure of %s and hides at the next answer", async (_label, call) => {
    fakeFetch(
      () => {
        throw new TypeError("Failed to fetch");
      },
      jsonResponse(500, {}),
    );
    await expect(call()).rejects.toBeInstanceOf(ServiceUnreachableError);
    expect(reachabilityStore.getState().unreachable).toBe(true);
    // Even an error answer proves the service is there.
    await expect(call()).rejects.toThrow("Request failed (500)");
    expect(reachabilityStore.getState().unreachable).toBe(false);
  });

  it("is not shown for error answers", async () => {
    signIn("t");
    fakeFetch(jsonResponse(503, { error: "Busy" }), jsonResponse(401, {}));
    await expect(serviceRequest("GET", "/api/x")).rejects.toThrow("Busy");
    await expect(serviceRequest("GET", "/api/x")).rejects.toThrow(/session has expired/);
    expect(reachabilityStore.getState().unreachable).toBe(false);
  });

  it("probes the open app-version address from the page's origin", async () => {
    vi.useFakeTimers();
    try {
      const fetchMock = fakeFetch(
        () => {
          throw new TypeError("Failed to fetch");
        },
        jsonResponse(200, { version: "1.1.7" }),
      );
      await expect(serviceRequest("GET", "/api/shifts")).rejects.toBeInstanceOf(ServiceUnreachableError);
      await vi.advanceTimersByTimeAsync(1_000);
      expect(requestOf(fetchMock, 1).url).toBe("/api/app-version");
      expect(requestOf(fetchMock, 1).init.credentials).toBe("omit");
      expect(reachabilityStore.getState().unreachable).toBe(false);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("conditional reloads", () => {
  const tagged = (body: unknown, etag: string) =>
    new Response(JSON.stringify(body), {
      status: 200,
      headers: { "Content-Type": "application/json", ETag: etag },
    });
  const notModified = () => new Response(null, { status: 304, headers: { ETag: '"v1"' } });
  const revalidate = { revalidate: true };

  it("asks with the last ETag of the same address and reuses that answer on 304", async () => {
    signIn("t");
    const fetchMock = fakeFetch(tagged([{ id: "s1" }], '"v1"'), notModified());
    const first = await serviceRequest("GET", "/api/shifts?from=a&to=b");
    const second = await serviceRequest("GET", "/api/shifts?from=a&to=b", undefined, false, revalidate);
    expect(second).toBe(first);
    expect(requestOf(fetchMock, 0).headers["If-None-Match"]).toBeUndefined();
    expect(requestOf(fetchMock, 1).headers).toEqual({
      "Content-Type": "application/json",
      Authorization: "Bearer t",
      "If-None-Match": '"v1"',
    });
  });

  it("takes a changed answer and its new ETag", async () => {
    const fetchMock = fakeFetch(tagged(["old"], '"v1"'), tagged(["new"], '"v2"'), notModified());
    await serviceRequest("GET", "/api/staff");
    await expect(serviceRequest("GET", "/api/staff", undefined, false, revalidate)).resolves.toEqual(["new"]);
    await expect(serviceRequest("GET", "/api/staff", undefined, false, revalidate)).resolves.toEqual(["new"]);
    expect(requestOf(fetchMock, 2).headers["If-None-Match"]).toBe('"v2"');
  });

  it.each([
    [
      "a service that sends no ETag",
      [jsonResponse(200, ["a"]), jsonResponse(200, ["b"])],
      true,
      "/api/shifts",
    ],
    ["a reload that is not timed", [tagged(["a"], '"v1"'), jsonResponse(200, ["b"])], false, "/api/shifts"],
    ["another address", [tagged(["a"], '"v1"'), jsonResponse(200, ["b"])], true, "/api/clients"],
  ])("sends no If-None-Match to %s", async (_label, responses, timed, secondPath) => {
    const fetchMock = fakeFetch(...responses);
    await serviceRequest("GET", "/api/shifts");
    await expect(serviceRequest("GET", secondPath, undefined, false, { revalidate: timed })).resolves.toEqual(
      ["b"],
    );
    expect(requestOf(fetchMock, 1).headers["If-None-Match"]).toBeUndefined();
  });

  it("forgets every answer when the user signs out", async () => {
    signIn("t");
    const fetchMock = fakeFetch(
      tagged(["mine"], '"v1"'),
      new Response(null, { status: 204 }),
      jsonResponse(200, []),
    );
    await serviceRequest("GET", "/api/staff");
    sessionStore.getState().logout();
    signIn("t2");
    await serviceRequest("GET", "/api/staff", undefined, false, revalidate);
    expect(requestOf(fetchMock, 1).headers["If-None-Match"]).toBeUndefined();
  });

  it("keeps only the most recently used addresses", async () => {
    const paths = Array.from({ length: ANSWER_CACHE_SIZE + 1 }, (_, i) => `/api/shifts?page=${i}`);
    const fetchMock = fakeFetch(
      ...paths.map((_, i) => tagged([i], `"e${i}"`)),
      jsonResponse(200, []),
      notModified(),
    );
    for (const path of paths) await serviceRequest("GET", path);
    await serviceRequest("GET", paths[0], undefined, false, revalidate);
    await serviceRequest("GET", paths[1], undefined, false, revalidate);
    expect(requestOf(fetchMock, paths.length).headers["If-None-Match"]).toBeUndefined();
    expect(requestOf(fetchMock, paths.length + 1).headers["If-None-Match"]).toBe('"e1"');
  });

  it("asks again without the header when a service refuses it, without showing the notice", async () => {
    const fetchMock = fakeFetch(
      tagged(["a"], '"v1"'),
      () => {
        throw new TypeError("header not allowed");
      },
      jsonResponse(200, ["b"]),
    );
    await serviceRequest("GET", "/api/shifts");
    await expect(serviceRequest("GET", "/api/shifts", undefined, false, revalidate)).resolves.toEqual(["b"]);
    expect(requestOf(fetchMock, 2).headers["If-None-Match"]).toBeUndefined();
    expect(reachabilityStore.getState().unreachable).toBe(false);
  });
});

describe("adminServiceRequest", () => {
  it("always sends the bearer header, even empty, with no credentials mode", async () => {
    const fetchMock = fakeFetch(jsonResponse(200, { token: "a" }));
    await adminServiceRequest("POST", "/api/admin/login", "", { email: "x" }, true);
    const { init, headers } = requestOf(fetchMock);
    expect(headers).toEqual({ "Content-Type": "application/json", Authorization: "Bearer " });
    expect(init.credentials).toBeUndefined();
    expect(init.body).toBe('{"email":"x"}');
  });

  it("parses every non-204 success as JSON whatever its type", async () => {
    fakeFetch(new Response('{"orgs":2}', { status: 200, headers: { "Content-Type": "text/plain" } }));
    await expect(adminServiceRequest("GET", "/api/admin/stats", "a")).resolves.toEqual({ orgs: 2 });
  });

  it("signs the operator out on a 401, and only the operator", async () => {
    signIn("member");
    adminSessionStore.getState().setAdmin("a", "ad1", "Op");
    fakeFetch(jsonResponse(401, {}));
    await expect(adminServiceRequest("GET", "/api/admin/orgs", "a")).rejects.toThrow(
      new Error("Your admin session has expired. Please log in again."),
    );
    expect(adminSessionStore.getState()).toMatchObject({ token: null, adminId: null, fullName: null });
    expect(sessionStore.getState().token).toBe("member");
  });

  it("reports wrong credentials at login without signing anyone out", async () => {
    adminSessionStore.getState().setAdmin("a", "ad1", "Op");
    fakeFetch(jsonResponse(401, { error: "Invalid email or password" }));
    await expect(adminServiceRequest("POST", "/api/admin/login", "", {}, true)).rejects.toThrow(
      new Error("Invalid email or password"),
    );
    expect(adminSessionStore.getState().token).toBe("a");
  });
});

describe("query builders", () => {
  it.each([
    ["dates", "2025-03-01", "2025-03-07", "?from=2025-03-01&to=2025-03-07"],
    [
      "instants have their colons encoded",
      "2025-03-01T09:00:00.000Z",
      "2025-03-02T00:00:00.000Z",
      "?from=2025-03-01T09%3A00%3A00.000Z&to=2025-03-02T00%3A00%3A00.000Z",
    ],
  ])("rangeQuery of %s", (_label, from, to, expected) => {
    expect(rangeQuery(from, to)).toBe(expected);
  });

  it.each([
    ["nothing present gives no question mark", { q: "", staff_id: undefined, client_id: null }, ""],
    ["only non-empty values", { q: "", staff_id: "s1" }, "?staff_id=s1"],
    ["free text is encoded", { q: "O'Neil & Co" }, "?q=O%27Neil+%26+Co"],
    ["numbers and booleans", { limit: 50, active: false }, "?limit=50&active=false"],
  ])("optionalQuery: %s", (_label, params, expected) => {
    expect(optionalQuery(params)).toBe(expected);
  });
});

describe("serviceRequest inside the desktop host", () => {
  let host: ReturnType<typeof installFakeHost>;
  beforeEach(() => {
    vi.resetModules();
  });
  afterEach(() => {
    host.remove();
    vi.unstubAllEnvs();
  });

  it.each([
    [
      "the host's base with one trailing slash removed",
      "https://api.example.test//",
      "https://api.example.test/",
    ],
    ["the build setting when the host injects none", undefined, "https://build.example.test"],
  ])("uses %s, the bearer token alone and no cookie", async (_label, injected, expectedBase) => {
    vi.stubEnv("VITE_API_BASE_ADDRESS", "https://build.example.test/");
    host = installFakeHost({ apiBase: injected, tokens: { "rotaly-auth": "stored-token" } });
    const transport = await import("./transport");
    expect(transport.isDesktopHost).toBe(true);
    expect(transport.apiBaseAddress).toBe(expectedBase);
    const fetchMock = fakeFetch(jsonResponse(200, []));
    await transport.serviceRequest("GET", "/api/staff");
    const { url, init, headers } = requestOf(fetchMock);
    expect(url).toBe(`${expectedBase}/api/staff`);
    expect(init.credentials).toBe("omit");
    expect(headers.Authorization).toBe("Bearer stored-token");
  });
});
