import { describe, expect, it } from "vitest";
import { addDays, calendarDate, isDate, monthOf, weekOf, zonedRange } from "./range";

describe("quick ranges", () => {
  it.each([
    ["a Wednesday", "2026-03-04", { from: "2026-03-02", to: "2026-03-08" }],
    ["a Sunday belongs to the week before", "2026-03-08", { from: "2026-03-02", to: "2026-03-08" }],
    ["a week across the year end", "2026-01-01", { from: "2025-12-29", to: "2026-01-04" }],
  ])("the week of %s runs Monday to Sunday", (_label, today, expected) => {
    expect(weekOf(today)).toEqual(expected);
  });

  it.each([
    ["February of a leap year", "2028-02-10", { from: "2028-02-01", to: "2028-02-29" }],
    ["December", "2026-12-31", { from: "2026-12-01", to: "2026-12-31" }],
  ])("the month of %s", (_label, today, expected) => {
    expect(monthOf(today)).toEqual(expected);
  });

  it("counts days across a daylight change and a month end", () => {
    expect(addDays("2026-03-31", -90)).toBe("2025-12-31");
    expect(addDays("2026-03-04", 28)).toBe("2026-04-01");
  });

  it.each([
    ["a real date", "2026-02-28", true],
    ["a day that does not exist", "2026-02-30", false],
    ["an empty field", "", false],
  ])("checks %s", (_label, text, expected) => {
    expect(isDate(text)).toBe(expected);
  });
});

describe("ranges sent to the service are the organisation's days", () => {
  it.each([
    ["east of UTC", "Europe/Berlin", "2026-02-28T23:00:00.000Z", "2026-03-31T21:59:59.000Z"],
    ["west of UTC", "America/Los_Angeles", "2026-03-01T08:00:00.000Z", "2026-04-01T06:59:59.000Z"],
    ["in UTC", "UTC", "2026-03-01T00:00:00.000Z", "2026-03-31T23:59:59.000Z"],
  ])("%s, across the spring daylight change", (_label, zone, from, to) => {
    expect(zonedRange({ from: "2026-03-01", to: "2026-03-31" }, zone)).toEqual({ from, to });
  });

  it("reads a sent date as that calendar day, not the UTC midnight before it", () => {
    const day = calendarDate("2026-03-01", "America/New_York");
    expect([day.getFullYear(), day.getMonth(), day.getDate()]).toEqual([2026, 2, 1]);
  });

  it("reads an instant sent instead of a date on the organisation's calendar", () => {
    const day = calendarDate("2026-02-28T23:00:00Z", "Europe/Berlin");
    expect([day.getMonth(), day.getDate()]).toEqual([2, 1]);
  });
});
