import { describe, expect, it } from "vitest";
import type { Shift } from "../types";
import {
  boardRows,
  eagerRowCount,
  OPEN_ROW,
  placeShifts,
  planDrop,
  type BoardStaff,
  type ZoneOps,
} from "./boardModel";
import { wallDateText } from "../grid/wallTime";

// Fixed offsets are enough to show which wall-clock date a shift falls on.
const OFFSETS: Record<string, number> = { "Australia/Sydney": 600, "America/New_York": -240, UTC: 0 };
const LOCATION_ZONES: Record<string, string> = { syd: "Australia/Sydney", nyc: "America/New_York" };

const zones: ZoneOps = {
  zoneOf: (s) => (s.location_id && LOCATION_ZONES[s.location_id]) || "UTC",
  wall: (instant, zone) => Date.parse(instant) / 60000 + OFFSETS[zone],
  instantOf: (wall, zone) => new Date((wall - OFFSETS[zone]) * 60000).toISOString(),
  suffix: (zone) => (zone === "UTC" ? "" : " " + zone.split("/")[1].slice(0, 3).toUpperCase()),
};

function shift(id: string, start: string, end: string, patch: Partial<Shift> = {}): Shift {
  return {
    id,
    org_id: "o",
    start_at: start,
    end_at: end,
    status: "draft",
    series_id: null,
    client_id: null,
    service_type_id: null,
    location_id: null,
    notes: null,
    break_minutes: null,
    open_for_pickup: false,
    cancellation_reason: null,
    ...patch,
  };
}

const week = [
  "2025-06-04",
  "2025-06-05",
  "2025-06-06",
  "2025-06-07",
  "2025-06-08",
  "2025-06-09",
  "2025-06-10",
];
const dayKey = (s: Shift) => wallDateText(zones.wall(s.start_at, zones.zoneOf(s)));

describe("placing shifts on the staff board", () => {
  it("puts a shift on the wall-clock date of its own zone, not UTC's", () => {
    const shifts = [
      // 23:00 UTC on the 4th is 09:00 on the 5th in Sydney.
      shift("syd", "2025-06-04T23:00:00.000Z", "2025-06-05T07:00:00.000Z", { location_id: "syd" }),
      // 02:00 UTC on the 5th is 22:00 on the 4th in New York.
      shift("nyc", "2025-06-05T02:00:00.000Z", "2025-06-05T10:00:00.000Z", { location_id: "nyc" }),
      shift("utc", "2025-06-05T02:00:00.000Z", "2025-06-05T10:00:00.000Z"),
    ];
    const placed = placeShifts(shifts, [], week, dayKey);
    const open = placed.cells.get(OPEN_ROW)!;
    expect(open[0].map((s) => s.id)).toEqual(["nyc"]);
    expect(open[1].map((s) => s.id).sort()).toEqual(["syd", "utc"]);
  });

  it("leaves out shifts outside the week, shows a two-person shift twice and sorts cells by start", () => {
    const shifts = [
      shift("late", "2025-06-04T15:00:00.000Z", "2025-06-04T20:00:00.000Z"),
      shift("early", "2025-06-04T06:00:00.000Z", "2025-06-04T10:00:00.000Z"),
      shift("before", "2025-06-03T06:00:00.000Z", "2025-06-03T10:00:00.000Z"),
      shift("after", "2025-06-11T06:00:00.000Z", "2025-06-11T10:00:00.000Z"),
      shift("open", "2025-06-06T06:00:00.000Z", "2025-06-06T10:00:00.000Z"),
    ];
    const assignments = [
      { shift_id: "late", staff_id: "ann" },
      { shift_id: "late", staff_id: "bob" },
      { shift_id: "early", staff_id: "ann" },
      { shift_id: "before", staff_id: "cat" },
    ];
    const placed = placeShifts(shifts, assignments, week, dayKey);
    expect(placed.cells.get("ann")![0].map((s) => s.id)).toEqual(["early", "late"]);
    expect(placed.cells.get("bob")![0].map((s) => s.id)).toEqual(["late"]);
    expect(placed.cells.has("cat")).toBe(false);
    expect([...placed.staffWithShifts].sort()).toEqual(["ann", "bob"]);
    expect(placed.openCount).toBe(1);
  });
});

describe("board rows", () => {
  const staff: BoardStaff[] = [
    { id: "z", full_name: "zoë Park", active: true, employment_type: null },
    { id: "a", full_name: "Ali Khan", active: true, employment_type: "Casual" },
    { id: "i", full_name: "Ivy Old", active: false, employment_type: null },
    { id: "w", full_name: "Wes Gone", active: false, employment_type: null },
  ];
  const withShifts = new Set(["a", "i"]);
  it.each<[string, string, boolean, string[]]>([
    ["active staff and inactive staff with shifts, by name", "", false, ["a", "i", "z"]],
    ["a case-insensitive filter", "PAR", false, ["z"]],
    ["hide staff without shifts", "", true, ["a", "i"]],
    ["a filter matching nobody", "xyz", false, []],
  ])("%s", (_label, filter, hide, expected) => {
    expect(boardRows(staff, withShifts, filter, hide).map((s) => s.id)).toEqual(expected);
  });
});

