// Wall-clock time of a shift's own zone, held as a plain minute count: the minutes since
// 1970-01-01 00:00 of that wall clock, counted as if the zone were UTC. Arithmetic on these
// numbers never passes through the computer's zone, so a daylight-saving change of the
// computer cannot shift a shift drawn in another zone, and day boundaries are exact.

export type WallMinutes = number;

export const MINUTES_PER_DAY = 1440;

export interface WallParts {
  year: number;
  /** 1–12 */
  month: number;
  day: number;
  hour: number;
  minute: number;
}

export function wallFromParts(p: WallParts): WallMinutes {
  return Date.UTC(p.year, p.month - 1, p.day, p.hour, p.minute) / 60000;
}

export function wallToParts(w: WallMinutes): WallParts {
  const d = new Date(w * 60000);
  return {
    year: d.getUTCFullYear(),
    month: d.getUTCMonth() + 1,
    day: d.getUTCDate(),
    hour: d.getUTCHours(),
    minute: d.getUTCMinutes(),
  };
}

/** The local calendar date of a `Date` as a day number (days since 1970-01-01). */
export function localDayNumber(date: Date): number {
  return Date.UTC(date.getFullYear(), date.getMonth(), date.getDate()) / 86400000;
}

/** The local calendar date of a day number, at local midnight. */
export function dayNumberToLocalDate(day: number): Date {
  const d = new Date(day * 86400000);
  return new Date(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate());
}

export function wallDay(w: WallMinutes): number {
  return Math.floor(w / MINUTES_PER_DAY);
}

export function wallMidnight(w: WallMinutes): WallMinutes {
  return wallDay(w) * MINUTES_PER_DAY;
}

export function minuteOfDay(w: WallMinutes): number {
  return w - wallMidnight(w);
}

const pad = (n: number, width = 2) => String(n).padStart(width, "0");

/** YYYY-MM-DD */
export function wallDateText(w: WallMinutes): string {
  const p = wallToParts(w);
  return `${pad(p.year, 4)}-${pad(p.month)}-${pad(p.day)}`;
}

/** HH:MM */
export function wallTimeText(w: WallMinutes): string {
  const p = wallToParts(w);
  return `${pad(p.hour)}:${pad(p.minute)}`;
}

const WEEKDAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];
const MONTHS = [
  "January",
  "February",
  "March",
  "April",
  "May",
  "June",
  "July",
  "August",
  "September",
  "October",
  "November",
  "December",
];

const TOKEN = /yyyy|EEEE|EEE|MMMM|MMM|MM|dd|d|hh|h|HH|H|mm|a|'[^']*'|./g;

/**
 * Formats wall minutes with the Unicode date-pattern tokens the grid uses (en-US names). The
 * wall clock is read as UTC fields on purpose: building a local `Date` instead would move a time
 * that falls into the computer's own daylight-saving gap.
 */
export function formatWall(w: WallMinutes, pattern: string): string {
  const d = new Date(w * 60000);
  const hours = d.getUTCHours();
  const h12 = hours % 12 === 0 ? 12 : hours % 12;
  return pattern.replace(TOKEN, (token) => {
    switch (token) {
      case "yyyy":
        return pad(d.getUTCFullYear(), 4);
      case "EEEE":
        return WEEKDAYS[d.getUTCDay()];
      case "EEE":
        return WEEKDAYS[d.getUTCDay()].slice(0, 3);
      case "MMMM":
        return MONTHS[d.getUTCMonth()];
      case "MMM":
        return MONTHS[d.getUTCMonth()].slice(0, 3);
      case "MM":
        return pad(d.getUTCMonth() + 1);
      case "dd":
        return pad(d.getUTCDate());
      case "d":
        return String(d.getUTCDate());
      case "hh":
        return pad(h12);
      case "h":
        return String(h12);
      case "HH":
        return pad(hours);
      case "H":
        return String(hours);
      case "mm":
        return pad(d.getUTCMinutes());
      case "a":
        return hours < 12 ? "AM" : "PM";
      default:
        return token.startsWith("'") && token.length > 1 ? token.slice(1, -1) : token;
    }
  });
}
