import { describe, expect, it } from "vitest";
import { dryRunHasEffect, isDryRun } from "./dryRun";
import type { DryRun } from "./types";

const preview = (details: Record<string, unknown>): DryRun => ({ dry_run: true, summary: "…", ...details });

describe("dry-run answers", () => {
  it.each([
    ["no details at all", {}, false],
    ["every count 0", { shifts_affected: 0, flags_added: 0, late_now: 0 }, false],
    ["empty lists", { shifts_affected: [], staff_over_limit: [] }, false],
    ["one shift affected", { shifts_affected: 1 }, true],
    ["a saving is an effect too", { updated: 0, cost_change: -12.5 }, true],
    ["a non-empty list", { shifts_newly_fenced: [{ id: "s1" }] }, true],
    ["a nested count", { removes: { staff: 0, pay_rates: 3 } }, true],
    ["a true flag", { in_use: true }, true],
    ["text beside the sentence is no effect", { effective_date: "2026-01-01" }, false],
    [
      "the window a change is measured over is no effect",
      { revenue_change: 0, window_start: "2026-03-01", window_days: 28 },
      false,
    ],
    [
      "a bulk change that reaches nobody",
      { updated: 0, cost_change: 0, window_days: 28, later_rates: [] },
      false,
    ],
    [
      "a later-dated rate alone is an effect",
      { updated: 0, cost_change: 0, later_rates: [{ staff_id: "a" }] },
      true,
    ],
  ])("%s: effect %s", (_label, details, effect) => {
    expect(dryRunHasEffect(preview(details))).toBe(effect);
  });

  it.each([
    ["a preview", { dry_run: true, summary: "No upcoming shifts change" }, true],
    ["a stored record", { weekly_hours_limit: 40 }, false],
    ["a preview without its sentence", { dry_run: true }, false],
    ["nothing", undefined, false],
  ])("%s is a preview: %s", (_label, answer, expected) => {
    expect(isDryRun(answer)).toBe(expected);
  });
});
