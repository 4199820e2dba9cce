// The dialog's repeat rule and the recurrence rule text the service expands.
import { format, isValid, parse } from "date-fns";

export type RepeatFreq = "none" | "daily" | "weekly" | "biweekly" | "monthly";
export type RepeatEnd = "never" | "on_date" | "after";
export type WeekdayCode = "MO" | "TU" | "WE" | "TH" | "FR" | "SA" | "SU";

export interface RepeatRule {
  freq: RepeatFreq;
  /** In the order the user ticked them: the rule text keeps that order. */
  weekDays: WeekdayCode[];
  endType: RepeatEnd;
  /** yyyy-MM-dd, or empty. */
  endDate: string;
  endCount: number;
}

/** Monday first, as the toggles and the summary show them. */
export const WEEKDAYS: readonly { code: WeekdayCode; short: string }[] = [
  { code: "MO", short: "Mon" },
  { code: "TU", short: "Tue" },
  { code: "WE", short: "Wed" },
  { code: "TH", short: "Thu" },
  { code: "FR", short: "Fri" },
  { code: "SA", short: "Sat" },
  { code: "SU", short: "Sun" },
];

const CODES = new Set<string>(WEEKDAYS.map((d) => d.code));

export function isWeekdayCode(value: string): value is WeekdayCode {
  return CODES.has(value);
}

/** Weekday code of a yyyy-MM-dd date read as a calendar date (no zone involved). */
export function weekdayCodeOf(date: string): WeekdayCode {
  const parsed = parse(date, "yyyy-MM-dd", new Date());
  const day = isValid(parsed) ? parsed.getDay() : new Date().getDay();
  // getDay: 0 = Sunday.
  return WEEKDAYS[(day + 6) % 7].code;
}

export function initialRepeatRule(date: string): RepeatRule {
  return { freq: "none", weekDays: [weekdayCodeOf(date)], endType: "never", endDate: "", endCount: 10 };
}

export function toggleWeekDay(days: readonly WeekdayCode[], code: WeekdayCode): WeekdayCode[] {
  return days.includes(code) ? days.filter((d) => d !== code) : [...days, code];
}

export function isRepeating(rule: Pick<RepeatRule, "freq">): boolean {
  return rule.freq !== "none";
}

export function usesWeekDays(freq: RepeatFreq): boolean {
  return freq === "weekly" || freq === "biweekly";
}

/**
 * The rule text sent as `rrule`. With no day ticked the BYDAY part is left out
 * rather than sent empty: an empty BYDAY is not a valid rule, while a weekly
 * rule without it repeats on the first occurrence's weekday.
 */
export function toRRule(rule: RepeatRule): string {
  const byDay = rule.weekDays.length > 0 ? ";BYDAY=" + rule.weekDays.join(",") : "";
  let text: string;
  switch (rule.freq) {
    case "daily":
      text = "FREQ=DAILY";
      break;
    case "weekly":
      text = "FREQ=WEEKLY" + byDay;
      break;
    case "biweekly":
      text = "FREQ=WEEKLY;INTERVAL=2" + byDay;
      break;
    case "monthly":
      text = "FREQ=MONTHLY";
      break;
    default:
      return "";
  }
  if (rule.endType === "on_date" && rule.endDate) {
    text += ";UNTIL=" + rule.endDate.replaceAll("-", "") + "T235959Z";
  } else if (rule.endType === "after") {
    text += ";COUNT=" + rule.endCount;
  }
  return text;
}

/** Reads rule text into the repeat rule; parts the text does not carry keep their current values. */
export function fromRRule(text: string, current: RepeatRule): RepeatRule {
  const parts = new Map<string, string>();
  for (const piece of text.split(";")) {
    const [name, value = ""] = piece.split("=");
    if (name) parts.set(name.trim().toUpperCase(), value.trim());
  }
  const next: RepeatRule = { ...current, weekDays: [...current.weekDays] };
  const interval = parts.get("INTERVAL") ?? "1";
  switch (parts.get("FREQ")) {
    case "DAILY":
      next.freq = "daily";
      break;
    case "WEEKLY":
      next.freq = interval === "2" ? "biweekly" : "weekly";
      break;
    case "MONTHLY":
      next.freq = "monthly";
      break;
  }
  const byDay = parts.get("BYDAY");
  if (byDay !== undefined) {
    next.weekDays = byDay.split(",").filter(isWeekdayCode);
  }
  const until = parts.get("UNTIL");
  const count = parts.get("COUNT");
  if (until !== undefined) {
    const digits = until.slice(0, 8);
    next.endType = "on_date";
    next.endDate = `${digits.slice(0, 4)}-${digits.slice(4, 6)}-${digits.slice(6, 8)}`;
  } else if (count !== undefined) {
    const n = Number.parseInt(count, 10);
    next.endType = "after";
    next.endCount = Number.isNaN(n) ? 10 : n;
  }
  return next;
}

/** The preview's "Repeats" line. */
export function recurrenceSummary(rule: RepeatRule): string {
  let text: string;
  switch (rule.freq) {
    case "daily":
      text = "Every day";
      break;
    case "monthly":
      text = "Every month";
      break;
    case "weekly":
    case "biweekly": {
      text = rule.freq === "weekly" ? "Every week" : "Every 2 weeks";
      const names = WEEKDAYS.filter((d) => rule.weekDays.includes(d.code)).map((d) => d.short);
      if (names.length > 0) text += " on " + names.join(", ");
      break;
    }
    default:
      return "";
  }
  if (rule.endType === "on_date") {
    const until = parse(rule.endDate, "yyyy-MM-dd", new Date());
    if (rule.endDate && isValid(until)) text += " · until " + format(until, "d MMM yyyy");
  } else if (rule.endType === "after") {
    text += ` · ${rule.endCount} occurrence${rule.endCount === 1 ? "" : "s"}`;
  }
  return text;
}
