import { afterEach, describe, expect, it, vi } from "vitest";

function fakeColourScheme(dark: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    matches: dark,
    addEventListener: (_: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: () => void) => listeners.delete(listener),
  };
  vi.stubGlobal(
    "matchMedia",
    vi.fn(() => query),
  );
  return {
    change(nowDark: boolean) {
      query.matches = nowDark;
      listeners.forEach((listener) => listener());
    },
  };
}

async function loadTheme() {
  vi.resetModules();
  return import("./themeStore");
}

const root = document.documentElement;

afterEach(() => {
  vi.unstubAllGlobals();
  root.classList.remove("dark");
  root.style.colorScheme = "";
});

describe("themeStore", () => {
  it.each([
    ["system follows a dark preference", "system", true, true, "dark"],
    ["system follows a light preference", "system", false, false, "light"],
    ["dark overrides a light preference", "dark", false, true, "dark"],
    ["light overrides a dark preference", "light", true, false, "light"],
  ] as const)("%s", async (_label, mode, prefersDark, isDark, scheme) => {
    fakeColourScheme(prefersDark);
    const { themeStore } = await loadTheme();
    themeStore.getState().setMode(mode);
    expect(root.classList.contains("dark")).toBe(isDark);
    expect(root.style.colorScheme).toBe(scheme);
  });

  it("stores the mode as {state, version 0} and applies the restored mode at start", async () => {
    fakeColourScheme(false);
    const first = await loadTheme();
    first.themeStore.getState().setMode("dark");
    expect(JSON.parse(localStorage.getItem("rotaly-theme")!)).toEqual({
      state: { mode: "dark" },
      version: 0,
    });
    root.classList.remove("dark");
    const second = await loadTheme();
    second.initTheme();
    expect(root.classList.contains("dark")).toBe(true);
  });

  it("re-applies a platform preference change only while the mode is system", async () => {
    const scheme = fakeColourScheme(false);
    const { themeStore, initTheme } = await loadTheme();
    const stop = initTheme();
    scheme.change(true);
    expect(root.classList.contains("dark")).toBe(true);
    themeStore.getState().setMode("light");
    scheme.change(true);
    expect(root.classList.contains("dark")).toBe(false);
    stop();
  });

  it("falls back to system for an unknown stored mode", async () => {
    fakeColourScheme(true);
    localStorage.setItem("rotaly-theme", JSON.stringify({ state: { mode: "sepia" }, version: 0 }));
    const { themeStore, initTheme } = await loadTheme();
    initTheme();
    expect(themeStore.getState().mode).toBe("system");
    expect(root.classList.contains("dark")).toBe(true);
  });
});
