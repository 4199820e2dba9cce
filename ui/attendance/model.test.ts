import { describe, expect, it } from "vitest";
import {
  boardEmptyText,
  correctionDiff,
  correctionLines,
  elapsedLabel,
  filterFlags,
  filterPresence,
  flagPlaceLine,
  flagShiftText,
  groupHistory,
  initials,
  instantNear,
  lateByStaff,
  minutesLate,
  presenceCounts,
  presenceTime,
  reasonLabel,
  INITIAL_BOARD_FILTER,
} from "./model";
import type { HistoryEvent, LateRow, NoShowFlag, PresenceRow } from "./types";

const NOW = new Date("2026-12-15T12:00:00Z");
const ago = (ms: number) => new Date(NOW.getTime() - ms).toISOString();
const MIN = 60_000;

function row(id: string, patch: Partial<PresenceRow> = {}): PresenceRow {
  return {
    staff_id: id,
    full_name: id,
    employment_type: null,
    is_clocked_in: false,
    on_break: false,
    clocked_in_at: null,
    location_name: null,
    client_id: null,
    client_name: null,
    shift_id: null,
    device_id: null,
    ...patch,
  };
}

describe("elapsed and presence time", () => {
  it.each([
    ["59 seconds", 59_000, "0m"],
    ["45 minutes", 45 * MIN, "45m"],
    ["2h 5m", 125 * MIN + 30_000, "2h 5m"],
    ["2h 59m 59s rounds towards zero", (3 * 60 - 1) * MIN + 59_000, "2h 59m"],
    ["exactly 3 hours drops the minutes", 180 * MIN, "3h"],
    ["a clock-in a little in the future reads 0m", -30_000, "0m"],
  ])("%s", (_label, since, expected) => {
    expect(elapsedLabel(ago(since), NOW)).toBe(expected);
  });

  it.each([
    ["clocked in", row("a", { is_clocked_in: true, clocked_in_at: ago(45 * MIN) }), "45m"],
    [
      "clocked out three hours after clocking in",
      row("a", { clocked_in_at: ago(3 * 60 * MIN) }),
      "about 3 hours ago",
    ],
    ["never clocked in", row("a"), "—"],
  ])("%s", (_label, presence, expected) => {
    expect(presenceTime(presence, NOW)).toBe(expected);
  });
});

describe("initials", () => {
  it.each([
    ["Ann Lee", "AL"],
    ["mary jane watson", "MJ"],
    ["  Bo  ", "B"],
    ["Émile Zola", "ÉZ"],
  ])("%s → %s", (name, expected) => expect(initials(name)).toBe(expected));
});

describe("board filters and counters", () => {
  const rows = [
    row("Ann Lee", { is_clocked_in: true, location_name: "Depot" }),
    row("Bo Park", { location_name: "Depot" }),
    row("Cy Diaz", { is_clocked_in: true, location_name: "Harbour" }),
  ];
  it.each([
    ["everyone", {}, ["Ann Lee", "Bo Park", "Cy Diaz"]],
    ["on site", { status: "in" as const }, ["Ann Lee", "Cy Diaz"]],
    ["not in", { status: "out" as const }, ["Bo Park"]],
    ["a location by name", { locationName: "Depot" }, ["Ann Lee", "Bo Park"]],
    ["trimmed, any case search", { search: "  PARK " }, ["Bo Park"]],
    ["all three at once", { status: "in" as const, locationName: "Depot", search: "ann" }, ["Ann Lee"]],
  ])("%s", (_label, patch, expected) => {
    expect(filterPresence(rows, { ...INITIAL_BOARD_FILTER, ...patch }).map((r) => r.full_name)).toEqual(
      expected,
    );
  });

  it("counts over all rows", () => {
    expect(presenceCounts(rows)).toEqual({ onSite: 2, notIn: 1, total: 3 });
  });

  it.each([
    ["no narrowing", INITIAL_BOARD_FILTER, "No active staff found."],
    ["the status switch alone", { ...INITIAL_BOARD_FILTER, status: "in" as const }, "No active staff found."],
    ["a search", { ...INITIAL_BOARD_FILTER, search: "x" }, "No staff match your filters."],
    ["a blank search", { ...INITIAL_BOARD_FILTER, search: "  " }, "No active staff found."],
    ["a location", { ...INITIAL_BOARD_FILTER, locationName: "Depot" }, "No staff match your filters."],
  ])("empty text with %s", (_label, filter, expected) => {
    expect(boardEmptyText(filter)).toBe(expected);
  });
});

