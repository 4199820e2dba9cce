import { describe, expect, it } from "vitest";
import { clockActions, lateMinutesNow, refusalText, shiftHours, shiftToClockInto } from "./model";
import type { StaffShift } from "./types";

const NOW = new Date("2026-12-15T12:00:00Z");
const at = (minutes: number) => new Date(NOW.getTime() + minutes * 60_000).toISOString();

function shift(id: string, start: number, end: number, patch: Partial<StaffShift> = {}): StaffShift {
  return {
    id,
    start_at: at(start),
    end_at: at(end),
    timezone: "UTC",
    location_name: null,
    client_name: null,
    status: "published",
    ...patch,
  };
}

describe("staff clock", () => {
  it.each([
    ["not clocked in", { clocked_in: false, on_break: false, breaks_enabled: true }, ["Clock in"]],
    [
      "clocked in with breaks",
      { clocked_in: true, on_break: false, breaks_enabled: true },
      ["Start break", "Clock out"],
    ],
    [
      "clocked in without break tracking",
      { clocked_in: true, on_break: false, breaks_enabled: false },
      ["Clock out"],
    ],
    ["on a break", { clocked_in: true, on_break: true, breaks_enabled: true }, ["End break"]],
  ])("actions when %s", (_label, state, expected) => {
    expect(clockActions(state).map((a) => a.label)).toEqual(expected);
  });

  it.each([
    ["the shift running now over a later one", [shift("later", 60, 120), shift("now", -30, 30)], "now"],
    ["the next one when none runs", [shift("next", 20, 80), shift("after", 200, 260)], "next"],
    ["none once every shift has ended", [shift("done", -120, -60)], null],
    ["not a cancelled shift", [shift("off", -10, 50, { status: "cancelled" }), shift("b", 90, 100)], "b"],
  ])("clocks into %s", (_label, shifts, expected) => {
    expect(shiftToClockInto(shifts, NOW)?.id ?? null).toBe(expected);
  });

  it.each([
    ["ticks from the start, rounded down", [shift("a", -12.99, 60, { is_late: true })], 12],
    ["nothing when the service says on time", [shift("a", -30, 60, { is_late: false })], null],
  ])("lateness %s", (_label, shifts, expected) => {
    expect(lateMinutesNow(shifts, NOW)?.minutes ?? null).toBe(expected);
  });

  it.each([
    ["a refusal without distances", "Clocking is switched off", null, null, "Clocking is switched off"],
    [
      "a fence refusal that does not name them",
      "You are outside the site",
      412.4,
      150,
      "You are outside the site You are 412 m from the site; you need to be within 150 m.",
    ],
    [
      "a fence refusal that already names them",
      "You are 412 m away; get within 150 m",
      412.4,
      150,
      "You are 412 m away; get within 150 m",
    ],
  ])("%s", (_label, message, distance, radius, expected) => {
    expect(refusalText(message, distance, radius)).toBe(expected);
  });

  it("writes a shift's hours in its own zone", () => {
    expect(
      shiftHours(
        { start_at: "2026-12-15T14:00:00Z", end_at: "2026-12-15T22:30:00Z", timezone: "America/New_York" },
        "en-US",
      ),
    ).toBe("9:00 AM – 5:30 PM EST");
  });
});
