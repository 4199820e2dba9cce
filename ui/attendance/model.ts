// The attendance screens' rules as plain functions: elapsed and late times, the board's filters
// and counters, a missed shift's text, and a person's punches grouped for the history.
import { formatDistance } from "date-fns";
import { formatDuration, zoneAbbreviation, zonedToUtc, zonedWallClock } from "../core/time";
import type { HistoryEvent, LateRow, NoShowFlag, PresenceRow, ResolutionFilter } from "./types";

export { wordInitials as initials } from "../core/header/initials";
export { titleCase } from "../core/peek/peekModel";

const MINUTE = 60_000;

/** Whole minutes since `from` (rounded towards zero) as "45m", "2h 5m" or "3h". */
export function elapsedLabel(from: string, now: Date): string {
  const minutes = Math.trunc((now.getTime() - new Date(from).getTime()) / MINUTE);
  return formatDuration(Math.max(0, minutes));
}

/** "less than a minute ago", "about 3 hours ago"; "" for a time that does not parse. */
export function timeAgo(when: string | Date | null | undefined, now: Date): string {
  if (when === null || when === undefined) return "";
  const date = when instanceof Date ? when : new Date(when);
  if (Number.isNaN(date.getTime())) return "";
  return formatDistance(date, now, { addSuffix: true });
}

/** What the board's Time column shows. */
export function presenceTime(row: PresenceRow, now: Date): string {
  if (!row.clocked_in_at) return "—";
  return row.is_clocked_in ? elapsedLabel(row.clocked_in_at, now) : timeAgo(row.clocked_in_at, now);
}

export type StatusFilter = "all" | "in" | "out";

export interface BoardFilter {
  search: string;
  /** A location's name, or null for all locations. */
  locationName: string | null;
  status: StatusFilter;
}

export const INITIAL_BOARD_FILTER: BoardFilter = { search: "", locationName: null, status: "all" };

/** The rows passing every filter, in the service's order. Locations compare by name. */
export function filterPresence(rows: readonly PresenceRow[], filter: BoardFilter): PresenceRow[] {
  const search = filter.search.trim().toLowerCase();
  return rows.filter(
    (row) =>
      (filter.status === "all" || row.is_clocked_in === (filter.status === "in")) &&
      (filter.locationName === null || row.location_name === filter.locationName) &&
      (search === "" || row.full_name.toLowerCase().includes(search)),
  );
}

export function presenceCounts(rows: readonly PresenceRow[]) {
  const onSite = rows.filter((row) => row.is_clocked_in).length;
  return { onSite, notIn: rows.length - onSite, total: rows.length };
}

export function boardEmptyText(filter: BoardFilter): string {
  return filter.search.trim() !== "" || filter.locationName !== null
    ? "No staff match your filters."
    : "No active staff found.";
}

/**
 * Whole minutes late now: from the shift's start when the row has it (so it ticks between
 * loads), else the service's figure.
 */
export function minutesLate(row: Pick<LateRow, "minutes_late" | "start_at">, now: Date): number {
  if (row.start_at) {
    const start = new Date(row.start_at).getTime();
    if (!Number.isNaN(start)) return Math.max(0, Math.floor((now.getTime() - start) / MINUTE));
  }
  return row.minutes_late;
}

/** The late row of each person (their earliest shift's, when late on two). */
export function lateByStaff(rows: readonly LateRow[]): Map<string, LateRow> {
  const byStaff = new Map<string, LateRow>();
  for (const row of rows) {
    const seen = byStaff.get(row.staff_id);
    if (seen === undefined || row.minutes_late > seen.minutes_late) byStaff.set(row.staff_id, row);
  }
  return byStaff;
}

// ---------------------------------------------------------------------------
// Missed shifts

export const REASON_LABELS: Record<string, string> = {
  sick: "Off sick",
  emergency: "Personal emergency",
  transport: "Transport problem",
  forgot_to_clock_in: "Was there — forgot to clock in",
  not_scheduled: "Didn't know about the shift",
  other: "Other",
};

