// Date ranges of the insight screens. Dates are "yyyy-MM-dd" calendar dates; arithmetic runs on
// UTC midnights so no zone or daylight change can shift a day.
import { zonedToUtc, zoneParts } from "../core/time";
import type { Range } from "./api";

export interface DateRange {
  from: string;
  to: string;
}

function parse(date: string): [number, number, number] {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!match) throw new Error(`Invalid date "${date}"`);
  return [Number(match[1]), Number(match[2]), Number(match[3])];
}

const pad = (n: number) => String(n).padStart(2, "0");

function fromUtc(d: Date): string {
  return `${String(d.getUTCFullYear()).padStart(4, "0")}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}`;
}

export function isDate(text: string): boolean {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(text)) return false;
  const [y, m, d] = parse(text);
  return fromUtc(new Date(Date.UTC(y, m - 1, d))) === text;
}

export function addDays(date: string, days: number): string {
  const [y, m, d] = parse(date);
  return fromUtc(new Date(Date.UTC(y, m - 1, d + days)));
}

/** Monday to Sunday of the week holding `today`. */
export function weekOf(today: string): DateRange {
  const [y, m, d] = parse(today);
  const weekday = new Date(Date.UTC(y, m - 1, d)).getUTCDay(); // 0 = Sunday
  const from = addDays(today, -((weekday + 6) % 7));
  return { from, to: addDays(from, 6) };
}

/** The first to the last day of the month holding `today`. */
export function monthOf(today: string): DateRange {
  const [y, m] = parse(today);
  return { from: `${y}-${pad(m)}-01`, to: fromUtc(new Date(Date.UTC(y, m, 0))) };
}

/** The computer's own calendar date of an instant. */
export function deviceDate(now: Date = new Date()): string {
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

/**
 * The instants of a range of whole days on a zone's calendar: From's midnight to To's 23:59:59.
 * The service counts the organisation's days, so dashboard and reports send its zone.
 */
export function zonedRange({ from, to }: DateRange, zone: string): Range {
  const [fy, fm, fd] = parse(from);
  const [ty, tm, td] = parse(to);
  const start = zonedToUtc(fy, fm, fd, 0, 0, zone);
  const end = new Date(zonedToUtc(ty, tm, td, 23, 59, zone).getTime() + 59_000);
  return { from: start.toISOString(), to: end.toISOString() };
}

/** The same on the computer's own clock (the audit log reads the computer's days). */
export function deviceRange({ from, to }: DateRange): Range {
  const [fy, fm, fd] = parse(from);
  const [ty, tm, td] = parse(to);
  return {
    from: new Date(fy, fm - 1, fd, 0, 0, 0).toISOString(),
    to: new Date(ty, tm - 1, td, 23, 59, 59).toISOString(),
  };
}

/**
 * A calendar date the service sent (a bucket, a forecast day) as a local Date at its midnight,
 * for formatting. `new Date("2026-03-01")` would be UTC midnight, the previous evening west of
 * UTC. An instant instead of a date is read on the zone's calendar.
 */
export function calendarDate(text: string, zone: string): Date {
  if (/^\d{4}-\d{2}-\d{2}$/.test(text)) {
    const [y, m, d] = parse(text);
    return new Date(y, m - 1, d);
  }
  const { year, month, day } = zoneParts(text, zone);
  return new Date(year, month - 1, day);
}

/** The calendar date ("yyyy-MM-dd") of an instant on a zone's calendar. */
export function dateInZone(instant: string, zone: string): string {
  const { year, month, day } = zoneParts(instant, zone);
  return `${String(year).padStart(4, "0")}-${pad(month)}-${pad(day)}`;
}
