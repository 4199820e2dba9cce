// Small rules of the shift forms shared by the dialog, its preview and the panel's edit form.
import { minutesOf } from "./segments";

/** "9:05 AM" from "09:05"; hours 0 and 12 read as 12. */
export function clockText(time: string): string {
  const m = minutesOf(time);
  if (Number.isNaN(m)) return "—";
  const h = Math.floor(m / 60);
  const hour12 = h % 12 === 0 ? 12 : h % 12;
  return `${hour12}:${String(m % 60).padStart(2, "0")} ${h < 12 ? "AM" : "PM"}`;
}

/** The end lies on the next day when it is not after the start. */
export function endsNextDay(start: string, end: string): boolean {
  return minutesOf(end) <= minutesOf(start);
}

/** Minutes from start to end, a full day added when not positive. */
export function shiftLengthMinutes(start: string, end: string): number {
  const diff = minutesOf(end) - minutesOf(start);
  return diff > 0 ? diff : diff + 1440;
}

/** "45 min", "1 hour", "8 hours", "7h 30m". */
export function lengthText(minutes: number): string {
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  if (h === 0) return `${m} min`;
  if (m === 0) return `${h} hour${h === 1 ? "" : "s"}`;
  return `${h}h ${m}m`;
}

/** The preview's length line before the zone: "8 hours" or "8 hours (7h 30m paid)". */
export function lengthLine(start: string, end: string, breakMinutes: number | null): string {
  const total = shiftLengthMinutes(start, end);
  let text = lengthText(total);
  if (breakMinutes !== null && breakMinutes > 0) {
    text += ` (${lengthText(Math.max(0, total - breakMinutes))} paid)`;
  }
  return text;
}

/** The break allowance to send: null when tracking is off or the field is blank, else a whole number ≥ 0. */
export function breakMinutesFrom(text: string, breaksEnabled: boolean): number | null {
  if (!breaksEnabled || text.trim() === "") return null;
  const n = Number(text);
  if (!Number.isFinite(n)) return null;
  return Math.max(0, Math.round(n));
}

export const SAME_TIMES_MESSAGE = "End time must be after the start time.";

/** Leaves out empty ids and blank text, as the service expects absent members for "none". */
export function optional(value: string | null | undefined): string | undefined {
  return value ? value : undefined;
}
