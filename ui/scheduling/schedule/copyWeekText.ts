// The texts of the copy-week dialog and its result.
import { addDays, format } from "date-fns";
import type { CopyWeekResult } from "../types";

export function weekRangeText(start: Date): string {
  return `${format(start, "MMM d")} – ${format(addDays(start, 6), "MMM d")}`;
}

const s = (n: number) => (n === 1 ? "" : "s");

export interface CopyWeekSummary {
  headline: string;
  lines: string[];
}

export function copyWeekSummary(result: CopyWeekResult, target: string): CopyWeekSummary {
  const lines: string[] = [];
  if (result.duplicates_skipped > 0) {
    lines.push(`${result.duplicates_skipped} skipped — an identical shift already exists in this week.`);
  }
  if (result.assignments_copied > 0) {
    lines.push(`${result.assignments_copied} staff assignment${s(result.assignments_copied)} carried over.`);
  }
  if (result.assignments_skipped > 0) {
    lines.push(
      `${result.assignments_skipped} assignment${s(result.assignments_skipped)} dropped ` +
        "(inactive, on approved time off, or already booked) — those shifts need someone.",
    );
  }
  lines.push("Review the drafts, then publish to notify staff.");
  return {
    headline: `${result.shifts_created} shift${s(result.shifts_created)} copied as drafts into ${target}.`,
    lines,
  };
}
