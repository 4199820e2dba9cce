import { useSyncExternalStore } from "react";
import { Moon, Sun } from "lucide-react";
import { headerButtonClass } from "../header/headerButton";
import { resolveTheme, themeStore, type ResolvedTheme } from "../stores/themeStore";

const DARK_QUERY = "(prefers-color-scheme: dark)";

function subscribeToSystemTheme(onChange: () => void): () => void {
  if (typeof window.matchMedia !== "function") return () => {};
  const query = window.matchMedia(DARK_QUERY);
  query.addEventListener("change", onChange);
  return () => query.removeEventListener("change", onChange);
}

/** The theme in effect, following the platform preference while the mode is "system". */
function useResolvedTheme(): ResolvedTheme {
  const mode = themeStore((state) => state.mode);
  return useSyncExternalStore(subscribeToSystemTheme, () => resolveTheme(mode));
}

export function ThemeToggle() {
  const resolved = useResolvedTheme();
  const setMode = themeStore((state) => state.setMode);
  const label = resolved === "dark" ? "Switch to light mode" : "Switch to dark mode";
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      onClick={() => setMode(resolved === "dark" ? "light" : "dark")}
      className={headerButtonClass}
    >
      {resolved === "dark" ? <Sun className="h-4 w-4" /> : <Moon className="h-4 w-4" />}
    </button>
  );
}
