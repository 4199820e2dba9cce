import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeHost } from "../../test/fakeHost";
import { installFakeService } from "../frame/testing/fakeService";

afterEach(() => {
  vi.unstubAllGlobals();
  vi.resetModules();
});

describe("finishing a sign-in inside the desktop host", () => {
  it("keeps the token for later requests and hands it to the credential store, never to local storage", async () => {
    const host = installFakeHost();
    try {
      vi.resetModules();
      const { finishSignIn } = await import("./signIn");
      const { sessionStore } = await import("../stores/sessionStore");
      installFakeService({ "GET /api/permissions/me": [] });
      await expect(
        finishSignIn({ token: "tok-1", user_id: "u1", full_name: "Ada", role: "scheduler", org_id: "o1" }),
      ).resolves.toBe("/schedule");
      expect(sessionStore.getState().token).toBe("tok-1");
      expect(host.calls).toContainEqual(
        expect.objectContaining({ cmd: "credential_set", args: { name: "rotaly-auth", token: "tok-1" } }),
      );
      expect(JSON.parse(localStorage.getItem("rotaly-auth") ?? "{}").state.token).toBeNull();
    } finally {
      host.remove();
    }
  });
});

describe("a failed permission read after signing in", () => {
  it("still lands the user at home with the role's defaults", async () => {
    const { finishSignIn } = await import("./signIn");
    const { sessionStore } = await import("../stores/sessionStore");
    installFakeService({ "GET /api/permissions/me": { status: 500 } });
    vi.spyOn(console, "error").mockImplementation(() => {});
    await expect(
      finishSignIn({ token: "t", user_id: "u1", full_name: "Ada", role: "manager", org_id: "o1" }),
    ).resolves.toBe("/dashboard");
    expect(sessionStore.getState()).toMatchObject({ status: "authed", permissions: null });
  });
});
