import { describe, expect, it } from "vitest";
import { copyWeekSummary, weekRangeText } from "./copyWeekText";

describe("copy week texts", () => {
  it("names a Wednesday-to-Tuesday window", () => {
    expect(weekRangeText(new Date(2025, 5, 4))).toBe("Jun 4 – Jun 10");
    expect(weekRangeText(new Date(2025, 11, 29))).toBe("Dec 29 – Jan 4");
  });

  it.each([
    [
      "nothing copied on the second run",
      { shifts_created: 0, duplicates_skipped: 3, assignments_copied: 0, assignments_skipped: 0 },
      "0 shifts copied as drafts into Jun 4 – Jun 10.",
      [
        "3 skipped — an identical shift already exists in this week.",
        "Review the drafts, then publish to notify staff.",
      ],
    ],
    [
      "one of each",
      { shifts_created: 1, duplicates_skipped: 0, assignments_copied: 1, assignments_skipped: 1 },
      "1 shift copied as drafts into Jun 4 – Jun 10.",
      [
        "1 staff assignment carried over.",
        "1 assignment dropped (inactive, on approved time off, or already booked) — those shifts need someone.",
        "Review the drafts, then publish to notify staff.",
      ],
    ],
  ])("%s", (_label, result, headline, lines) => {
    expect(copyWeekSummary(result, "Jun 4 – Jun 10")).toEqual({ headline, lines });
  });
});
