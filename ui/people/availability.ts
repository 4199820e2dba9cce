// Weekly availability: the dialog's seven rows and the windows the service keeps. Day number 0
// is Monday and 6 Sunday, as the service counts them.
import type { AvailabilityWindow } from "./types";

export const DAY_NAMES = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"];

export interface AvailabilityRow {
  day: number;
  on: boolean;
  /** HH:MM */
  start: string;
  /** HH:MM */
  end: string;
}

/** Every day 09:00–17:00, Monday to Friday ticked. */
export function defaultRows(): AvailabilityRow[] {
  return DAY_NAMES.map((_, day) => ({ day, on: day < 5, start: "09:00", end: "17:00" }));
}

const hhmm = (time: string) => time.slice(0, 5);

/**
 * The rows for the windows read: a day with a window is ticked with the first window's times, a
 * day without one unticked with the defaults kept. No windows keep the defaults (weekdays ticked).
 */
export function rowsFromWindows(windows: readonly AvailabilityWindow[]): AvailabilityRow[] {
  const rows = defaultRows();
  if (windows.length === 0) return rows;
  const seen = new Set<number>();
  for (const row of rows) row.on = false;
  for (const window of windows) {
    const row = rows[window.day_of_week];
    if (row === undefined || seen.has(window.day_of_week)) continue;
    seen.add(window.day_of_week);
    row.on = true;
    row.start = hhmm(window.start_time);
    row.end = hhmm(window.end_time);
  }
  return rows;
}

/** One window per ticked day, in day order, times as HH:MM:00; an end before the start stays. */
export function windowsFromRows(rows: readonly AvailabilityRow[]): AvailabilityWindow[] {
  return [...rows]
    .filter((row) => row.on)
    .sort((a, b) => a.day - b.day)
    .map((row) => ({ day_of_week: row.day, start_time: `${row.start}:00`, end_time: `${row.end}:00` }));
}

export interface DayCell {
  letter: string;
  /** The day's full name, for assistive technology. */
  name: string;
  lit: boolean;
}

const WEEK_FROM_SUNDAY = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];

/**
 * The profile's row of seven cells, Sunday first, each lit when a window exists on that day.
 * A window's day counts from Monday = 0, so Sunday (6) lights the first cell.
 */
export function dayRow(windows: readonly AvailabilityWindow[]): DayCell[] {
  const lit = new Set<number>();
  for (const window of windows) {
    if (Number.isInteger(window.day_of_week) && window.day_of_week >= 0 && window.day_of_week <= 6)
      lit.add((window.day_of_week + 1) % 7);
  }
  return WEEK_FROM_SUNDAY.map((name, position) => ({ letter: name[0], name, lit: lit.has(position) }));
}
