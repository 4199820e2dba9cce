// Row windowing for a long week board: which staff rows to draw for a scroll position, and
// how tall the gaps standing in for the rows not drawn are. Offsets are in pixels from the top
// of the first staff row.

/** Boards with more staff rows than this draw only the rows near the viewport. */
export const WINDOW_THRESHOLD = 60;

/** An estimated row: an empty row, then each card line below its first. */
export const EMPTY_ROW_PX = 57;
export const CARD_LINE_PX = 44;

/** The height a row of `lines` card lines (its fullest day, at least one) is expected to have. */
export function estimateRowHeight(lines: number): number {
  return EMPTY_ROW_PX + CARD_LINE_PX * (Math.max(1, lines) - 1);
}

/**
 * Every row's height: the measured one where the row has been drawn, else the estimate scaled
 * by how the drawn rows compared with their estimates (so fonts and card heights that differ
 * from the guess correct the rows not drawn yet).
 */
export function rowHeights(lines: readonly number[], measured: readonly (number | undefined)[]): number[] {
  let measuredSum = 0;
  let estimatedSum = 0;
  lines.forEach((n, i) => {
    const m = measured[i];
    if (m !== undefined) {
      measuredSum += m;
      estimatedSum += estimateRowHeight(n);
    }
  });
  const scale = estimatedSum > 0 ? measuredSum / estimatedSum : 1;
  return lines.map((n, i) => measured[i] ?? estimateRowHeight(n) * scale);
}

/** Where each row starts, and at the end the total height: `heights.length + 1` numbers. */
export function rowOffsets(heights: readonly number[]): number[] {
  const offsets = [0];
  for (const h of heights) offsets.push(offsets[offsets.length - 1] + h);
  return offsets;
}

/** The first row whose bottom edge lies below `y` (`offsets.length - 1` when none does). */
function rowAt(offsets: readonly number[], y: number): number {
  let lo = 0;
  let hi = offsets.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (offsets[mid + 1] > y) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

export interface RowRange {
  first: number;
  /** Exclusive. */
  end: number;
}

/** The rows meeting the viewport `[top, top + height)` widened by `overscan` on both sides. */
export function visibleRows(
  offsets: readonly number[],
  top: number,
  height: number,
  overscan: number,
): RowRange {
  const count = offsets.length - 1;
  if (count <= 0) return { first: 0, end: 0 };
  const from = Math.max(0, top - overscan);
  const to = Math.max(from, top + height + overscan);
  const first = Math.min(rowAt(offsets, from), count - 1);
  let end = rowAt(offsets, to);
  // The row that `to` falls in is drawn too.
  end = Math.min(count, end + 1);
  return { first: Math.min(first, end), end };
}

export type WindowItem = { kind: "row"; index: number } | { kind: "gap"; key: string; height: number };

/**
 * What the board draws: the rows of `range` and every pinned row (the one holding the focus,
 * the selected or saving shift's row, the row a drag started from), in order, with a gap as
 * tall as the rows it stands for wherever rows are left out. The leading gap is always there
 * (of height 0 when nothing is left out above), so the board can find where its rows begin.
 */
export function windowItems(
  offsets: readonly number[],
  range: RowRange,
  pinned: Iterable<number>,
): WindowItem[] {
  const count = offsets.length - 1;
  const drawn = new Set<number>();
  for (let i = range.first; i < range.end; i++) drawn.add(i);
  for (const i of pinned) if (i >= 0 && i < count) drawn.add(i);
  const order = [...drawn].sort((a, b) => a - b);
  const items: WindowItem[] = [];
  let next = 0;
  for (const index of order) {
    if (items.length === 0) items.push({ kind: "gap", key: "gap-start", height: offsets[index] });
    else if (index > next)
      items.push({ kind: "gap", key: `gap-${index}`, height: offsets[index] - offsets[next] });
    items.push({ kind: "row", index });
    next = index + 1;
  }
  if (items.length === 0) items.push({ kind: "gap", key: "gap-start", height: offsets[count] ?? 0 });
  else if (next < count) items.push({ kind: "gap", key: "gap-end", height: offsets[count] - offsets[next] });
  return items;
}

/**
 * The viewport top that shows row `index` whole (the least scrolling that does), or null when
 * it is already in view. A row taller than the viewport is shown from its top.
 */
export function revealTop(
  offsets: readonly number[],
  index: number,
  top: number,
  height: number,
): number | null {
  const start = offsets[index];
  const bottom = offsets[index + 1];
  if (start === undefined || bottom === undefined) return null;
  if (start < top) return start;
  if (bottom > top + height) return Math.min(start, bottom - height);
  return null;
}
