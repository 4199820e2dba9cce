import { describe, expect, it } from "vitest";
import { initialRepeatRule } from "../editor/recurrence";
import {
  applyDraft,
  isCompleteDraft,
  ruleSummary,
  toShiftDraft,
  type DraftableFields,
  type ShiftDraft,
} from "./drafts";

const draft = (members: Partial<ShiftDraft>): ShiftDraft => toShiftDraft(members);

describe("ruleSummary", () => {
  it.each([
    ["daily", "FREQ=DAILY", "Daily"],
    ["weekly with days in rule order", "FREQ=WEEKLY;BYDAY=MO,WE,FR", "Weekly on Mon, Wed, Fri"],
    ["every other week keeps its own words", "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU", "Every 2 weeks on Tue"],
    ["every third week is not weekly", "FREQ=WEEKLY;INTERVAL=3;BYDAY=SA", "Every 3 weeks on Sat"],
    ["every other day is not daily", "FREQ=DAILY;INTERVAL=2", "Every 2 days"],
    ["every 3 months is not monthly", "FREQ=MONTHLY;INTERVAL=3", "Every 3 months"],
    ["interval 1 reads as the plain frequency", "FREQ=MONTHLY;INTERVAL=1", "Monthly"],
    ["count", "FREQ=WEEKLY;BYDAY=SU;COUNT=6", "Weekly on Sun, 6×"],
    ["until as a date", "FREQ=DAILY;UNTIL=20260331T235959Z", "Daily, until 2026-03-31"],
    ["an unknown day code as written", "FREQ=WEEKLY;BYDAY=MO,1FR", "Weekly on Mon, 1FR"],
    ["another frequency", "FREQ=YEARLY", "Repeats"],
  ])("%s", (_label, rule, text) => {
    expect(ruleSummary(rule)).toBe(text);
  });
});

describe("isCompleteDraft", () => {
  it.each<[string, Partial<ShiftDraft>, boolean]>([
    ["date and times", { date: "2026-03-06", startTime: "08:00", endTime: "12:00" }, true],
    ["rule and times, no date", { rrule: "FREQ=DAILY", startTime: "22:00", endTime: "06:00" }, true],
    [
      "rule with a real first date",
      { rrule: "FREQ=DAILY", date: "2026-03-02", startTime: "09:00", endTime: "17:00" },
      true,
    ],
    ["no end time", { date: "2026-03-06", startTime: "08:00" }, false],
    ["neither date nor rule", { startTime: "08:00", endTime: "12:00" }, false],
    ["12-hour time", { date: "2026-03-06", startTime: "9am", endTime: "17:00" }, false],
    ["hour past the day", { date: "2026-03-06", startTime: "24:00", endTime: "08:00" }, false],
    ["seconds", { date: "2026-03-06", startTime: "08:00:00", endTime: "12:00" }, false],
    ["one-digit hour", { date: "2026-03-06", startTime: "8:00", endTime: "12:00" }, false],
    ["31 April", { date: "2026-04-31", startTime: "08:00", endTime: "12:00" }, false],
    ["29 February outside a leap year", { date: "2027-02-29", startTime: "08:00", endTime: "12:00" }, false],
    ["29 February of a leap year", { date: "2028-02-29", startTime: "08:00", endTime: "12:00" }, true],
    [
      "rule with a date that is no day",
      { rrule: "FREQ=DAILY", date: "2026-13-01", startTime: "08:00", endTime: "12:00" },
      false,
    ],
    ["empty texts count as missing", { date: "", rrule: "", startTime: "08:00", endTime: "12:00" }, false],
  ])("%s", (_label, members, complete) => {
    expect(isCompleteDraft(draft(members))).toBe(complete);
  });
});

describe("applyDraft", () => {
  const form: DraftableFields = {
    locationId: "loc-old",
    serviceTypeId: "svc-old",
    start: "09:00",
    end: "17:00",
    notes: "old notes",
    date: "2026-03-02",
    rule: initialRepeatRule("2026-03-02"),
  };

  it.each<[string, Partial<ShiftDraft>, Partial<DraftableFields>]>([
    ["only a start changes the start alone", { startTime: "07:30" }, { start: "07:30" }],
    [
      "ids, times, notes and date replace their fields",
      {
        locationId: "loc-1",
        serviceTypeId: "svc-1",
        startTime: "22:00",
        endTime: "06:00",
        notes: "Keys at desk",
        date: "2026-03-09",
      },
      {
        locationId: "loc-1",
        serviceTypeId: "svc-1",
        start: "22:00",
        end: "06:00",
        notes: "Keys at desk",
        date: "2026-03-09",
      },
    ],
    ["empty texts leave their fields", { locationId: "", notes: "", date: "" }, {}],
    ["a time the form cannot hold is not copied", { startTime: "9am", endTime: "25:00" }, {}],
    ["a date that is no day is not copied", { date: "2026-02-30" }, {}],
    ["staff are never used", { staffId: "st-1", staffName: "Ana" }, {}],
  ])("%s", (_label, members, changes) => {
    expect(applyDraft(draft(members), form)).toEqual({ ...form, ...changes });
  });

  it("reads a rule into the repeat settings and keeps the date as the series' first day", () => {
    const next = applyDraft(draft({ rrule: "FREQ=WEEKLY;BYDAY=MO,WE;COUNT=8", date: "2026-03-09" }), form);
    expect(next.rule).toMatchObject({
      freq: "weekly",
      weekDays: ["MO", "WE"],
      endType: "after",
      endCount: 8,
    });
    expect(next.date).toBe("2026-03-09");
  });
});