describe("lateness", () => {
  const late = (patch: Partial<LateRow>): LateRow => ({
    shift_id: "s",
    staff_id: "a",
    staff_name: "A",
    minutes_late: 12,
    location_name: null,
    client_name: null,
    ...patch,
  });
  it.each([
    ["from the start, rounded down", late({ start_at: ago(12 * MIN + 59_000) }), 12],
    ["the service's figure without a start", late({}), 12],
    ["the service's figure when the start is unreadable", late({ start_at: "soon" }), 12],
  ])("%s", (_label, r, expected) => expect(minutesLate(r, NOW)).toBe(expected));

  it("keeps the later of two late shifts per person", () => {
    const byStaff = lateByStaff([
      late({ shift_id: "s1", minutes_late: 5 }),
      late({ shift_id: "s2", minutes_late: 40 }),
    ]);
    expect(byStaff.get("a")?.shift_id).toBe("s2");
  });
});

describe("missed shifts", () => {
  const flag = (patch: Partial<NoShowFlag> = {}): NoShowFlag => ({
    id: "f",
    staff_id: "a",
    staff_name: "Ann Lee",
    start_at: "2026-12-14T14:00:00Z",
    end_at: "2026-12-14T22:00:00Z",
    timezone: "America/New_York",
    client_name: null,
    location_name: null,
    service_type_name: null,
    flagged_at: "2026-12-14T22:15:00Z",
    source: "auto",
    staff_responded_at: null,
    staff_reason_code: null,
    staff_reason: null,
    resolution: "pending",
    resolved_by_name: null,
    resolution_note: null,
    ...patch,
  });

  it.each([
    ["in the shift's zone, whatever the computer's", flag(), "Mon, Dec 14, 9:00 AM – 5:00 PM EST"],
    [
      "a night shift crossing midnight in London",
      flag({ start_at: "2026-07-03T21:00:00Z", end_at: "2026-07-04T05:30:00Z", timezone: "Europe/London" }),
      "Fri, Jul 3, 10:00 PM – 6:30 AM GMT+1",
    ],
  ])("shift text %s", (_label, f, expected) => {
    expect(flagShiftText(f, "en-US")).toBe(expected);
  });

  it.each([
    [
      "all three",
      flag({ client_name: "Mrs Hale", location_name: "Depot", service_type_name: "Care" }),
      "Mrs Hale · Depot · Care",
    ],
    ["only a location", flag({ location_name: "Depot" }), "Depot"],
    ["none", flag(), "—"],
  ])("place line with %s", (_label, f, expected) => expect(flagPlaceLine(f)).toBe(expected));

  it.each([
    ["forgot_to_clock_in", "Was there — forgot to clock in"],
    ["not_scheduled", "Didn't know about the shift"],
    ["car_broke", "car_broke"],
    ["toString", "toString"],
    [null, ""],
  ])("reason %s", (code, expected) => expect(reasonLabel(code)).toBe(expected));

  it("searches person, site and client", () => {
    const flags = [
      flag({ id: "1", staff_name: "Ann Lee" }),
      flag({ id: "2", staff_name: "Bo", location_name: "Harbour Depot" }),
      flag({ id: "3", staff_name: "Cy", client_name: "Mrs Hale" }),
    ];
    expect(filterFlags(flags, " depot").map((f) => f.id)).toEqual(["2"]);
    expect(filterFlags(flags, "HALE").map((f) => f.id)).toEqual(["3"]);
    expect(filterFlags(flags, "").map((f) => f.id)).toEqual(["1", "2", "3"]);
  });
});

