// Pointer-to-grid mapping and the drag preview. Everything here is in wall minutes of the shift's
// own zone, so the arithmetic is the same whatever the computer's zone.
import {
  DRAG_THRESHOLD_PX,
  MIN_SHIFT_MINUTES,
  PX_PER_MINUTE,
  RESIZE_HANDLE_PX,
  SNAP_MINUTES,
} from "./constants";
import { MINUTES_PER_DAY, minuteOfDay, wallMidnight, type WallMinutes } from "./wallTime";

export type DragMode = "move" | "resize-start" | "resize-end";

export interface WallSpan {
  start: WallMinutes;
  end: WallMinutes;
}

export interface ColumnsGeometry {
  /** Left and top edge of the day columns, in the same coordinates as the pointer. */
  left: number;
  top: number;
  columnWidth: number;
  columnCount: number;
}

const clamp = (value: number, lo: number, hi: number) => Math.max(lo, Math.min(hi, value));

/** To the nearest step, halves rounded up (7.5 minutes goes to 15). */
export function snapMinutes(minute: number): number {
  return Math.floor(minute / SNAP_MINUTES + 0.5) * SNAP_MINUTES;
}

export function pointerToGrid(
  x: number,
  y: number,
  g: ColumnsGeometry,
): { dayIndex: number; minute: number } {
  const raw = g.columnWidth > 0 ? Math.floor((x - g.left) / g.columnWidth) : 0;
  return {
    dayIndex: clamp(raw, 0, Math.max(0, g.columnCount - 1)),
    minute: clamp((y - g.top) / PX_PER_MINUTE, 0, MINUTES_PER_DAY),
  };
}

/** What a press starts, from its distance below the block's top edge: the edge strips resize. */
export function pressMode(offsetY: number, blockHeight: number): DragMode {
  if (offsetY < RESIZE_HANDLE_PX) return "resize-start";
  if (offsetY >= blockHeight - RESIZE_HANDLE_PX) return "resize-end";
  return "move";
}

export function passedThreshold(dx: number, dy: number): boolean {
  return Math.hypot(dx, dy) >= DRAG_THRESHOLD_PX;
}

/** Where in the block the pointer grabbed it, in minutes after the block's start. */
export function grabOffset(pressMinute: number, original: WallSpan): number {
  return pressMinute - minuteOfDay(original.start);
}

/**
 * The preview for a pointer at `minute` over the day column whose midnight is `dayMidnight`.
 * Moves keep the length (at least 15 minutes) and may end past midnight; resizes stay on the
 * start's day and ignore the pointed day.
 */
export function dragPreview(
  mode: DragMode,
  original: WallSpan,
  dayMidnight: WallMinutes,
  minute: number,
  grab: number,
): WallSpan {
  const m0 = wallMidnight(original.start);
  const before = original.start - m0;
  const finish = original.end - m0;
  switch (mode) {
    case "move": {
      const length = Math.max(original.end - original.start, MIN_SHIFT_MINUTES);
      const start = dayMidnight + clamp(snapMinutes(minute - grab), 0, MINUTES_PER_DAY - MIN_SHIFT_MINUTES);
      return { start, end: start + length };
    }
    case "resize-end":
      return {
        start: original.start,
        end: m0 + clamp(snapMinutes(minute), before + MIN_SHIFT_MINUTES, MINUTES_PER_DAY),
      };
    case "resize-start":
      return {
        start: m0 + clamp(snapMinutes(minute), 0, finish - MIN_SHIFT_MINUTES),
        end: original.end,
      };
  }
}

export function sameSpan(a: WallSpan, b: WallSpan): boolean {
  return a.start === b.start && a.end === b.end;
}

/** Distance from the frame's edge within which a held drag scrolls the grid. */
export const AUTO_SCROLL_EDGE_PX = 40;
const AUTO_SCROLL_MAX_STEP_PX = 16;

/**
 * Pixels to scroll this frame while dragging with the pointer at `y`: towards the nearer edge,
 * faster the closer the pointer is (or the further past it), nothing in the middle.
 */
export function autoScrollStep(y: number, top: number, bottom: number): number {
  const depth = (edgeDistance: number) =>
    Math.ceil(AUTO_SCROLL_MAX_STEP_PX * Math.min(1, edgeDistance / AUTO_SCROLL_EDGE_PX));
  if (bottom - top <= 2 * AUTO_SCROLL_EDGE_PX) return 0;
  if (y < top + AUTO_SCROLL_EDGE_PX) return -depth(top + AUTO_SCROLL_EDGE_PX - y);
  if (y > bottom - AUTO_SCROLL_EDGE_PX) return depth(y - (bottom - AUTO_SCROLL_EDGE_PX));
  return 0;
}
