import { describe, expect, it } from "vitest";
import {
  addWidget,
  applyPositions,
  defaultLayout,
  dragTo,
  gridHeight,
  isVisible,
  itemBox,
  layoutFromAnswer,
  removeWidget,
} from "./grid";
import type { LayoutItem } from "./types";

const item = (i: string, type: string, x: number, y: number, w: number, h: number): LayoutItem => ({
  i,
  type,
  x,
  y,
  w,
  h,
});

// 1200 px wide: column width (1200 - 156) / 12 = 87, pitch 99.
const W = 1200;

describe("which placements a user sees", () => {
  it.each([
    ["a manager sees money", "fin_revenue", true, true],
    ["a scheduler does not see money", "fin_revenue", false, false],
    ["a scheduler sees scheduling", "sch_total", false, true],
    ["nobody sees an unknown type", "weather", true, false],
  ])("%s", (_label, type, isManager, expected) => {
    expect(isVisible({ type }, isManager)).toBe(expected);
  });

  it("keeps a scheduler's stored money widget in the list (so saving keeps it) and drops unknown types", () => {
    const stored = [
      item("a", "fin_revenue", 0, 0, 3, 3),
      item("b", "weather", 3, 0, 3, 3),
      item("c", "sch_total", 6, 0, 3, 3),
    ];
    expect(layoutFromAnswer(stored, false).map((i) => i.i)).toEqual(["a", "c"]);
  });

  it.each([
    ["nothing stored", undefined],
    ["an empty list", []],
    ["not a list", { layout: 1 }],
  ])("falls back to the default layout with %s", (_label, stored) => {
    expect(layoutFromAnswer(stored, true).map((i) => i.i)).toEqual([
      "w1",
      "w2",
      "w3",
      "w4",
      "w5",
      "w6",
      "w7",
      "w8",
      "w9",
    ]);
  });

  it("gives a scheduler only the scheduling defaults at their places", () => {
    expect(defaultLayout(false)).toEqual([
      item("w4", "sch_total", 9, 0, 3, 3),
      item("w6", "sch_staff_hours", 6, 3, 6, 8),
      item("w8", "sch_by_service", 4, 11, 4, 8),
      item("w9", "sch_upcoming", 8, 11, 4, 8),
    ]);
  });
});

describe("adding and removing", () => {
  it("lands an added widget below every placement, hidden ones included", () => {
    const layout = [item("money", "fin_trend", 0, 20, 6, 8), item("s", "sch_total", 0, 0, 3, 3)];
    expect(addWidget(layout, "sch_unfilled", 1700000000000).at(-1)).toEqual(
      item("sch_unfilled-1700000000000", "sch_unfilled", 0, 28, 3, 3),
    );
  });

  it("puts the first widget of an empty board at the top", () => {
    expect(addWidget([], "fin_trend", 5)).toEqual([item("fin_trend-5", "fin_trend", 0, 0, 6, 8)]);
  });

  it("removes by id and changes only position and size when moving", () => {
    const layout = [item("a", "sch_total", 0, 0, 3, 3), item("b", "sch_unfilled", 3, 0, 3, 3)];
    expect(removeWidget(layout, "a")).toEqual([layout[1]]);
    expect(applyPositions(layout, [{ ...item("b", "ignored", 4, 2, 4, 4) }])).toEqual([
      layout[0],
      item("b", "sch_unfilled", 4, 2, 4, 4),
    ]);
  });
});

describe("grid geometry", () => {
  it.each([
    ["the top-left cell", item("a", "sch_total", 0, 0, 3, 3), { left: 12, top: 12, width: 285, height: 114 }],
    [
      "a placement further in",
      item("a", "fin_trend", 6, 3, 6, 8),
      { left: 606, top: 138, width: 582, height: 324 },
    ],
  ])("draws %s", (_label, placed, box) => {
    expect(itemBox(placed, W)).toEqual(box);
  });

  it("is as tall as its lowest placement plus the gaps", () => {
    expect(gridHeight([item("a", "fin_trend", 0, 3, 6, 8)])).toBe(Math.round(11 * 42 + 12) + 12);
    expect(gridHeight([])).toBe(24);
  });
});

describe("dragging and resizing", () => {
  const total = item("t", "sch_total", 2, 4, 3, 3);
  const trend = item("f", "fin_trend", 2, 0, 6, 8);
  it.each([
    ["a move snaps to whole columns and rows", total, "move", 99 * 2 + 40, 42 * 1 + 10, { x: 4, y: 5 }],
    ["a 3-wide widget stops at x 9 on the right", total, "move", 99 * 20, 0, { x: 9, y: 4 }],
    ["a move stops at the left edge and the top", total, "move", -99 * 5, -42 * 10, { x: 0, y: 0 }],
    ["a resize grows by columns and rows", total, "resize", 99 * 2, 42 * 2, { w: 5, h: 5 }],
    ["a resize stops at the right edge", total, "resize", 99 * 20, 0, { w: 10 }],
    [
      "the revenue-vs-cost chart cannot shrink below 4 × 6",
      trend,
      "resize",
      -99 * 5,
      -42 * 5,
      { w: 4, h: 6 },
    ],
  ] as const)("%s", (_label, start, gesture, dx, dy, expected) => {
    expect(dragTo(start, gesture, dx, dy, W)).toMatchObject(expected);
  });

  it("lets two widgets overlap on the same cells", () => {
    const a = item("a", "sch_total", 0, 0, 3, 3);
    const b = item("b", "sch_unfilled", 6, 0, 3, 3);
    const moved = dragTo(b, "move", -99 * 6, 0, W);
    expect(applyPositions([a, b], [moved])).toEqual([a, { ...b, x: 0 }]);
  });
});
