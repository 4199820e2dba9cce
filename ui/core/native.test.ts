import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "../test/fakeHost";
import {
  NativeUnavailableError,
  appVersion,
  checkForUpdate,
  invokeCommand,
  invokeNative,
  openExternal,
  startWindowDrag,
} from "./native";
import { sessionStore } from "./stores/sessionStore";

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("native functions in a browser", () => {
  it("refuse a native operation with NativeUnavailableError naming it", async () => {
    const failure = invokeNative("ai_available");
    await expect(failure).rejects.toBeInstanceOf(NativeUnavailableError);
    await expect(failure).rejects.toThrow('"ai_available" is only available in the desktop app.');
  });

  it("give the web version text", async () => {
    await expect(appVersion()).resolves.toBe("1.1.7 (web)");
  });

  it("open links in a new tab without an opener", async () => {
    const open = vi.fn();
    vi.stubGlobal("open", open);
    await openExternal("mailto:ada@example.test");
    expect(open).toHaveBeenCalledWith("mailto:ada@example.test", "_blank", "noopener,noreferrer");
  });

  it("do nothing for a window drag, and find no update", async () => {
    await expect(startWindowDrag()).resolves.toBeUndefined();
    await expect(checkForUpdate()).resolves.toBeNull();
  });
});

describe("native functions inside the desktop host", () => {
  let host: FakeHost;
  async function loadNative() {
    host = installFakeHost();
    vi.resetModules();
    const native = await import("./native");
    const { sessionStore: store } = await import("./stores/sessionStore");
    return { native, store };
  }
  afterEach(() => host.remove());

  it("forward the operation, its arguments and the launch key", async () => {
    const { native } = await loadNative();
    host.answers["app.version"] = "1.1.7";
    await expect(native.appVersion()).resolves.toBe("1.1.7");
    await native.openExternal("https://example.test/help");
    await native.startWindowDrag();
    expect(host.calls).toEqual([
      { key: "k".repeat(20), cmd: "app.version", args: {} },
      { key: "k".repeat(20), cmd: "shell.open", args: { url: "https://example.test/help" } },
      { key: "k".repeat(20), cmd: "window.set_focus", args: {} },
      { key: "k".repeat(20), cmd: "window.start_dragging", args: {} },
    ]);
  });

  it("turn an updater answer into a handle that installs, and no update into null", async () => {
    const { native } = await loadNative();
    host.answers["updater.check"] = null;
    await expect(native.checkForUpdate()).resolves.toBeNull();
    host.answers["updater.check"] = { version: "1.2.0", notes: "Fixes", pubDate: "2026-01-01" };
    const handle = await native.checkForUpdate();
    expect(handle).toMatchObject({ version: "1.2.0", notes: "Fixes", pubDate: "2026-01-01" });
    await handle!.downloadAndInstall();
    await native.relaunchApp();
    expect(host.calls.map(({ cmd }) => cmd)).toEqual([
      "updater.check",
      "updater.check",
      "updater.download_and_install",
      "process.restart",
    ]);
  });

  it.each([
    ["an Error with 'missing token'", new Error("Service said: missing token")],
    ["a string with ExpiredSignature", "ExpiredSignature"],
    ["mixed case", new Error("INVALID TOKEN supplied")],
    ["InvalidSignature", "jwt: InvalidSignature"],
    ["InvalidToken", new Error("InvalidToken")],
    ["the 'unauthor' substring", "401 Unauthorized"],
  ])("treat %s as an expired session", async (_label, failure) => {
    const { native, store } = await loadNative();
    store.getState().setAuth("jwt", "u1", "A", "owner", "o1");
    host.answers.parse_shift_request = () => {
      throw failure;
    };
    await expect(native.invokeCommand("parse_shift_request", { text: "x", context: {} })).rejects.toThrow(
      new Error("Your session has expired. Please log in again."),
    );
    expect(store.getState().status).toBe("anon");
  });

  it("pass any other failure through unchanged", async () => {
    const { native, store } = await loadNative();
    store.getState().setAuth("jwt", "u1", "A", "owner", "o1");
    const failure = new Error("On-device AI is only available on macOS");
    host.answers.parse_shift_request = () => {
      throw failure;
    };
    await expect(native.invokeCommand("parse_shift_request", { text: "x", context: {} })).rejects.toBe(
      failure,
    );
    expect(store.getState().status).toBe("authed");
  });
});

describe("invokeCommand in a browser", () => {
  it("passes NativeUnavailableError through without signing out", async () => {
    sessionStore.getState().setAuth(null, "u1", "A", "owner", "o1");
    await expect(invokeCommand("ai_available")).rejects.toBeInstanceOf(NativeUnavailableError);
    expect(sessionStore.getState().status).toBe("authed");
  });
});
