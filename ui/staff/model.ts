// The staff page's rules as plain functions.
import { zoneAbbreviation, zonedWallClock } from "../core/time";
import type { PunchType, StaffShift, StaffToday } from "./types";

export const EXPLANATION_LIMIT = 1000;

export const REASONS = [
  { value: "sick", label: "Off sick" },
  { value: "emergency", label: "Personal emergency" },
  { value: "transport", label: "Transport problem" },
  { value: "forgot_to_clock_in", label: "Was there — forgot to clock in" },
  { value: "not_scheduled", label: "Didn't know about the shift" },
  { value: "other", label: "Other" },
] as const;

/** "9:00 AM – 5:00 PM EST" in the shift's zone. */
export function shiftHours(
  shift: Pick<StaffShift, "start_at" | "end_at" | "timezone">,
  locale?: string,
): string {
  const zone = shift.timezone || "UTC";
  const time = (at: string) =>
    zonedWallClock(at, zone).toLocaleTimeString(locale, { hour: "numeric", minute: "2-digit" });
  return `${time(shift.start_at)} – ${time(shift.end_at)} ${zoneAbbreviation(zone, shift.start_at)}`;
}

/** "Mon, Dec 14" in the shift's zone. */
export function shiftDay(shift: Pick<StaffShift, "start_at" | "timezone">, locale?: string): string {
  return zonedWallClock(shift.start_at, shift.timezone || "UTC").toLocaleDateString(locale, {
    weekday: "short",
    month: "short",
    day: "numeric",
  });
}

/** Whole minutes since the start of the shift the person is late for; null when none is late. */
export function lateMinutesNow(
  shifts: readonly StaffShift[],
  now: Date,
): { shift: StaffShift; minutes: number } | null {
  for (const shift of shifts) {
    if (shift.is_late !== true) continue;
    const minutes = Math.max(0, Math.floor((now.getTime() - new Date(shift.start_at).getTime()) / 60_000));
    return { shift, minutes };
  }
  return null;
}

/**
 * The shift a clock-in goes to: one running now, else the next still to end; null when none
 * is left today (a clock-in then is tied to no shift).
 */
export function shiftToClockInto(shifts: readonly StaffShift[], now: Date): StaffShift | null {
  const t = now.getTime();
  const open = shifts
    .filter((s) => s.status !== "cancelled" && s.status !== "completed" && new Date(s.end_at).getTime() > t)
    .sort((a, b) => new Date(a.start_at).getTime() - new Date(b.start_at).getTime());
  return open.find((s) => new Date(s.start_at).getTime() <= t) ?? open[0] ?? null;
}

export interface ClockAction {
  type: PunchType;
  label: string;
}

/** The buttons the clock shows in this state. */
export function clockActions(
  today: Pick<StaffToday, "clocked_in" | "on_break" | "breaks_enabled">,
): ClockAction[] {
  if (!today.clocked_in) return [{ type: "clock_in", label: "Clock in" }];
  if (today.on_break) return [{ type: "break_end", label: "End break" }];
  const actions: ClockAction[] = [];
  if (today.breaks_enabled) actions.push({ type: "break_start", label: "Start break" });
  actions.push({ type: "clock_out", label: "Clock out" });
  return actions;
}

/** The refusal as a person reads it: the service's text, with the distances when it gave them. */
export function refusalText(message: string, distanceM: number | null, radiusM: number | null): string {
  if (distanceM === null || radiusM === null) return message;
  const far = `You are ${Math.round(distanceM)} m from the site; you need to be within ${Math.round(radiusM)} m.`;
  return message.includes(String(Math.round(distanceM))) ? message : `${message} ${far}`.trim();
}