describe("planning a drop", () => {
  const names = (id: string) => ({ ann: "Ann", bob: "Bob" })[id];
  // 09:00–17:00 on Thu 5 June in New York.
  const base = shift("s", "2025-06-05T13:00:00.000Z", "2025-06-05T21:00:00.000Z", { location_id: "nyc" });

  it("does nothing on the card's own cell", () => {
    expect(planDrop(base, "ann", { row: "ann", day: "2025-06-05" }, zones, names)).toBeNull();
  });

  it("moves to another day keeping the wall-clock start and the length", () => {
    const plan = planDrop(base, OPEN_ROW, { row: OPEN_ROW, day: "2025-06-07" }, zones, names)!;
    expect(plan).toMatchObject({
      moved: true,
      startAt: "2025-06-07T13:00:00.000Z",
      endAt: "2025-06-07T21:00:00.000Z",
      fromStaff: null,
      toStaff: null,
      needsScope: false,
    });
    expect(plan.message).toBe("Move it from Thu, Jun 5 to Sat, Jun 7 (9:00am–5:00pm NEW).");
  });

  it.each<[string, string, string, string, string | null, string | null]>([
    ["person to person", "ann", "bob", "Reassign it from Ann to Bob.", "ann", "bob"],
    ["open to a person assigns only", OPEN_ROW, "bob", "Assign it to Bob.", null, "bob"],
    ["a person to open unassigns", "ann", OPEN_ROW, "Unassign Ann — the shift becomes open.", "ann", null],
  ])("between rows on the same day: %s", (_label, from, to, message, fromStaff, toStaff) => {
    const plan = planDrop(base, from, { row: to, day: "2025-06-05" }, zones, names)!;
    expect(plan).toMatchObject({ moved: false, message, fromStaff, toStaff, startAt: base.start_at });
  });

  it("asks a scope only when a series shift moves to another day", () => {
    const series = { ...base, series_id: "ser" };
    expect(planDrop(series, "ann", { row: "bob", day: "2025-06-05" }, zones, names)!.needsScope).toBe(false);
    const moved = planDrop(series, "ann", { row: "bob", day: "2025-06-06" }, zones, names)!;
    expect(moved.needsScope).toBe(true);
    expect(moved.message).toBe(
      "Move it from Thu, Jun 5 to Fri, Jun 6 (9:00am–5:00pm NEW). Reassign it from Ann to Bob.",
    );
  });

  it("keeps an overnight length when moving", () => {
    const night = shift("n", "2025-06-05T22:00:00.000Z", "2025-06-06T06:00:00.000Z");
    const plan = planDrop(night, OPEN_ROW, { row: OPEN_ROW, day: "2025-06-04" }, zones, names)!;
    expect(plan.endAt).toBe("2025-06-05T06:00:00.000Z");
    expect(plan.message).toBe("Move it from Thu, Jun 5 to Wed, Jun 4 (10:00pm–6:00am).");
  });
});

describe("rows drawn with new data at once", () => {
  // `cards` lists, per row, how many cards each shift-holding day gets (all on distinct days
  // unless a count repeats a day: [3] is three cards on the first day).
  const board = (rows: Record<string, number[]>) => {
    const shifts: Shift[] = [];
    const assignments: { shift_id: string; staff_id: string }[] = [];
    for (const [row, days] of Object.entries(rows)) {
      days.forEach((count, day) => {
        for (let i = 0; i < count; i++) {
          const id = `${row}-${day}-${i}`;
          shifts.push(shift(id, `${week[day]}T0${i % 10}:00:00.000Z`, `${week[day]}T1${i % 10}:00:00.000Z`));
          if (row !== OPEN_ROW) assignments.push({ shift_id: id, staff_id: row });
        }
      });
    }
    return placeShifts(shifts, assignments, week, dayKey);
  };
  const staffRows = Array.from({ length: 30 }, (_, i) => `p${i}`);
  const oneEach = Object.fromEntries(staffRows.map((id) => [id, [1]]));

  it.each([
    { label: "rows of one card fill the budget", rows: oneEach, budget: 20, max: 24, eager: 19 },
    { label: "the cap holds on a sparse board", rows: {}, budget: 100, max: 24, eager: 24 },
    {
      label: "a long open row leaves every staff row for later",
      rows: { ...oneEach, [OPEN_ROW]: [29, 28, 29] },
      budget: 20,
      max: 24,
      eager: 0,
    },
    {
      label: "a row counts its fullest day, not its total",
      rows: { ...oneEach, p0: [6, 6, 6, 6, 6, 6, 6], p1: [10] },
      budget: 20,
      max: 24,
      eager: 5,
    },
    { label: "an empty board list", rows: {}, budget: 20, max: 24, eager: 0, ids: [] as string[] },
  ])("$label", ({ rows, budget, max, eager, ids }) => {
    expect(eagerRowCount(board(rows), ids ?? staffRows, budget, max)).toBe(eager);
  });
});
