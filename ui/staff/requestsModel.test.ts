import { describe, expect, it } from "vitest";
import {
  canWithdrawClaim,
  canWithdrawSwap,
  canWithdrawTimeOff,
  claimedShiftIds,
  isOfferToAnswer,
  swapStatusText,
  timeOffProblem,
} from "./requestsModel";

const TODAY = "2026-12-15";

describe("checking a time-off request before sending", () => {
  it.each([
    ["today, one day", "2026-12-15", "2026-12-15", "", null],
    [
      "the last day before the first",
      "2026-12-20",
      "2026-12-18",
      "",
      "The last day cannot be before the first.",
    ],
    ["yesterday", "2026-12-14", "2026-12-16", "", "Time off cannot start in the past."],
    ["a date that does not exist", "2027-02-30", "2027-03-01", "", "Choose the first day off."],
    ["no last day", "2026-12-20", "", "", "Choose the last day off."],
    ["exactly 92 days", "2027-01-01", "2027-04-02", "", null],
    ["93 days", "2027-01-01", "2027-04-03", "", "One request covers at most 92 days."],
    ["365 days ahead", "2027-12-15", "2027-12-15", "", null],
    ["366 days ahead", "2027-12-16", "2027-12-16", "", "Time off can be asked at most a year ahead."],
    [
      "a reason over 1,000 characters",
      "2026-12-20",
      "2026-12-20",
      "x".repeat(1001),
      "Keep the reason under 1000 characters.",
    ],
  ])("%s", (_label, start, end, reason, problem) => {
    expect(timeOffProblem(start, end, reason, TODAY)).toBe(problem);
  });
});

describe("what I can still withdraw or answer", () => {
  it.each([
    ["pending", "2026-12-15", true],
    ["approved, starting tomorrow", "2026-12-16", true],
    ["approved, starting today", "2026-12-15", false],
    ["declined", "2026-12-20", false],
  ])("time off %s", (label, start, allowed) => {
    expect(canWithdrawTimeOff({ status: label.split(",")[0], start_date: start }, TODAY)).toBe(allowed);
  });

  it.each([
    ["my offer awaiting the colleague", { mine: true, status: "pending" }, true, false],
    ["my offer a colleague took", { mine: true, status: "accepted_by_staff" }, true, false],
    ["my offer once decided", { mine: true, status: "approved" }, false, false],
    ["an offer to me", { mine: false, status: "pending" }, false, true],
    ["an offer I accepted", { mine: false, status: "accepted_by_staff" }, false, false],
  ])("%s", (_label, swap, withdraw, answer) => {
    expect(canWithdrawSwap(swap)).toBe(withdraw);
    expect(isOfferToAnswer(swap)).toBe(answer);
  });

  it("a pending claim can be withdrawn and hides its shift from the open list", () => {
    expect(canWithdrawClaim({ status: "pending" })).toBe(true);
    expect(canWithdrawClaim({ status: "expired" })).toBe(false);
    const ids = claimedShiftIds([
      { shift_id: "a", status: "pending" },
      { shift_id: "b", status: "declined" },
    ]);
    expect([...ids]).toEqual(["a"]);
  });

  it("an unknown status reads as sent", () => {
    expect(swapStatusText("accepted_by_staff")).toBe("Staff Accepted");
    expect(swapStatusText("on_hold")).toBe("on_hold");
  });
});
