import { describe, expect, it } from "vitest";
import { checkWorkHours, GRACE_MAX_MINUTES, LATE_MAX_MINUTES, parseRadius, wholeMinutes } from "./policies";

describe("wholeMinutes", () => {
  it.each([
    ["-5 in a cutoff stores 0", "-5", Infinity, 0],
    ["letters read 0", "soon", Infinity, 0],
    ["an empty field reads 0", "", Infinity, 0],
    ["a fraction drops its part", "90.7", Infinity, 90],
    ["2000 of grace stores 1440", "2000", GRACE_MAX_MINUTES, 1440],
    ["300 late stores 240", "300", LATE_MAX_MINUTES, 240],
    ["a value in range stays", "120", GRACE_MAX_MINUTES, 120],
  ])("%s", (_label, text, max, expected) => {
    expect(wholeMinutes(text, max)).toBe(expected);
  });
});

describe("checkWorkHours", () => {
  it.each([
    ["a weekly limit of 0", "0", "1.5", "Weekly hours must be a positive number"],
    ["an empty weekly limit", "", "1.5", "Weekly hours must be a positive number"],
    ["a multiplier of 0.9", "40", "0.9", "Overtime multiplier must be ≥ 1.0"],
    ["a multiplier that is no number", "40", "x", "Overtime multiplier must be ≥ 1.0"],
  ])("refuses %s", (_label, weekly, multiplier, message) => {
    expect(checkWorkHours(weekly, multiplier, false)).toEqual({ ok: false, message });
  });

  it("accepts half hours and a multiplier of exactly 1", () => {
    expect(checkWorkHours("37.5", "1", true)).toEqual({
      ok: true,
      value: { weekly_hours_limit: 37.5, overtime_multiplier: 1, breaks_enabled: true },
    });
  });
});

describe("parseRadius", () => {
  it.each([
    ["letters", "far", { ok: false, message: "Radius must be a number" }],
    ["nothing", "", { ok: false, message: "Radius must be a number" }],
    ["120.6 rounds to 121", "120.6", { ok: true, value: 121 }],
    ["out of range is the service's to refuse", "10", { ok: true, value: 10 }],
  ])("%s", (_label, text, expected) => {
    expect(parseRadius(text)).toEqual(expected);
  });
});
