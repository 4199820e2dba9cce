import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "../../test/fakeHost";

type SessionModule = typeof import("./sessionStore");

const profile = {
  userId: "u1",
  fullName: "Ada Lane",
  role: "manager",
  orgId: "o1",
  permissions: ["shifts.edit"],
};

function stored(key: string): unknown {
  const text = localStorage.getItem(key);
  return text === null ? null : JSON.parse(text);
}

async function loadStore(): Promise<SessionModule> {
  vi.resetModules();
  return import("./sessionStore");
}

let host: FakeHost | null = null;
afterEach(() => {
  host?.remove();
  host = null;
  vi.restoreAllMocks();
});

describe("sessionStore in a browser", () => {
  it("starts loading with nothing stored", async () => {
    const { sessionStore } = await loadStore();
    expect(sessionStore.getState()).toMatchObject({
      status: "loading",
      token: null,
      userId: null,
      permissions: null,
    });
  });

  it("writes {state, version 2} with a null token and no status on every change", async () => {
    const { sessionStore } = await loadStore();
    sessionStore.getState().setAuth("jwt", "u1", "Ada Lane", "manager", "o1");
    sessionStore.getState().setPermissions(["shifts.edit"]);
    expect(stored("rotaly-auth")).toEqual({ state: { ...profile, token: null }, version: 2 });
    expect(sessionStore.getState().token).toBe("jwt");
  });

  it("restores the profile synchronously but never a stored token, and rewrites the value without it", async () => {
    localStorage.setItem(
      "rotaly-auth",
      JSON.stringify({ state: { ...profile, token: "old-jwt" }, version: 2 }),
    );
    const { sessionStore } = await loadStore();
    expect(sessionStore.getState()).toMatchObject({ ...profile, token: null, status: "loading" });
    expect(stored("rotaly-auth")).toEqual({ state: { ...profile, token: null }, version: 2 });
  });

  it.each([
    ["version 1 with a token", { state: { ...profile, token: "v1-jwt" }, version: 1 }, profile],
    [
      "version 0 missing fields",
      { state: { userId: "u1", token: "x" }, version: 0 },
      { userId: "u1", fullName: null, role: null, orgId: null, permissions: null },
    ],
  ])("migrates %s: the profile survives, the token is dropped", async (_label, value, expected) => {
    localStorage.setItem("rotaly-auth", JSON.stringify(value));
    const { sessionStore } = await loadStore();
    expect(sessionStore.getState()).toMatchObject({ ...expected, token: null });
    expect(stored("rotaly-auth")).toEqual({ state: { ...expected, token: null }, version: 2 });
  });

  it.each([
    ["unreadable text", "{not json"],
    ["a value without state", JSON.stringify({ version: 2 })],
    ["a bare string", JSON.stringify("hello")],
  ])("starts from the initial state when storage holds %s", async (_label, text) => {
    localStorage.setItem("rotaly-auth", text);
    const { sessionStore } = await loadStore();
    expect(sessionStore.getState()).toMatchObject({ userId: null, status: "loading" });
  });

  it("keeps working in memory when storage throws", async () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    const { sessionStore } = await loadStore();
    sessionStore.getState().setAuth(null, "u1", "Ada", "owner", "o1");
    expect(sessionStore.getState()).toMatchObject({ userId: "u1", status: "authed" });
  });

  it("logout clears every field, keeps permissions out, and sets anon", async () => {
    const { sessionStore } = await loadStore();
    sessionStore.getState().setAuth("jwt", "u1", "Ada Lane", "manager", "o1");
    sessionStore.getState().setPermissions(["a"]);
    sessionStore.getState().logout();
    expect(sessionStore.getState()).toMatchObject({
      token: null,
      userId: null,
      fullName: null,
      role: null,
      orgId: null,
      permissions: null,
      status: "anon",
    });
  });

  it("setAuth leaves the loaded permissions as they are", async () => {
    const { sessionStore } = await loadStore();
    sessionStore.getState().setPermissions(["reports.view"]);
    sessionStore.getState().setAuth(null, "u2", "B", "office_user", "o1");
    expect(sessionStore.getState().permissions).toEqual(["reports.view"]);
  });
});

