import { describe, expect, it } from "vitest";
import { conflictLink, conflictReasonText, weekFromQuery } from "./conflicts";
import { joinNames, weekLabel, weekRange } from "./profileWeek";

describe("clash links", () => {
  it("opens the profile on the local date of the shift's start, with its panel", () => {
    const start = new Date(2030, 2, 5, 23, 30);
    expect(conflictLink("a b", { shift_id: "s/1", start_at: start.toISOString() })).toBe(
      "/staff/a%20b?week=2030-03-05&shift=s%2F1",
    );
  });

  it.each<[string, string | null, Date | null]>([
    ["a real date", "2030-03-05", new Date(2030, 2, 5)],
    ["no week", null, null],
    ["not a date", "next week", null],
    ["a day that does not exist", "2030-02-30", null],
    ["a time after the date", "2030-03-05T10:00", null],
  ])("week from the address: %s", (_label, value, expected) => {
    expect(weekFromQuery(value)).toEqual(expected);
  });

  it.each([
    ["outside_availability", "Outside availability"],
    ["time_off", "On approved time off"],
    ["something_new", "something_new"],
  ])("reason %s", (reason, text) => {
    expect(conflictReasonText(reason)).toBe(text);
  });
});

describe("profile week", () => {
  it("spans seven local days from any weekday", () => {
    const start = new Date(2025, 11, 30); // a Tuesday, across the new year
    expect(weekLabel(start)).toBe("Dec 30 – Jan 5, 2026");
    const { from, to } = weekRange(start);
    expect(new Date(to).getTime() - new Date(from).getTime()).toBe(7 * 86_400_000);
    expect(from).toBe(start.toISOString());
  });

  it.each([
    [["Ada Home", "Care"], "Ada Home · Care"],
    [[null, "Care"], "Care"],
    [[undefined, ""], null],
  ])("subtitle of %j", (names, expected) => {
    expect(joinNames(...names)).toBe(expected);
  });
});
