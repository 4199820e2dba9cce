import { describe, expect, it } from "vitest";
import { isLockedShift, isUnassignedDetail, jobOutcome, type ShiftStatus } from "./types";

describe("shift record rules", () => {
  it.each([
    ["running", "running"],
    ["completed", "completed"],
    ["failed", "failed"],
    ["cancelled", "failed"],
    ["", "failed"],
  ])("a job with status %j is %s", (status, outcome) => {
    expect(jobOutcome({ status })).toBe(outcome);
  });

  it.each([
    [null, true],
    ["", true],
    ["  ", true],
    ["Ana Silva", false],
    ["Ana Silva, Ben Okafor", false],
  ])("a detail row with staff_names %j is unassigned: %s", (staff_names, unassigned) => {
    expect(isUnassignedDetail({ staff_names })).toBe(unassigned);
  });

  it.each<[ShiftStatus, boolean]>([
    ["draft", false],
    ["published", false],
    ["in_progress", false],
    ["missed", false],
    ["completed", true],
    ["cancelled", true],
  ])("a %s shift is locked: %s", (status, locked) => {
    expect(isLockedShift({ status })).toBe(locked);
  });
});
