import { useEffect, useState } from "react";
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
  // Noted on commit, not while rendering: a navigation to a screen whose code is still loading
  // renders and is set aside until the code arrives, and an update made in that render is lost.
  useEffect(() => {
    if (position > highest) setHighest(position);
  }, [position, highest]);
  return { canGoBack: position > 0, canGoForward: position < Math.max(highest, position) };
}
