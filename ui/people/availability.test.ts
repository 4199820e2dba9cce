import { describe, expect, it } from "vitest";
import { dayRow, defaultRows, rowsFromWindows, windowsFromRows } from "./availability";
import type { AvailabilityWindow } from "./types";

const w = (day_of_week: number, start_time: string, end_time: string): AvailabilityWindow => ({
  day_of_week,
  start_time,
  end_time,
});

const ticked = (rows: ReturnType<typeof defaultRows>) => rows.filter((r) => r.on).map((r) => r.day);

describe("availability rows and windows", () => {
  it("with no windows keeps the defaults, and saving writes Monday to Friday 09:00–17:00", () => {
    const rows = rowsFromWindows([]);
    expect(ticked(rows)).toEqual([0, 1, 2, 3, 4]);
    expect(windowsFromRows(rows)).toEqual([0, 1, 2, 3, 4].map((d) => w(d, "09:00:00", "17:00:00")));
  });

  it.each<[string, AvailabilityWindow[], number[], AvailabilityWindow[]]>([
    [
      "a window ticks its own day; other days are unticked with default times",
      [w(6, "10:30:00", "14:00:00")],
      [6],
      [w(6, "10:30:00", "14:00:00")],
    ],
    [
      "two windows on a Monday: the first wins and saving keeps only it",
      [w(0, "08:00:00", "12:00:00"), w(0, "13:00:00", "18:00:00")],
      [0],
      [w(0, "08:00:00", "12:00:00")],
    ],
    [
      "an end before the start is kept as entered (overnight)",
      [w(4, "22:00:00", "06:00:00")],
      [4],
      [w(4, "22:00:00", "06:00:00")],
    ],
    [
      "a day number outside 0–6 is ignored",
      [w(7, "09:00:00", "10:00:00"), w(2, "09:00:00", "10:00:00")],
      [2],
      [w(2, "09:00:00", "10:00:00")],
    ],
  ])("%s", (_label, windows, days, saved) => {
    const rows = rowsFromWindows(windows);
    expect(ticked(rows)).toEqual(days);
    expect(rows.find((r) => !r.on)?.start ?? "09:00").toBe("09:00");
    expect(windowsFromRows(rows)).toEqual(saved);
  });

  it("writes ticked rows in day order whatever order they are held in", () => {
    const rows = defaultRows().map((r) => ({ ...r, on: r.day === 5 || r.day === 1 }));
    expect(windowsFromRows([...rows].reverse()).map((x) => x.day_of_week)).toEqual([1, 5]);
  });
});

describe("dayRow", () => {
  const lit = (windows: AvailabilityWindow[]) =>
    dayRow(windows)
      .filter((c) => c.lit)
      .map((c) => c.name);

  it("letters the row Sunday first", () => {
    expect(
      dayRow([])
        .map((c) => c.letter)
        .join(""),
    ).toBe("SMTWTFS");
  });

  it.each<[string, number[], string[]]>([
    ["Monday (0) lights Monday, not the first S", [0], ["Monday"]],
    ["Sunday (6) lights the first cell", [6], ["Sunday"]],
    ["Saturday (5) lights the last cell", [5], ["Saturday"]],
    ["a working week", [0, 1, 2, 3, 4], ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday"]],
  ])("%s", (_label, days, expected) => {
    expect(lit(days.map((d) => w(d, "09:00:00", "17:00:00")))).toEqual(expected);
  });
});
