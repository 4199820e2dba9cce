import { describe, expect, it } from "vitest";
import { breakMinutesFrom, clockText, endsNextDay, lengthLine } from "./shiftForm";

describe("preview times", () => {
  it.each([
    ["00:00", "12:00 AM"],
    ["00:05", "12:05 AM"],
    ["09:30", "9:30 AM"],
    ["12:00", "12:00 PM"],
    ["13:07", "1:07 PM"],
    ["23:59", "11:59 PM"],
  ])("%s reads %s", (time, text) => {
    expect(clockText(time)).toBe(text);
  });

  it.each([
    ["22:00", "06:00", true],
    ["09:00", "09:00", true],
    ["09:00", "17:00", false],
    ["00:00", "00:15", false],
  ])("%s to %s ends the next day: %s", (start, end, next) => {
    expect(endsNextDay(start, end)).toBe(next);
  });
});

describe("preview length", () => {
  it.each<[string, string, string, number | null, string]>([
    ["overnight whole hours", "22:00", "06:00", null, "8 hours"],
    ["one hour", "09:00", "10:00", null, "1 hour"],
    ["under an hour", "09:00", "09:45", null, "45 min"],
    ["hours and minutes", "09:00", "16:30", null, "7h 30m"],
    ["equal times are a whole day", "09:00", "09:00", null, "24 hours"],
    ["a break is taken off the paid part", "09:00", "17:00", 30, "8 hours (7h 30m paid)"],
    ["a zero break adds nothing", "09:00", "17:00", 0, "8 hours"],
    ["a break longer than the shift leaves nothing paid", "09:00", "09:30", 45, "30 min (0 min paid)"],
  ])("%s", (_label, start, end, brk, expected) => {
    expect(lengthLine(start, end, brk)).toBe(expected);
  });
});

describe("break allowance sent", () => {
  it.each<[string, string, boolean, number | null]>([
    ["minus five sends zero", "-5", true, 0],
    ["12.6 rounds to 13", "12.6", true, 13],
    ["blank sends null", "  ", true, null],
    ["tracking off sends null", "30", false, null],
    ["not a number sends null", "abc", true, null],
  ])("%s", (_label, text, enabled, expected) => {
    expect(breakMinutesFrom(text, enabled)).toBe(expected);
  });
});
