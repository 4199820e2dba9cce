import { useState } from "react";
import { useLocation } from "react-router";

/** The router keeps the position of the current entry in the history's state. */
export function currentHistoryPosition(): number {
  const state: unknown = window.history.state;
  if (state && typeof state === "object" && "idx" in state) {
    const idx = (state as { idx: unknown }).idx;
    if (typeof idx === "number" && Number.isFinite(idx)) return idx;
  }
  return 0;
}

/**
 * Whether Back and Forward can move: Back while above the first entry, Forward
 * while below the highest position seen since the frame was shown.
 */
export function useHistoryButtons(): { canGoBack: boolean; canGoForward: boolean } {
  useLocation(); // re-read the position on every navigation
  const position = currentHistoryPosition();
  const [highest, setHighest] = useState(position);
  if (position > highest) setHighest(position);
  return { canGoBack: position > 0, canGoForward: position < Math.max(highest, position) };
}
