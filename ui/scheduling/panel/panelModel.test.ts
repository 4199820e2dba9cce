import { describe, expect, it } from "vitest";
import type { Recommendation, ShiftClockEvent, ShiftStatus } from "../types";
import {
  breakOverruns,
  canMarkNoShow,
  candidateBadges,
  candidateTone,
  clockStates,
  eventKindText,
  pickupHint,
  searchCandidates,
  suggestions,
} from "./panelModel";

function punch(staff: string, kind: string, at: string): ShiftClockEvent {
  return {
    id: `${staff}-${kind}-${at}`,
    staff_id: staff,
    staff_name: staff.toUpperCase(),
    event_type: kind,
    occurred_at: `2026-12-15T${at}:00Z`,
    is_adjusted: false,
    original_occurred_at: null,
    adjusted_by_name: null,
  };
}

function rec(name: string, patch: Partial<Recommendation> = {}): Recommendation {
  return {
    staff_id: name.toLowerCase(),
    full_name: name,
    score: 100,
    has_conflict: false,
    has_pay_rate: true,
    required_skill_count: 0,
    matching_skill_count: 0,
    missing_skills: [],
    availability_status: "available",
    would_exceed_weekly_limit: false,
    approaching_overtime: false,
    hours_this_week: 0,
    ...patch,
  };
}

describe("clock state", () => {
  it.each([
    ["clocked in", ["clock_in"], "in"],
    [
      "back from a break is in, so the panel offers Clock out",
      ["clock_in", "break_start", "break_end"],
      "in",
    ],
    ["on a break is out", ["clock_in", "break_start"], "out"],
    ["clocked out", ["clock_in", "clock_out"], "out"],
    ["any other kind ends the day", ["clock_in", "auto_clock_out"], "out"],
  ])("%s", (_label, kinds, state) => {
    const events = kinds.map((k, i) => punch("ann", k, `0${i}:00`));
    expect(clockStates(events).get("ann")).toBe(state);
  });

  it("follows the service's order, not the times, and leaves out people without punches", () => {
    const states = clockStates([punch("ann", "clock_out", "17:00"), punch("ann", "clock_in", "09:00")]);
    expect(states.get("ann")).toBe("in");
    expect(states.has("bo")).toBe(false);
  });
});

describe("break totals", () => {
  it.each([
    [
      "two breaks add up past the allowance",
      [
        punch("ann", "break_start", "10:00"),
        punch("ann", "break_end", "10:20"),
        punch("ann", "break_start", "12:00"),
        punch("ann", "break_end", "12:25"),
      ],
      30,
      [{ staffId: "ann", name: "ANN", minutes: 45 }],
    ],
    [
      "exactly the allowance is fine",
      [punch("ann", "break_start", "10:00"), punch("ann", "break_end", "10:30")],
      30,
      [],
    ],
    ["a break without an end is not counted", [punch("ann", "break_start", "10:00")], 0, []],
    [
      "punches listed out of order are sorted by time",
      [punch("ann", "break_end", "11:00"), punch("ann", "break_start", "10:00")],
      30,
      [{ staffId: "ann", name: "ANN", minutes: 60 }],
    ],
    [
      "each person keeps their own open break",
      [
        punch("ann", "break_start", "10:00"),
        punch("bo", "break_start", "10:10"),
        punch("bo", "break_end", "10:20"),
        punch("ann", "break_end", "10:50"),
      ],
      30,
      [{ staffId: "ann", name: "ANN", minutes: 50 }],
    ],
    [
      "no allowance set lists nobody",
      [punch("ann", "break_start", "10:00"), punch("ann", "break_end", "12:00")],
      null,
      [],
    ],
  ])("%s", (_label, events, allowance, expected) => {
    expect(breakOverruns(events, allowance)).toEqual(expected);
  });
});

describe("missed-shift mark", () => {
  const now = new Date("2026-12-15T12:00:00Z");
  it.each<[string, "in" | undefined, string, ShiftStatus, boolean]>([
    ["no punches on a started shift", undefined, "2026-12-15T09:00:00Z", "published", true],
    ["someone who clocked in", "in", "2026-12-15T09:00:00Z", "in_progress", false],
    ["a shift not started yet", undefined, "2026-12-15T13:00:00Z", "published", false],
    ["a cancelled shift", undefined, "2026-12-15T09:00:00Z", "cancelled", false],
  ])("%s", (_label, state, start, status, offered) => {
    expect(canMarkNoShow(state, { start_at: start, status }, now)).toBe(offered);
  });
});

