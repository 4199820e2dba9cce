import { describe, expect, it } from "vitest";
import { columnsByDay, layoutColumn, type TimedItem } from "./laneLayout";
import { wallFromParts } from "./wallTime";

// 2025-06-02 is a Monday.
const at = (day: number, hhmm: string) => {
  const [hour, minute] = hhmm.split(":").map(Number);
  return wallFromParts({ year: 2025, month: 6, day, hour, minute });
};
const shift = (key: string, from: string, to: string, day = 2, endDay = day): TimedItem => ({
  key,
  start: at(day, from),
  end: at(endDay, to),
});
const MONDAY = at(2, "00:00") / 1440;

describe("lane layout of one column", () => {
  const cases: {
    label: string;
    items: TimedItem[];
    expected: Record<string, { lane: number; lanes: number; left?: number; width?: number }>;
  }[] = [
    {
      label: "three overlapping shifts form one cluster and lane 0 is reused once free",
      items: [shift("a", "09:00", "12:00"), shift("b", "11:00", "13:00"), shift("c", "12:00", "14:00")],
      expected: {
        a: { lane: 0, lanes: 2, left: 0, width: 50 },
        b: { lane: 1, lanes: 2, left: 50, width: 50 },
        c: { lane: 0, lanes: 2, left: 0, width: 50 },
      },
    },
    {
      label: "touching shifts are separate clusters, each full width",
      items: [shift("a", "09:00", "10:00"), shift("b", "10:00", "11:00")],
      expected: { a: { lane: 0, lanes: 1, width: 100 }, b: { lane: 0, lanes: 1, width: 100 } },
    },
    {
      label: "every shift of a cluster takes the cluster's lane count, even one overlapping fewer",
      items: [
        shift("long", "08:00", "18:00"),
        shift("x", "09:00", "10:00"),
        shift("y", "09:30", "10:30"),
        shift("z", "15:00", "16:00"),
      ],
      expected: {
        long: { lane: 0, lanes: 3 },
        x: { lane: 1, lanes: 3 },
        y: { lane: 2, lanes: 3, left: 200 / 3 },
        z: { lane: 1, lanes: 3, width: 100 / 3 },
      },
    },
    {
      label: "a later cluster is unaffected by an earlier, wider one",
      items: [shift("a", "09:00", "10:00"), shift("b", "09:00", "10:00"), shift("c", "13:00", "14:00")],
      expected: { a: { lane: 0, lanes: 2 }, b: { lane: 1, lanes: 2 }, c: { lane: 0, lanes: 1 } },
    },
  ];

  it.each(cases)("$label", ({ items, expected }) => {
    const [column] = columnsByDay(items, [MONDAY]);
    const placed = Object.fromEntries(layoutColumn(column).map((p) => [p.key, p]));
    for (const [key, want] of Object.entries(expected)) {
      expect(placed[key].lane, key).toBe(want.lane);
      expect(placed[key].lanes, key).toBe(want.lanes);
      if (want.left !== undefined) expect(placed[key].leftPercent, key).toBeCloseTo(want.left);
      if (want.width !== undefined) expect(placed[key].widthPercent, key).toBeCloseTo(want.width);
    }
  });

  it.each([
    {
      label: "an ordinary 9:00–17:00 shift",
      item: shift("s", "09:00", "17:00"),
      top: 9 * 48,
      height: 8 * 48,
      compact: false,
    },
    {
      label: "an overnight 22:00–06:00 shift is cut at the bottom of its start day",
      item: shift("s", "22:00", "06:00", 2, 3),
      top: 22 * 48,
      height: 2 * 48,
      compact: false,
    },
    {
      label: "a 5-minute shift is drawn 15 minutes long, raised to 18 px and compact",
      item: shift("s", "10:00", "10:05"),
      top: 10 * 48,
      height: 18,
      compact: true,
    },
    {
      label: "a 40-minute shift (32 px) is compact",
      item: shift("s", "10:00", "10:40"),
      top: 10 * 48,
      height: 32,
      compact: true,
    },
    {
      label: "a 45-minute shift (36 px) shows every line",
      item: shift("s", "10:00", "10:45"),
      top: 10 * 48,
      height: 36,
      compact: false,
    },
    {
      label: "a shift at 23:55 keeps 15 minutes although it passes the column's end",
      item: shift("s", "23:55", "00:05", 2, 3),
      top: (23 * 60 + 55) * 0.8,
      height: 18,
      compact: true,
    },
  ])("$label", ({ item, top, height, compact }) => {
    const [placed] = layoutColumn([item]);
    expect(placed.top).toBeCloseTo(top);
    expect(placed.height).toBeCloseTo(height);
    expect(placed.compact).toBe(compact);
  });
});

describe("placing shifts into day columns", () => {
  const days = [MONDAY, MONDAY + 1, MONDAY + 2];

  it("puts each shift on its start date only, and leaves out other dates", () => {
    const items = [
      shift("overnight", "22:00", "06:00", 2, 3),
      shift("tuesday", "09:00", "10:00", 3),
      shift("sunday", "09:00", "10:00", 1),
      shift("thursday", "09:00", "10:00", 5),
    ];
    const columns = columnsByDay(items, days);
    expect(columns.map((c) => c.map((i) => i.key))).toEqual([["overnight"], ["tuesday"], []]);
  });

  it("sorts a column by start and keeps the input order of equal starts", () => {
    const items = [
      shift("late", "15:00", "16:00"),
      shift("first-of-two", "08:00", "09:00"),
      shift("second-of-two", "08:00", "12:00"),
    ];
    const [column] = columnsByDay(items, days);
    expect(column.map((i) => i.key)).toEqual(["first-of-two", "second-of-two", "late"]);
  });
});
