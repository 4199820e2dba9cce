import { create } from "zustand";
import { persist } from "zustand/middleware";
import { safeJsonStorage } from "./storage";

export type ThemeMode = "system" | "light" | "dark";
export type ResolvedTheme = "light" | "dark";

export interface ThemeState {
  mode: ThemeMode;
  setMode: (mode: ThemeMode) => void;
}

export const THEME_STORAGE_KEY = "rotaly-theme";

const DARK_QUERY = "(prefers-color-scheme: dark)";

function darkQuery(): MediaQueryList | null {
  return typeof window !== "undefined" && typeof window.matchMedia === "function"
    ? window.matchMedia(DARK_QUERY)
    : null;
}

export function resolveTheme(mode: ThemeMode): ResolvedTheme {
  if (mode === "system") return darkQuery()?.matches ? "dark" : "light";
  return mode;
}

/** Marks the document root dark or not and sets its colour scheme. */
export function applyTheme(mode: ThemeMode): ResolvedTheme {
  const resolved = resolveTheme(mode);
  const root = document.documentElement;
  root.classList.toggle("dark", resolved === "dark");
  root.style.colorScheme = resolved;
  return resolved;
}

function isMode(value: unknown): value is ThemeMode {
  return value === "system" || value === "light" || value === "dark";
}

export const themeStore = create<ThemeState>()(
  persist(
    (set) => ({
      mode: "system",
      setMode: (mode) => {
        applyTheme(mode);
        set({ mode });
      },
    }),
    {
      name: THEME_STORAGE_KEY,
      version: 0,
      storage: safeJsonStorage<{ mode: ThemeMode }>(),
      partialize: (state) => ({ mode: state.mode }),
      merge: (stored, current) => {
        const mode = (stored as { mode?: unknown } | undefined)?.mode;
        return { ...current, mode: isMode(mode) ? mode : "system" };
      },
    },
  ),
);

let stopFollowingSystem: (() => void) | null = null;

/**
 * Applies the restored mode and follows the platform preference while the mode
 * is "system". Called once before the first render; returns the unsubscribe.
 */
export function initTheme(): () => void {
  applyTheme(themeStore.getState().mode);
  stopFollowingSystem?.();
  const query = darkQuery();
  if (!query) {
    stopFollowingSystem = null;
    return () => {};
  }
  const onChange = () => {
    if (themeStore.getState().mode === "system") applyTheme("system");
  };
  query.addEventListener("change", onChange);
  const stop = () => query.removeEventListener("change", onChange);
  stopFollowingSystem = stop;
  return stop;
}