describe("suggestions", () => {
  it("keeps qualifying candidates in the service's order, five at most", () => {
    const list = [
      rec("Neg", { score: -5 }),
      rec("Clash", { has_conflict: true }),
      rec("NoRate", { has_pay_rate: false }),
      ...["A", "B", "C", "D", "E", "F"].map((n) => rec(n)),
    ];
    const picks = suggestions(list);
    expect(picks.shown.map((r) => r.full_name)).toEqual(["A", "B", "C", "D", "E"]);
    expect(picks.more).toBe(true);
    expect(searchCandidates(list, " neg").map((r) => r.full_name)).toEqual(["Neg"]);
  });

  it.each([
    ["nobody listed", [], "No available staff"],
    [
      "nobody qualifies",
      [rec("Neg", { score: -1 })],
      "No staff meet all criteria — use search to find anyone",
    ],
    ["a score of 0 qualifies", [rec("Zero", { score: 0 })], null],
  ])("%s", (_label, list, empty) => expect(suggestions(list).empty).toBe(empty));

  it.each([
    ["a conflict is red whatever the score", { has_conflict: true, score: 200 }, "red"],
    ["120 is green", { score: 120 }, "green"],
    ["90 is blue", { score: 90 }, "blue"],
    ["89 is grey", { score: 89 }, "grey"],
  ])("%s", (_label, patch, tone) => expect(candidateTone(rec("X", patch))).toBe(tone));

  it.each([
    ["available with no skills required", {}, ["✓ Avail"]],
    ["unknown availability", { availability_status: "none" }, ["? Avail"]],
    [
      "some skills missing, no pay rate, near overtime",
      {
        availability_status: "unavailable",
        required_skill_count: 3,
        matching_skill_count: 1,
        missing_skills: ["Hoist", "Meds"],
        has_pay_rate: false,
        approaching_overtime: true,
        hours_this_week: 36.25,
      },
      ["✗ Unavail", "1/3 skills", "No pay rate", "Near OT"],
    ],
    [
      "no skill matches, over the limit, clashing",
      {
        required_skill_count: 1,
        missing_skills: ["Hoist"],
        would_exceed_weekly_limit: true,
        has_conflict: true,
      },
      ["✓ Avail", "✗ Skills", "OT risk", "Conflict"],
    ],
  ])("badges: %s", (_label, patch, labels) => {
    expect(candidateBadges(rec("X", patch)).map((b) => b.label)).toEqual(labels);
  });

  it("explains missing skills and weekly hours in the badges' tooltips", () => {
    const badges = candidateBadges(
      rec("X", {
        required_skill_count: 2,
        matching_skill_count: 1,
        missing_skills: ["Hoist"],
        approaching_overtime: true,
        hours_this_week: 36.25,
      }),
    );
    expect(badges.find((b) => b.label === "1/2 skills")?.title).toBe("Missing: Hoist");
    expect(badges.find((b) => b.label === "Near OT")?.title).toBe("36.3h already this week");
  });
});

describe("panel texts", () => {
  it.each([
    ["somebody assigned", 1, false, "published", "Staff assigned — not claimable."],
    [
      "a draft open for pickup",
      0,
      true,
      "draft",
      "Eligible staff can claim this shift from the mobile app once it's published.",
    ],
    [
      "a published shift open for pickup",
      0,
      true,
      "published",
      "Eligible staff can claim this shift from the mobile app.",
    ],
    ["closed", 0, false, "published", "Turn on to let staff claim this shift."],
  ])("pickup: %s", (_label, count, open, status, text) => expect(pickupHint(count, open, status)).toBe(text));

  it.each([
    ["clock_in", "Clock in"],
    ["break_start", "Break start"],
    ["auto_clock_out", "Auto clock_out"],
  ])("%s reads %s", (kind, text) => expect(eventKindText(kind)).toBe(text));
});
