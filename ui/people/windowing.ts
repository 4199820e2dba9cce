// Which rows of a long list to draw: those in view plus a margin, the rest stand in as space.
import { useCallback, useEffect, useRef, useState } from "react";

export interface RowWindow {
  first: number;
  /** One past the last row drawn. */
  last: number;
  /** Space above and below the drawn rows, in pixels. */
  before: number;
  after: number;
}

/** Rows of `rowHeight` pixels, starting `offset` pixels into the scrolled box. */
export function rowWindow(
  count: number,
  rowHeight: number,
  scrollTop: number,
  viewHeight: number,
  offset = 0,
  margin = 6,
): RowWindow {
  const top = Math.max(0, scrollTop - offset);
  const first = Math.max(0, Math.min(count, Math.floor(top / rowHeight) - margin));
  const last = Math.max(first, Math.min(count, Math.ceil((top + viewHeight) / rowHeight) + margin));
  return { first, last, before: first * rowHeight, after: (count - last) * rowHeight };
}

/** Before it is laid out (and where nothing is, in tests) a box is taken to be this tall. */
const FALLBACK_VIEW_HEIGHT = 1200;

/** The scroll position and height of a box, updated at most once a frame. */
export function useScrollView<T extends HTMLElement>() {
  const ref = useRef<T>(null);
  const [view, setView] = useState({ top: 0, height: FALLBACK_VIEW_HEIGHT });
  const frame = useRef(0);

  const read = useCallback(() => {
    const box = ref.current;
    if (!box) return;
    const next = { top: box.scrollTop, height: box.clientHeight || FALLBACK_VIEW_HEIGHT };
    setView((old) => (old.top === next.top && old.height === next.height ? old : next));
  }, []);

  useEffect(() => {
    const box = ref.current;
    if (!box) return;
    read();
    const onScroll = () => {
      cancelAnimationFrame(frame.current);
      frame.current = requestAnimationFrame(read);
    };
    box.addEventListener("scroll", onScroll, { passive: true });
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(read);
    observer?.observe(box);
    return () => {
      box.removeEventListener("scroll", onScroll);
      observer?.disconnect();
      cancelAnimationFrame(frame.current);
    };
  }, [read]);

  return { ref, view };
}
