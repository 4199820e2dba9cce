import { describe, expect, it } from "vitest";
import {
  bucketLabel,
  hoursByDay,
  mergeAfterRetry,
  moneyFigure,
  periodTrend,
  shiftsByService,
  topStaffHours,
  totalShiftsFigure,
  trendText,
} from "./dashboardModel";
import type { LayoutItem, RosterRow } from "./types";

describe("period trend", () => {
  it.each([
    ["four values: 30+40 against 10+20", [10, 20, 30, 40], "+133.3%"],
    ["the middle of an odd list counts as later: 10 against 50", [10, 20, 30], "+400.0%"],
    ["an empty earlier half gives none", [0, 5], null],
    ["one value gives none", [7], null],
    ["a fall keeps its minus sign", [20, 10], "-50.0%"],
    ["no change is +0.0%", [5, 5], "+0.0%"],
    ["a negative earlier half gives none", [-5, 10], null],
  ])("%s", (_label, values, expected) => {
    expect(trendText(periodTrend(values))).toBe(expected);
  });
});

describe("money figures", () => {
  const series = (pairs: [number, number][]) =>
    pairs.map(([revenue, cost], i) => ({ bucket: `2026-03-0${i + 1}`, revenue, cost }));

  it.each([
    [
      "revenue is summed in whole dollars",
      "revenue",
      [
        [1000.4, 0],
        [234.4, 0],
      ],
      "$1,235",
      "Revenue",
      "plain",
    ],
    [
      "cost is summed",
      "cost",
      [
        [0, 300],
        [0, 200],
      ],
      "$500",
      "Labor cost",
      "plain",
    ],
    [
      "a positive margin is green with its share",
      "margin",
      [
        [100, 60],
        [100, 40],
      ],
      "$100",
      "Margin · 50% of revenue",
      "good",
    ],
    ["a loss is red", "margin", [[100, 160]], "-$60", "Margin · -60% of revenue", "bad"],
    ["no revenue gives 0 percent", "margin", [[0, 0]], "$0", "Margin · 0% of revenue", "good"],
  ] as const)("%s", (_label, kind, pairs, value, label, tone) => {
    const figure = moneyFigure(kind, series(pairs.map((p) => [...p] as [number, number])));
    expect(figure).toMatchObject({ value, label, tone });
  });
});

const roster = (start: string, end: string, service: string | null = null): RosterRow => ({
  start_at: start,
  end_at: end,
  status: "published",
  client_name: null,
  service_type_name: service,
  location_name: null,
  staff_names: null,
});

describe("scheduling widgets", () => {
  it("counts shifts and rounds their hours", () => {
    const rows = [
      roster("2026-03-02T09:00:00Z", "2026-03-02T13:30:00Z"),
      roster("2026-03-02T14:00:00Z", "2026-03-02T17:00:00Z"),
    ];
    expect(totalShiftsFigure(rows)).toMatchObject({ value: "2", label: "8 hrs scheduled" });
  });

  it.each([
    // 23:30 UTC on the 1st is already the 2nd in Berlin and still the 1st in New York.
    ["east of UTC", "Europe/Berlin", [{ label: "Mar 2", hours: 2 }]],
    ["west of UTC", "America/New_York", [{ label: "Mar 1", hours: 2 }]],
  ])("groups hours by the organisation's calendar day %s", (_label, zone, expected) => {
    const rows = [
      roster("2026-03-01T23:30:00Z", "2026-03-02T00:30:00Z"),
      roster("2026-03-01T23:00:00Z", "2026-03-02T00:00:00Z"),
    ];
    expect(hoursByDay(rows, zone)).toEqual(expected);
  });

  it("sorts days ascending and rounds to one decimal", () => {
    const rows = [
      roster("2026-03-03T09:00:00Z", "2026-03-03T09:20:00Z"),
      roster("2026-03-02T09:00:00Z", "2026-03-02T10:00:00Z"),
    ];
    expect(hoursByDay(rows, "UTC")).toEqual([
      { label: "Mar 2", hours: 1 },
      { label: "Mar 3", hours: 0.3 },
    ]);
  });

  it("counts shifts per service in order of first appearance, unnamed as Unspecified", () => {
    const rows = [
      roster("a", "a", "Night"),
      roster("a", "a", null),
      roster("a", "a", "Day"),
      roster("a", "a", "Night"),
    ];
    expect(shiftsByService(rows)).toEqual([
      { name: "Night", count: 2 },
      { name: "Unspecified", count: 1 },
      { name: "Day", count: 1 },
    ]);
  });

  it("shows the eight people with most hours, most first", () => {
    const rows = Array.from({ length: 10 }, (_, i) => ({
      full_name: `P${i}`,
      shift_count: 1,
      total_hours: i + 0.04,
    }));
    const top = topStaffHours(rows);
    expect(top.map((r) => r.name)).toEqual(["P9", "P8", "P7", "P6", "P5", "P4", "P3", "P2"]);
    expect(top[0].hours).toBe(9);
  });
});

describe("bucket labels are calendar dates, wherever the computer is", () => {
  it.each([
    ["a day", "2026-03-01", "day", "Mar 1"],
    ["a month", "2026-03-01", "month", "Mar"],
    ["a week start at a year end", "2025-12-29", "week", "Dec 29"],
  ] as const)("%s", (_label, bucket, size, expected) => {
    expect(bucketLabel(bucket, size, "Pacific/Honolulu")).toBe(expected);
  });
});

describe("adding widgets after a failed load", () => {
  const item = (i: string, y: number, h = 3): LayoutItem => ({ i, type: "sch_total", x: 0, y, w: 3, h });

  it("puts widgets added meanwhile below the stored ones instead of replacing them", () => {
    const stored = [item("w1", 0), item("w2", 3, 8)];
    expect(mergeAfterRetry(stored, [item("new", 0), item("new2", 3)])).toEqual([
      ...stored,
      item("new", 11),
      item("new2", 14),
    ]);
  });

  it("keeps the stored layout alone when nothing was added", () => {
    const stored = [item("w1", 0)];
    expect(mergeAfterRetry(stored, [])).toEqual(stored);
  });
});
