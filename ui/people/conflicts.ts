// Clashes between a person's assignments and their availability or time off, as lines and links.
import { format } from "date-fns";
import { zonedWallClock, zoneSuffix } from "../core/time";
import { localDate } from "./rates";
import type { ShiftConflict } from "./types";

export function conflictReasonText(reason: string): string {
  if (reason === "time_off") return "On approved time off";
  if (reason === "outside_availability") return "Outside availability";
  return reason;
}

/** "Mon 3 Mar, 9:00 AM – 5:00 PM" in the shift's own zone, its abbreviation when not the computer's. */
export function conflictWhen(conflict: Pick<ShiftConflict, "start_at" | "end_at" | "timezone">): string {
  const start = zonedWallClock(conflict.start_at, conflict.timezone);
  const end = zonedWallClock(conflict.end_at, conflict.timezone);
  return `${format(start, "EEE d MMM")}, ${format(start, "h:mm a")} – ${format(end, "h:mm a")}${zoneSuffix(
    conflict.timezone,
    conflict.start_at,
  )}`;
}

/**
 * The profile on the week of the shift (starting on the computer's local date of its start) with
 * the shift's panel open.
 */
export function conflictLink(
  staffId: string,
  conflict: Pick<ShiftConflict, "shift_id" | "start_at">,
): string {
  const week = localDate(new Date(conflict.start_at));
  return `/staff/${encodeURIComponent(staffId)}?week=${week}&shift=${encodeURIComponent(conflict.shift_id)}`;
}

/** The week start a profile link asks for: the local midnight of a YYYY-MM-DD, or null. */
export function weekFromQuery(value: string | null): Date | null {
  const match = value?.match(/^(\d{4})-(\d{2})-(\d{2})$/);
  if (!match) return null;
  const date = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return date.getMonth() === Number(match[2]) - 1 ? date : null;
}
