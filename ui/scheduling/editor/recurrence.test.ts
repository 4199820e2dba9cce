import { describe, expect, it } from "vitest";
import {
  fromRRule,
  initialRepeatRule,
  recurrenceSummary,
  toggleWeekDay,
  toRRule,
  weekdayCodeOf,
  type RepeatRule,
} from "./recurrence";

const base: RepeatRule = { freq: "none", weekDays: [], endType: "never", endDate: "", endCount: 10 };
const rule = (patch: Partial<RepeatRule>): RepeatRule => ({ ...base, ...patch });

describe("rule text from the repeat rule", () => {
  it.each<[string, Partial<RepeatRule>, string]>([
    ["daily, never ending", { freq: "daily" }, "FREQ=DAILY"],
    ["monthly after 3", { freq: "monthly", endType: "after", endCount: 3 }, "FREQ=MONTHLY;COUNT=3"],
    [
      "weekly keeps the order the days were ticked",
      { freq: "weekly", weekDays: ["WE", "MO"], endType: "after", endCount: 5 },
      "FREQ=WEEKLY;BYDAY=WE,MO;COUNT=5",
    ],
    [
      "every 2 weeks until a date",
      { freq: "biweekly", weekDays: ["TU"], endType: "on_date", endDate: "2025-12-31" },
      "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU;UNTIL=20251231T235959Z",
    ],
    ["on date without a date adds nothing", { freq: "daily", endType: "on_date", endDate: "" }, "FREQ=DAILY"],
    ["weekly with no day ticked has no empty BYDAY", { freq: "weekly", weekDays: [] }, "FREQ=WEEKLY"],
    ["daily ignores ticked days", { freq: "daily", weekDays: ["MO"] }, "FREQ=DAILY"],
  ])("%s", (_label, patch, expected) => {
    expect(toRRule(rule(patch))).toBe(expected);
  });

  it("builds the documented weekly rule from a Wednesday default date and a ticked Monday", () => {
    const start = initialRepeatRule("2025-06-04");
    expect(start.weekDays).toEqual(["WE"]);
    const weekly = { ...start, freq: "weekly" as const, weekDays: toggleWeekDay(start.weekDays, "MO") };
    expect(toRRule({ ...weekly, endType: "after", endCount: 5 })).toBe("FREQ=WEEKLY;BYDAY=WE,MO;COUNT=5");
    expect(toggleWeekDay(weekly.weekDays, "WE")).toEqual(["MO"]);
  });
});

describe("repeat rule from rule text", () => {
  const current = rule({ freq: "none", weekDays: ["FR"] });
  it.each<[string, string, Partial<RepeatRule>]>([
    [
      "every 2 weeks drops invalid day codes",
      "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,XX",
      { freq: "biweekly", weekDays: ["MO"] },
    ],
    [
      "weekly with interval 1",
      "FREQ=WEEKLY;INTERVAL=1;BYDAY=TU,TH",
      { freq: "weekly", weekDays: ["TU", "TH"] },
    ],
    ["daily keeps the current days", "FREQ=DAILY", { freq: "daily", weekDays: ["FR"] }],
    ["unknown freq leaves the freq unchanged", "FREQ=YEARLY", { freq: "none" }],
    [
      "until becomes an end date",
      "FREQ=MONTHLY;UNTIL=20251231T235959Z",
      { freq: "monthly", endType: "on_date", endDate: "2025-12-31" },
    ],
    ["count becomes an end count", "FREQ=DAILY;COUNT=7", { endType: "after", endCount: 7 }],
    ["a count that is not a number gives 10", "FREQ=DAILY;COUNT=abc", { endType: "after", endCount: 10 }],
    [
      "until wins over count",
      "FREQ=DAILY;COUNT=3;UNTIL=20260102",
      { endType: "on_date", endDate: "2026-01-02", endCount: 10 },
    ],
  ])("%s", (_label, text, expected) => {
    expect(fromRRule(text, current)).toMatchObject(expected);
  });

  it("round-trips every rule the dialog can build", () => {
    const rules: RepeatRule[] = [
      rule({ freq: "daily", endType: "after", endCount: 4 }),
      rule({ freq: "weekly", weekDays: ["SU", "SA"], endType: "on_date", endDate: "2027-03-09" }),
      rule({ freq: "biweekly", weekDays: ["TH"] }),
      rule({ freq: "monthly", endType: "after", endCount: 1 }),
    ];
    for (const r of rules) {
      const back = fromRRule(toRRule(r), base);
      expect(toRRule(back)).toBe(toRRule(r));
    }
  });
});

describe("recurrence summary", () => {
  it.each<[string, Partial<RepeatRule>, string]>([
    ["daily", { freq: "daily" }, "Every day"],
    ["monthly", { freq: "monthly" }, "Every month"],
    [
      "weekly lists days Monday first",
      { freq: "weekly", weekDays: ["FR", "MO", "WE"] },
      "Every week on Mon, Wed, Fri",
    ],
    ["every 2 weeks without days", { freq: "biweekly", weekDays: [] }, "Every 2 weeks"],
    [
      "until a date",
      { freq: "daily", endType: "on_date", endDate: "2025-12-31" },
      "Every day · until 31 Dec 2025",
    ],
    [
      "until with an unparsable date adds nothing",
      { freq: "daily", endType: "on_date", endDate: "x" },
      "Every day",
    ],
    [
      "one occurrence",
      { freq: "weekly", weekDays: ["SU"], endType: "after", endCount: 1 },
      "Every week on Sun · 1 occurrence",
    ],
    [
      "several occurrences",
      { freq: "monthly", endType: "after", endCount: 12 },
      "Every month · 12 occurrences",
    ],
    ["not repeating", { freq: "none" }, ""],
  ])("%s", (_label, patch, expected) => {
    expect(recurrenceSummary(rule(patch))).toBe(expected);
  });
});

describe("weekday of a date", () => {
  it.each([
    ["2025-06-02", "MO"],
    ["2025-06-08", "SU"],
    ["2024-02-29", "TH"],
  ])("%s is %s", (date, code) => {
    expect(weekdayCodeOf(date)).toBe(code);
  });
});