/** The label of a reason code; an unknown code as its raw text. */
export function reasonLabel(code: string | null | undefined): string {
  if (!code) return "";
  return Object.hasOwn(REASON_LABELS, code) ? REASON_LABELS[code] : code;
}

export const OUTCOMES = [
  {
    value: "unexcused",
    label: "Unexcused",
    hint: "No acceptable reason — counts against this staff member's attendance.",
  },
  {
    value: "excused",
    label: "Excused",
    hint: "Absence accepted (illness, emergency, agreed cover). Recorded, not held against them.",
  },
  {
    value: "worked",
    label: "They actually worked it",
    hint: "The clock record failed, not the person. The shift goes back to Completed — fix the times in Who's In.",
  },
] as const;

export const RESOLUTION_FILTERS: readonly { value: ResolutionFilter; label: string }[] = [
  { value: "pending", label: "Needs review" },
  { value: "unexcused", label: "Unexcused" },
  { value: "excused", label: "Excused" },
  { value: "worked", label: "Worked" },
  { value: "all", label: "All" },
];

/** "Mon, Dec 14, 9:00 AM – 5:00 PM EST" in the flag's zone, in `locale`'s formats. */
export function flagShiftText(
  flag: Pick<NoShowFlag, "start_at" | "end_at" | "timezone">,
  locale?: string,
): string {
  const zone = flag.timezone || "UTC";
  let start: Date;
  let end: Date;
  try {
    start = zonedWallClock(flag.start_at, zone);
    end = zonedWallClock(flag.end_at, zone);
  } catch {
    return "";
  }
  const day = start.toLocaleDateString(locale, { weekday: "short", month: "short", day: "numeric" });
  const time = (d: Date) => d.toLocaleTimeString(locale, { hour: "numeric", minute: "2-digit" });
  return `${day}, ${time(start)} – ${time(end)} ${zoneAbbreviation(zone, flag.start_at)}`;
}

/** Client, location and service type that are present, joined by " · ", or "—". */
export function flagPlaceLine(
  flag: Pick<NoShowFlag, "client_name" | "location_name" | "service_type_name">,
): string {
  const parts = [flag.client_name, flag.location_name, flag.service_type_name].filter(
    (part): part is string => !!part,
  );
  return parts.length > 0 ? parts.join(" · ") : "—";
}

/** The flags whose person, site or client contains the search. */
export function filterFlags(flags: readonly NoShowFlag[], search: string): NoShowFlag[] {
  const needle = search.trim().toLowerCase();
  if (needle === "") return [...flags];
  return flags.filter((flag) =>
    [flag.staff_name, flag.location_name, flag.client_name].some(
      (text) => !!text && text.toLowerCase().includes(needle),
    ),
  );
}

export function flagEmptyText(filter: ResolutionFilter): string {
  return filter === "pending" ? "Nothing to review — no missed shifts outstanding." : "Nothing here.";
}

// ---------------------------------------------------------------------------
// Clock history

export const HISTORY_DAYS = 7;

export function eventLabel(eventType: string): string {
  switch (eventType) {
    case "clock_in":
      return "Clock in";
    case "break_start":
      return "Break start";
    case "break_end":
      return "Break end";
    default:
      return "Clock out";
  }
}

export const isClockOut = (eventType: string) =>
  eventType !== "clock_in" && eventType !== "break_start" && eventType !== "break_end";