describe("clock history", () => {
  const event = (id: string, patch: Partial<HistoryEvent>): HistoryEvent => ({
    id,
    staff_id: "a",
    staff_name: "A",
    event_type: "clock_in",
    occurred_at: "2026-12-14T14:00:00Z",
    is_adjusted: false,
    original_occurred_at: null,
    adjusted_by_name: null,
    shift_id: "s1",
    ...patch,
  });

  it.each([
    [
      "a moved punch in the shift's zone",
      event("1", { is_adjusted: true, original_occurred_at: "2026-12-14T14:12:00Z" }),
      "America/New_York",
      "09:12 → 09:00",
    ],
    ["an untouched punch", event("1", {}), "America/New_York", null],
    ["an adjusted punch without its first time", event("1", { is_adjusted: true }), "UTC", null],
  ])("diff of %s", (_label, e, zone, expected) => expect(correctionDiff(e, zone)).toBe(expected));

  it("lists each move of a punch from its trail, skipping entries that moved nothing", () => {
    const moved = event("1", {
      is_adjusted: true,
      occurred_at: "2026-12-14T14:00:00Z",
      original_occurred_at: "2026-12-14T14:12:00Z",
      corrections: [
        {
          action: "clock_admin_in",
          before: null,
          after: "2026-12-14T14:12:00Z",
          by_name: "Mia",
          at: "2026-12-14T14:12:00Z",
        },
        {
          action: "clock_event_adjusted",
          before: "2026-12-14T14:12:00Z",
          after: "2026-12-14T14:05:00Z",
          by_name: "Mia",
          at: "2026-12-14T15:00:00Z",
        },
        {
          action: "clock_event_adjusted",
          before: "2026-12-14T14:05:00Z",
          after: "2026-12-14T14:00:00Z",
          by_name: null,
          at: "2026-12-14T16:00:00Z",
        },
      ],
    });
    expect(correctionLines(moved, "America/New_York")).toEqual([
      { diff: "09:12 → 09:05", by: "Mia", at: "2026-12-14T15:00:00Z" },
      { diff: "09:05 → 09:00", by: null, at: "2026-12-14T16:00:00Z" },
    ]);
    expect(correctionLines(event("2", {}), "UTC")).toEqual([]);
  });

  it("groups by shift, newest shift first, punches in time order, each in its own zone", () => {
    const groups = groupHistory(
      [
        event("out", {
          event_type: "clock_out",
          occurred_at: "2026-12-14T22:00:00Z",
          timezone: "America/New_York",
          shift_start_at: "2026-12-14T14:00:00Z",
        }),
        event("in", { timezone: "America/New_York", shift_start_at: "2026-12-14T14:00:00Z" }),
        event("later", {
          shift_id: "s2",
          occurred_at: "2026-12-15T09:00:00Z",
          shift_start_at: "2026-12-15T09:00:00Z",
        }),
        event("loose", { shift_id: null, occurred_at: "2026-12-13T09:00:00Z" }),
      ],
      "Europe/London",
    );
    expect(groups.map((g) => [g.shiftId, g.zone, g.events.map((e) => e.id)])).toEqual([
      ["s2", "Europe/London", ["later"]],
      ["s1", "America/New_York", ["in", "out"]],
      [null, "Europe/London", ["loose"]],
    ]);
  });

  it.each([
    ["the same day", "2026-12-14T14:05:00Z", "09:30", "America/New_York", "2026-12-14T14:30:00.000Z"],
    [
      "after midnight on a night shift",
      "2026-12-14T03:00:00Z",
      "23:50",
      "Europe/London",
      "2026-12-13T23:50:00.000Z",
    ],
    ["the next morning", "2026-12-14T23:30:00Z", "00:15", "UTC", "2026-12-15T00:15:00.000Z"],
    ["not a time", "2026-12-14T14:05:00Z", "9.30", "UTC", null],
    ["an hour past 23", "2026-12-14T14:05:00Z", "24:00", "UTC", null],
  ])("a typed time near the punch: %s", (_label, anchor, time, zone, expected) => {
    expect(instantNear(anchor, time, zone)).toBe(expected);
  });
});