describe("sessionStore inside the desktop host", () => {
  beforeEach(() => {
    localStorage.clear();
  });

  it.each([
    ["no token stored, even with a profile left", null, { status: "anon", token: null }],
    ["a stored token", "kept-jwt", { status: "authed", token: "kept-jwt" }],
  ])(
    "starts from the credential store with %s, without asking the service",
    async (_label, token, expected) => {
      host = installFakeHost({ tokens: { "rotaly-auth": token } });
      localStorage.setItem("rotaly-auth", JSON.stringify({ state: { ...profile, token: null }, version: 2 }));
      const fetchSpy = vi.spyOn(globalThis, "fetch");
      const { sessionStore } = await loadStore();
      expect(sessionStore.getState()).toMatchObject(expected);
      expect(fetchSpy).not.toHaveBeenCalled();
    },
  );

  it("restores the token from the credential store and the profile from local storage", async () => {
    host = installFakeHost({ tokens: { "rotaly-auth": "kept-jwt" } });
    localStorage.setItem("rotaly-auth", JSON.stringify({ state: { ...profile, token: null }, version: 2 }));
    const { sessionStore } = await loadStore();
    expect(sessionStore.getState()).toMatchObject({ ...profile, token: "kept-jwt", status: "authed" });
    expect(host.calls).toEqual([]);
  });

  it("writes the token to the credential store, never to local storage, and erases it on logout", async () => {
    host = installFakeHost();
    const { sessionStore } = await loadStore();
    sessionStore.getState().setAuth("new-jwt", "u1", "Ada Lane", "manager", "o1");
    expect(JSON.stringify(stored("rotaly-auth"))).not.toContain("new-jwt");
    sessionStore.getState().setPermissions(["x"]);
    sessionStore.getState().logout();
    expect(host.calls.map(({ cmd, args }) => [cmd, args])).toEqual([
      ["credential_set", { name: "rotaly-auth", token: "new-jwt" }],
      ["credential_erase", { name: "rotaly-auth" }],
    ]);
    expect(host.calls[0].key).toBe("k".repeat(20));
  });

  it("moves a token left in local storage into the credential store", async () => {
    host = installFakeHost();
    localStorage.setItem(
      "rotaly-auth",
      JSON.stringify({ state: { ...profile, token: "left-jwt" }, version: 2 }),
    );
    const { sessionStore } = await loadStore();
    expect(sessionStore.getState()).toMatchObject({ token: "left-jwt", status: "authed" });
    expect(stored("rotaly-auth")).toEqual({ state: { ...profile, token: null }, version: 2 });
    expect(host.calls.map(({ cmd, args }) => [cmd, args])).toEqual([
      ["credential_set", { name: "rotaly-auth", token: "left-jwt" }],
    ]);
  });

  it("logs a failed credential write instead of throwing", async () => {
    host = installFakeHost();
    host.answers.credential_set = () => {
      throw new Error("no keyring");
    };
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const { sessionStore } = await loadStore();
    sessionStore.getState().setAuth("jwt", "u1", "A", "owner", "o1");
    await vi.waitFor(() => expect(log).toHaveBeenCalled());
    expect(sessionStore.getState().token).toBe("jwt");
  });
});

describe("adminSessionStore", () => {
  it("persists who the operator is but not the token, in a browser", async () => {
    vi.resetModules();
    const { adminSessionStore } = await import("./adminSessionStore");
    adminSessionStore.getState().setAdmin("admin-jwt", "a1", "Op Erator");
    expect(stored("rotaly-admin")).toEqual({ state: { adminId: "a1", fullName: "Op Erator" }, version: 0 });
    vi.resetModules();
    const reloaded = await import("./adminSessionStore");
    expect(reloaded.adminSessionStore.getState()).toEqual(
      expect.objectContaining({ token: null, adminId: "a1", fullName: "Op Erator" }),
    );
  });

  it("keeps the token in the credential store inside the host", async () => {
    host = installFakeHost({ tokens: { "rotaly-admin": "kept-admin" } });
    vi.resetModules();
    const { adminSessionStore } = await import("./adminSessionStore");
    expect(adminSessionStore.getState().token).toBe("kept-admin");
    adminSessionStore.getState().logout();
    expect(host.calls.map(({ cmd, args }) => [cmd, args])).toEqual([
      ["credential_erase", { name: "rotaly-admin" }],
    ]);
  });
});