/** "09:00" in the zone, 24-hour. */
export function wallTime(instant: string, zone: string): string {
  const d = zonedWallClock(instant, zone);
  return `${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;
}

/** "09:12 → 09:00" for a moved punch (first recorded → now), in the shift's zone; null otherwise. */
export function correctionDiff(
  event: Pick<HistoryEvent, "is_adjusted" | "original_occurred_at" | "occurred_at">,
  zone: string,
): string | null {
  if (!event.is_adjusted || !event.original_occurred_at) return null;
  return `${wallTime(event.original_occurred_at, zone)} → ${wallTime(event.occurred_at, zone)}`;
}

export interface CorrectionLine {
  diff: string;
  by: string | null;
  at: string | null;
}

/**
 * Each time a punch was moved, oldest first, as "09:12 → 09:00" in the zone with who and when;
 * without a trail, the first recorded time against the current one.
 */
export function correctionLines(event: HistoryEvent, zone: string): CorrectionLine[] {
  const moves = (event.corrections ?? []).filter((c) => c.before && c.after && c.before !== c.after);
  if (moves.length > 0)
    return moves.map((c) => ({
      diff: `${wallTime(c.before!, zone)} → ${wallTime(c.after!, zone)}`,
      by: c.by_name,
      at: c.at,
    }));
  const diff = correctionDiff(event, zone);
  return diff === null ? [] : [{ diff, by: event.adjusted_by_name, at: null }];
}

export const isDeleted = (event: Pick<HistoryEvent, "deleted" | "deleted_at">) =>
  event.deleted === true || !!event.deleted_at;

export interface HistoryGroup {
  /** The shift, or null for punches tied to none. */
  shiftId: string | null;
  zone: string;
  startAt: string | null;
  endAt: string | null;
  place: string;
  events: HistoryEvent[];
}

/**
 * Punches grouped by shift, newest shift first, each shift's punches in time order; the zone
 * of each group is its shift's (the fallback when the record has none).
 */
export function groupHistory(events: readonly HistoryEvent[], fallbackZone: string): HistoryGroup[] {
  const groups = new Map<string, HistoryGroup>();
  for (const event of events) {
    const key = event.shift_id ?? "";
    let group = groups.get(key);
    if (group === undefined) {
      group = {
        shiftId: event.shift_id,
        zone: event.timezone || fallbackZone,
        startAt: event.shift_start_at ?? null,
        endAt: event.shift_end_at ?? null,
        place: [event.client_name, event.location_name].filter(Boolean).join(" · "),
        events: [],
      };
      groups.set(key, group);
    }
    group.events.push(event);
  }
  const at = (text: string | null | undefined) => (text ? new Date(text).getTime() : 0);
  const first = (group: HistoryGroup) => group.startAt ?? group.events[0]?.occurred_at ?? null;
  for (const group of groups.values()) group.events.sort((a, b) => at(a.occurred_at) - at(b.occurred_at));
  return [...groups.values()].sort((a, b) => at(first(b)) - at(first(a)));
}

/** "Mon, Dec 14 · 09:00–17:00" in the zone, or the first punch's day for punches without a shift. */
export function historyGroupTitle(group: HistoryGroup, locale?: string): string {
  const anchor = group.startAt ?? group.events[0]?.occurred_at;
  if (!anchor) return "";
  const day = zonedWallClock(anchor, group.zone).toLocaleDateString(locale, {
    weekday: "short",
    month: "short",
    day: "numeric",
  });
  if (group.startAt && group.endAt)
    return `${day} · ${wallTime(group.startAt, group.zone)}–${wallTime(group.endAt, group.zone)} ${zoneAbbreviation(group.zone, group.startAt)}`;
  return `${day} · no shift`;
}

/**
 * The instant a wall-clock "HH:MM" in the zone names near `anchor` (a punch's time or the
 * shift's start): of that day, the day before and the day after, the one closest to the anchor,
 * so 01:00 on a night shift lands after midnight. Null for text that is not a time.
 */
export function instantNear(anchor: string, time: string, zone: string): string | null {
  const match = /^(\d{1,2}):(\d{2})$/.exec(time.trim());
  if (!match) return null;
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  if (hours > 23 || minutes > 59) return null;
  const anchorMs = new Date(anchor).getTime();
  const day = zonedWallClock(anchor, zone);
  let best: Date | null = null;
  for (const shift of [-1, 0, 1]) {
    const d = new Date(day.getFullYear(), day.getMonth(), day.getDate() + shift);
    const candidate = zonedToUtc(d.getFullYear(), d.getMonth() + 1, d.getDate(), hours, minutes, zone);
    if (best === null || Math.abs(candidate.getTime() - anchorMs) < Math.abs(best.getTime() - anchorMs))
      best = candidate;
  }
  return best!.toISOString();
}
