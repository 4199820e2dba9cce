import { describe, expect, it } from "vitest";
import { bulkResultText, checkBillingRate, checkBulkAdjustment, payRateText } from "./rates";

describe("checkBulkAdjustment", () => {
  it.each([
    ["no skill", "", "2.5", "2026-01-05", "Select a skill"],
    ["a zero delta", "sk", "0", "2026-01-05", "Enter a non-zero adjustment (e.g. +2.50 or -1.00)"],
    [
      "text that is no number",
      "sk",
      "abc",
      "2026-01-05",
      "Enter a non-zero adjustment (e.g. +2.50 or -1.00)",
    ],
    ["an empty delta", "sk", "", "2026-01-05", "Enter a non-zero adjustment (e.g. +2.50 or -1.00)"],
    ["no date", "sk", "1", "", "Effective date is required"],
    ["the skill is checked before the amount", "", "0", "", "Select a skill"],
  ])("refuses %s", (_label, skill, delta, date, message) => {
    expect(checkBulkAdjustment(skill, delta, date)).toEqual({ ok: false, message });
  });

  it.each([
    ["a raise", "+2.50", 2.5],
    ["a cut", "-1.5", -1.5],
    ["a typographic minus", "\u22121", -1],
  ])("accepts %s", (_label, delta, value) => {
    expect(checkBulkAdjustment("sk", delta, "2026-01-05")).toEqual({
      ok: true,
      value: { skill_id: "sk", delta: value, effective_date: "2026-01-05" },
    });
  });

  it.each([
    [2.5, 3, "+$2.50 applied to 3 staff members"],
    [-1, 1, "$-1.00 applied to 1 staff member"],
    [-1.5, 2, "$-1.50 applied to 2 staff members"],
    [4, 0, "No staff found with an existing rate for that skill"],
  ])("reports %d for %d people as %s", (delta, updated, text) => {
    expect(bulkResultText(delta, updated)).toBe(text);
  });
});

describe("checkBillingRate", () => {
  it.each([
    ["no service type", "", "", "10", { ok: false, message: "Pick a service type." }],
    ["a negative rate", "t1", "", "-1", { ok: false, message: "Enter a valid hourly rate." }],
    ["no rate", "t1", "", "", { ok: false, message: "Enter a valid hourly rate." }],
    [
      "a rate of 0 for all clients",
      "t1",
      "",
      "0",
      { ok: true, value: { service_type_id: "t1", client_id: null, rate: 0, effective_date: "2026-02-01" } },
    ],
    [
      "a client override",
      "t1",
      "c9",
      "42.75",
      {
        ok: true,
        value: { service_type_id: "t1", client_id: "c9", rate: 42.75, effective_date: "2026-02-01" },
      },
    ],
  ])("%s", (_label, type, client, rate, expected) => {
    expect(checkBillingRate(type, client, rate, "2026-02-01")).toEqual(expected);
  });

  it("shows a pay rate with two decimals per hour", () => {
    expect(payRateText(18)).toBe("$18.00/hr");
  });
});
