// Pointer handling of the time grid: press, threshold, preview, release, cancel, and scrolling the
// grid when the pointer is held near its top or bottom edge. The arithmetic is in dragMath.ts.
import { useCallback, useEffect, useRef, type PointerEvent, type RefObject } from "react";
import {
  autoScrollStep,
  dragPreview,
  grabOffset,
  passedThreshold,
  pointerToGrid,
  sameSpan,
  type ColumnsGeometry,
  type DragMode,
  type WallSpan,
} from "./dragMath";
import { MINUTES_PER_DAY, type WallMinutes } from "./wallTime";

export interface DraggableEntry {
  key: string;
  start: WallMinutes;
  end: WallMinutes;
}

interface Drag<E> {
  entry: E;
  mode: DragMode;
  pointerId: number;
  pressX: number;
  pressY: number;
  lastX: number;
  lastY: number;
  grab: number;
  passed: boolean;
  preview: WallSpan | null;
  frame: number | null;
}

export interface ShiftDragOptions<E extends DraggableEntry> {
  /** The day columns' container (its rectangle maps the pointer) and the scrolling frame. */
  columnsRef: RefObject<HTMLElement | null>;
  scrollRef: RefObject<HTMLElement | null>;
  /** The sticky header inside the scrolling frame; the top scroll zone starts below it. */
  headerRef: RefObject<HTMLElement | null>;
  /** The latest render's day numbers, in column order. */
  dayNumbers: () => readonly number[];
  /** A press starts nothing while this is true (a save or a question is pending). */
  busy: () => boolean;
  onPreview: (key: string, span: WallSpan | null) => void;
  onDragging: (key: string | null) => void;
  /** A press that never passed the threshold. */
  onClick: (entry: E, mode: DragMode) => void;
  /** A release after dragging, with a preview that differs from the original times. */
  onDrop: (entry: E, span: WallSpan) => void;
}

const nextFrame =
  typeof requestAnimationFrame === "function"
    ? requestAnimationFrame
    : (fn: () => void) => setTimeout(fn, 16);
const cancelFrame =
  typeof cancelAnimationFrame === "function"
    ? cancelAnimationFrame
    : (id: number) => clearTimeout(id as unknown as ReturnType<typeof setTimeout>);

export function useShiftDrag<E extends DraggableEntry>(options: ShiftDragOptions<E>) {
  const opts = useRef(options);
  useEffect(() => {
    opts.current = options;
  });
  const dragRef = useRef<Drag<E> | null>(null);
  const detachRef = useRef<(() => void) | null>(null);

  const geometry = useCallback((): ColumnsGeometry => {
    // Measured on the scrolled content each time, so scrolling does not disturb the mapping.
    const rect = opts.current.columnsRef.current?.getBoundingClientRect();
    const count = Math.max(1, opts.current.dayNumbers().length);
    return {
      left: rect?.left ?? 0,
      top: rect?.top ?? 0,
      columnWidth: (rect?.width ?? 0) / count,
      columnCount: count,
    };
  }, []);

  const updatePreview = useCallback(
    (drag: Drag<E>) => {
      const at = pointerToGrid(drag.lastX, drag.lastY, geometry());
      const days = opts.current.dayNumbers();
      const span = dragPreview(
        drag.mode,
        { start: drag.entry.start, end: drag.entry.end },
        days[at.dayIndex] * MINUTES_PER_DAY,
        at.minute,
        drag.grab,
      );
      if (drag.preview && sameSpan(drag.preview, span)) return;
      drag.preview = span;
      opts.current.onPreview(drag.entry.key, span);
    },
    [geometry],
  );

  const stop = useCallback(() => {
    const drag = dragRef.current;
    if (drag?.frame != null) cancelFrame(drag.frame);
    detachRef.current?.();
    detachRef.current = null;
    dragRef.current = null;
    if (drag?.passed) opts.current.onDragging(null);
    return drag;
  }, []);

  useEffect(() => () => void stop(), [stop]);

  const onPress = useCallback(
    (entry: E, mode: DragMode, event: PointerEvent<HTMLElement>) => {
      if (event.button !== 0 || dragRef.current || opts.current.busy()) return;
      event.preventDefault();
      const { minute } = pointerToGrid(event.clientX, event.clientY, geometry());
      dragRef.current = {
        entry,
        mode,
        pointerId: event.pointerId,
        pressX: event.clientX,
        pressY: event.clientY,
        lastX: event.clientX,
        lastY: event.clientY,
        grab: grabOffset(minute, { start: entry.start, end: entry.end }),
        passed: false,
        preview: null,
        frame: null,
      };
      try {
        event.currentTarget.setPointerCapture(event.pointerId);
      } catch {
        // Capture is a nicety; the window listeners below follow the pointer regardless.
      }

      // While the pointer rests near the top or bottom edge, scroll and follow with the preview.
      const autoScroll = () => {
        const drag = dragRef.current;
        if (!drag) return;
        drag.frame = null;
        const frame = opts.current.scrollRef.current;
        if (!frame) return;
        const rect = frame.getBoundingClientRect();
        const header = opts.current.headerRef.current?.getBoundingClientRect().height ?? 0;
        const step = autoScrollStep(drag.lastY, rect.top + header, rect.bottom);
        if (step === 0) return;
        const before = frame.scrollTop;
        frame.scrollTop = before + step;
        if (frame.scrollTop === before) return;
        updatePreview(drag);
        drag.frame = nextFrame(autoScroll) as number;
      };
      const move = (e: globalThis.PointerEvent) => {
        const drag = dragRef.current;
        if (!drag || e.pointerId !== drag.pointerId) return;
        drag.lastX = e.clientX;
        drag.lastY = e.clientY;
        if (!drag.passed) {
          if (!passedThreshold(e.clientX - drag.pressX, e.clientY - drag.pressY)) return;
          drag.passed = true;
          opts.current.onDragging(drag.entry.key);
        }
        updatePreview(drag);
        if (drag.frame == null) drag.frame = nextFrame(autoScroll) as number;
      };
      const up = (e: globalThis.PointerEvent) => {
        if (!dragRef.current || e.pointerId !== dragRef.current.pointerId) return;
        const drag = stop()!;
        if (!drag.passed) {
          opts.current.onClick(drag.entry, drag.mode);
        } else if (
          !drag.preview ||
          sameSpan(drag.preview, { start: drag.entry.start, end: drag.entry.end })
        ) {
          opts.current.onPreview(drag.entry.key, null);
        } else {
          opts.current.onDrop(drag.entry, drag.preview);
        }
      };
      const cancel = (e: globalThis.PointerEvent) => {
        if (!dragRef.current || e.pointerId !== dragRef.current.pointerId) return;
        const drag = stop()!;
        opts.current.onPreview(drag.entry.key, null);
      };
      window.addEventListener("pointermove", move);
      window.addEventListener("pointerup", up);
      window.addEventListener("pointercancel", cancel);
      detachRef.current = () => {
        window.removeEventListener("pointermove", move);
        window.removeEventListener("pointerup", up);
        window.removeEventListener("pointercancel", cancel);
      };
    },
    [geometry, stop, updatePreview],
  );

  return onPress;
}
