// Shift drafts as the host's parsing commands answer them: when one is complete, how its rule
// reads, how it fills the shift form, and the label that names it in a failure.
import { fromRRule, type RepeatRule } from "../editor/recurrence";

/** One parsed shift; every member may be null. */
export interface ShiftDraft {
  staffId: string | null;
  staffName: string | null;
  locationId: string | null;
  serviceTypeId: string | null;
  startTime: string | null;
  endTime: string | null;
  rrule: string | null;
  date: string | null;
  notes: string | null;
}

const MEMBERS = [
  "staffId",
  "staffName",
  "locationId",
  "serviceTypeId",
  "startTime",
  "endTime",
  "rrule",
  "date",
  "notes",
] as const;

/** Reads one draft from the host's answer: members that are not strings count as missing. */
export function toShiftDraft(raw: unknown): ShiftDraft {
  const source = typeof raw === "object" && raw !== null ? (raw as Record<string, unknown>) : {};
  const draft = {} as ShiftDraft;
  for (const key of MEMBERS) {
    const value = source[key];
    draft[key] = typeof value === "string" ? value : null;
  }
  return draft;
}

export function toScheduleDraft(raw: unknown): ShiftDraft[] {
  return Array.isArray(raw) ? raw.map(toShiftDraft) : [];
}

/** Present means neither null nor empty text. */
export function present(value: string | null | undefined): value is string {
  return typeof value === "string" && value !== "";
}

/** 24-hour "HH:MM": the form's time fields and the service take nothing else. */
export function isClockTime(value: string | null | undefined): value is string {
  return typeof value === "string" && /^([01]\d|2[0-3]):[0-5]\d$/.test(value);
}

/** "YYYY-MM-DD" naming a day the calendar has (no 31 April, no 29 February 2027). */
export function isCalendarDate(value: string | null | undefined): value is string {
  if (typeof value !== "string") return false;
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
  if (!match) return false;
  const [y, m, d] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const day = new Date(Date.UTC(y, m - 1, d));
  return day.getUTCFullYear() === y && day.getUTCMonth() === m - 1 && day.getUTCDate() === d;
}

/**
 * Complete: readable start and end times, and a rule or a real date. A rule with a date that is
 * not a real day is incomplete too, since that date would be the series' first day. Incomplete
 * drafts are skipped by the creation run instead of failing halfway through it.
 */
export function isCompleteDraft(draft: ShiftDraft): boolean {
  if (!isClockTime(draft.startTime) || !isClockTime(draft.endTime)) return false;
  if (present(draft.date) && !isCalendarDate(draft.date)) return false;
  return present(draft.rrule) || isCalendarDate(draft.date);
}

const DAY_NAMES: Record<string, string> = {
  MO: "Mon",
  TU: "Tue",
  WE: "Wed",
  TH: "Thu",
  FR: "Fri",
  SA: "Sat",
  SU: "Sun",
};

function ruleParts(rrule: string): Map<string, string> {
  const parts = new Map<string, string>();
  for (const piece of rrule.split(";")) {
    const at = piece.indexOf("=");
    if (at < 0) continue;
    parts.set(piece.slice(0, at).trim().toUpperCase(), piece.slice(at + 1).trim());
  }
  return parts;
}

function frequencyText(freq: string | undefined, interval: number): string {
  if (interval > 1) {
    if (freq === "DAILY") return `Every ${interval} days`;
    if (freq === "WEEKLY") return `Every ${interval} weeks`;
    if (freq === "MONTHLY") return `Every ${interval} months`;
  }
  if (freq === "DAILY") return "Daily";
  if (freq === "WEEKLY") return "Weekly";
  if (freq === "MONTHLY") return "Monthly";
  return "Repeats";
}

/** "Weekly on Mon, Wed", "Every 3 weeks on Fri, 6×", "Daily, until 2026-03-31". */
export function ruleSummary(rrule: string): string {
  const parts = ruleParts(rrule);
  const interval = Number.parseInt(parts.get("INTERVAL") ?? "1", 10);
  let text = frequencyText(parts.get("FREQ")?.toUpperCase(), Number.isNaN(interval) ? 1 : interval);
  const byDay = parts.get("BYDAY");
  if (byDay !== undefined) {
    text +=
      " on " +
      byDay
        .split(",")
        .map((code) => DAY_NAMES[code] ?? code)
        .join(", ");
  }
  const count = parts.get("COUNT");
  if (count !== undefined) text += ", " + count + "×";
  const until = parts.get("UNTIL");
  if (until !== undefined) {
    const d = until.slice(0, 8);
    text += `, until ${d.slice(0, 4)}-${d.slice(4, 6)}-${d.slice(6, 8)}`;
  }
  return text;
}

/** The shift form's fields a draft may fill. */
export interface DraftableFields {
  locationId: string;
  serviceTypeId: string;
  start: string;
  end: string;
  notes: string;
  date: string;
  rule: RepeatRule;
}

/**
 * The form after a fill: each present member replaces its field and absent ones leave theirs.
 * A time or date the form cannot hold (not 24-hour, not a real day) leaves its field as it was
 * rather than blanking it. Staff are never used: people are assigned after saving.
 */
export function applyDraft(draft: ShiftDraft, fields: DraftableFields): DraftableFields {
  const next = { ...fields };
  if (present(draft.locationId)) next.locationId = draft.locationId;
  if (present(draft.serviceTypeId)) next.serviceTypeId = draft.serviceTypeId;
  if (isClockTime(draft.startTime)) next.start = draft.startTime;
  if (isClockTime(draft.endTime)) next.end = draft.endTime;
  if (present(draft.notes)) next.notes = draft.notes;
  if (isCalendarDate(draft.date)) next.date = draft.date;
  if (present(draft.rrule)) next.rule = fromRRule(draft.rrule, fields.rule);
  return next;
}

/** Names a draft in a failure: "Weekly on Mon from 2026-03-02, 09:00–17:00, Ana Silva". */
export function draftLabel(draft: ShiftDraft): string {
  let when: string;
  if (present(draft.rrule)) {
    when = ruleSummary(draft.rrule) + (present(draft.date) ? " from " + draft.date : "");
  } else {
    when = present(draft.date) ? draft.date : "no date";
  }
  const parts = [when, `${draft.startTime ?? "?"}–${draft.endTime ?? "?"}`];
  if (present(draft.staffName)) parts.push(draft.staffName);
  return parts.join(", ");
}
