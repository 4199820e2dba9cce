import { describe, expect, it } from "vitest";
import { updateConfirmMessage } from "./confirmText";
import { formatWall, wallFromParts } from "./wallTime";

const at = (day: number, hour: number, minute = 0) =>
  wallFromParts({ year: 2025, month: 6, day, hour, minute });

describe("the update confirmation", () => {
  it.each([
    {
      label: "keeps the new date's capitals and lowers the times and the whole was part",
      next: { start: at(3, 13, 30), end: at(3, 21, 30) },
      suffix: "",
      text: "Change this shift to Tue, Jun 3, 1:30pm–9:30pm (was mon, jun 2, 9:00am–5:00pm).",
    },
    {
      label: "appends the zone suffix after the new times",
      next: { start: at(2, 10), end: at(2, 18) },
      suffix: " EDT",
      text: "Change this shift to Mon, Jun 2, 10:00am–6:00pm EDT (was mon, jun 2, 9:00am–5:00pm).",
    },
    {
      label: "shows a midnight end as 12:00am",
      next: { start: at(2, 9), end: at(3, 0) },
      suffix: "",
      text: "Change this shift to Mon, Jun 2, 9:00am–12:00am (was mon, jun 2, 9:00am–5:00pm).",
    },
  ])("$label", ({ next, suffix, text }) => {
    expect(updateConfirmMessage(next, { start: at(2, 9), end: at(2, 17) }, suffix)).toBe(text);
  });
});

describe("wall-clock formatting", () => {
  it.each([
    ["h:mm a", at(2, 0, 5), "12:05 AM"],
    ["h:mm a", at(2, 12, 0), "12:00 PM"],
    ["h a", at(2, 13), "1 PM"],
    ["EEE d", at(1, 9), "Sun 1"],
    ["EEEE, MMM d, yyyy", at(2, 9), "Monday, Jun 2, 2025"],
    ["yyyy-MM-dd HH:mm", at(30, 23, 59), "2025-06-30 23:59"],
  ])("%s of %i gives %s", (pattern, wall, text) => {
    expect(formatWall(wall, pattern)).toBe(text);
  });
});
