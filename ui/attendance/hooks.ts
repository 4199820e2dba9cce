// Timers of the attendance screens: a poll that runs only while the page is shown, and a clock
// that re-renders its reader every so often.
import { useEffect, useRef, useState } from "react";

/**
 * Calls `tick` every `intervalMs` while the component is mounted and the page is visible; a page
 * coming back into view ticks at once. The latest `tick` is always the one called.
 */
export function usePoll(tick: () => void, intervalMs: number, enabled = true): void {
  const tickRef = useRef(tick);
  useEffect(() => {
    tickRef.current = tick;
  });
  useEffect(() => {
    if (!enabled) return;
    const timer = window.setInterval(() => {
      if (document.visibilityState !== "hidden") tickRef.current();
    }, intervalMs);
    const onVisible = () => {
      if (document.visibilityState === "visible") tickRef.current();
    };
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      window.clearInterval(timer);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [intervalMs, enabled]);
}

/** The current time, renewed every `intervalMs` (only while `enabled`). */
export function useNow(intervalMs: number, enabled = true): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    if (!enabled) return;
    setNow(new Date());
    const timer = window.setInterval(() => setNow(new Date()), intervalMs);
    return () => window.clearInterval(timer);
  }, [intervalMs, enabled]);
  return now;
}
