import { describe, expect, it } from "vitest";
import {
  CARD_LINE_PX,
  EMPTY_ROW_PX,
  estimateRowHeight,
  revealTop,
  rowHeights,
  rowOffsets,
  visibleRows,
  windowItems,
  type WindowItem,
} from "./windowing";

// Ten rows of 100 px: row i spans [100 i, 100 i + 100).
const even = rowOffsets(Array.from({ length: 10 }, () => 100));
const drawnRows = (items: WindowItem[]) => items.flatMap((i) => (i.kind === "row" ? [i.index] : []));
const gaps = (items: WindowItem[]) => items.flatMap((i) => (i.kind === "gap" ? [[i.key, i.height]] : []));

describe("row heights", () => {
  it("estimates a row from its fullest day", () => {
    expect(estimateRowHeight(0)).toBe(EMPTY_ROW_PX);
    expect(estimateRowHeight(1)).toBe(EMPTY_ROW_PX);
    expect(estimateRowHeight(4)).toBe(EMPTY_ROW_PX + 3 * CARD_LINE_PX);
  });

  it.each([
    {
      label: "nothing measured: the estimates",
      lines: [1, 3],
      measured: [undefined, undefined],
      want: [57, 145],
    },
    { label: "measured rows keep their heights", lines: [1, 3], measured: [60, 150], want: [60, 150] },
    {
      label: "rows not drawn scale by how the drawn ones compared",
      lines: [1, 1, 3],
      measured: [114, undefined, undefined],
      want: [114, 114, 290],
    },
  ])("$label", ({ lines, measured, want }) => {
    expect(rowHeights(lines, measured)).toEqual(want);
  });

  it("turns heights into offsets ending with the total", () => {
    expect(rowOffsets([10, 20, 30])).toEqual([0, 10, 30, 60]);
    expect(rowOffsets([])).toEqual([0]);
  });
});

describe("rows to draw for a scroll position", () => {
  it.each([
    { label: "at the top", top: 0, height: 250, overscan: 0, want: { first: 0, end: 3 } },
    {
      label: "one screen of overscan each side",
      top: 500,
      height: 200,
      overscan: 200,
      want: { first: 3, end: 10 },
    },
    {
      label: "an edge exactly on a row boundary",
      top: 300,
      height: 100,
      overscan: 0,
      want: { first: 3, end: 5 },
    },
    { label: "overscan cut at the top", top: 50, height: 100, overscan: 500, want: { first: 0, end: 7 } },
    { label: "scrolled past the end", top: 5000, height: 300, overscan: 0, want: { first: 9, end: 10 } },
    {
      label: "an empty viewport still draws the row under it",
      top: 420,
      height: 0,
      overscan: 0,
      want: { first: 4, end: 5 },
    },
  ])("$label", ({ top, height, overscan, want }) => {
    expect(visibleRows(even, top, height, overscan)).toEqual(want);
  });

  it("draws nothing on a board without staff rows", () => {
    expect(visibleRows([0], 0, 500, 500)).toEqual({ first: 0, end: 0 });
  });

  it("copes with rows of different heights", () => {
    const offsets = rowOffsets([57, 400, 57, 57, 200]);
    // 500 falls inside the fourth row (514–571 is the fifth's start).
    expect(visibleRows(offsets, 100, 400, 0)).toEqual({ first: 1, end: 3 });
  });
});

describe("what the board draws", () => {
  it.each([
    {
      label: "a window in the middle: gaps above and below as tall as their rows",
      range: { first: 3, end: 6 },
      pinned: [],
      rows: [3, 4, 5],
      gaps: [
        ["gap-start", 300],
        ["gap-end", 400],
      ],
    },
    {
      label: "the window at the top keeps an empty leading gap",
      range: { first: 0, end: 2 },
      pinned: [],
      rows: [0, 1],
      gaps: [
        ["gap-start", 0],
        ["gap-end", 800],
      ],
    },
    {
      label: "a pinned row far below is drawn between two gaps",
      range: { first: 0, end: 2 },
      pinned: [8],
      rows: [0, 1, 8],
      gaps: [
        ["gap-start", 0],
        ["gap-8", 600],
        ["gap-end", 100],
      ],
    },
    {
      label: "pinned rows inside the window or out of range change nothing",
      range: { first: 7, end: 10 },
      pinned: [8, -1, 12],
      rows: [7, 8, 9],
      gaps: [["gap-start", 700]],
    },
    {
      label: "a pinned row next to the window joins it without a gap",
      range: { first: 4, end: 6 },
      pinned: [3],
      rows: [3, 4, 5],
      gaps: [
        ["gap-start", 300],
        ["gap-end", 400],
      ],
    },
  ])("$label", ({ range, pinned, rows, gaps: wanted }) => {
    const items = windowItems(even, range, pinned);
    expect(drawnRows(items)).toEqual(rows);
    expect(gaps(items)).toEqual(wanted);
    // Drawn rows and gaps together are exactly as tall as the whole board.
    const total = items.reduce((sum, i) => sum + (i.kind === "gap" ? i.height : 100), 0);
    expect(total).toBe(1000);
  });

  it("an empty window is one gap for the whole board", () => {
    expect(windowItems(even, { first: 0, end: 0 }, [])).toEqual([
      { kind: "gap", key: "gap-start", height: 1000 },
    ]);
  });
});

describe("revealing a row", () => {
  it.each([
    { label: "in view: no scrolling", index: 2, top: 150, height: 300, want: null },
    { label: "above: its top comes to the top", index: 1, top: 450, height: 300, want: 100 },
    { label: "below: its bottom comes to the bottom", index: 8, top: 0, height: 300, want: 600 },
    { label: "partly below", index: 4, top: 200, height: 250, want: 250 },
    { label: "taller than the viewport: shown from its top", index: 6, top: 0, height: 50, want: 600 },
    { label: "no such row", index: 12, top: 0, height: 300, want: null },
  ])("$label", ({ index, top, height, want }) => {
    expect(revealTop(even, index, top, height)).toBe(want);
  });
});
