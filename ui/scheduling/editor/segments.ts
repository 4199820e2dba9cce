// Split shifts: segment rows typed as times of day and their two wire forms.
//
// A split with n rows has n + 1 boundaries: the shift's start, the end of rows
// 1 … n−1, and the shift's end. The last row's own end is never read: it always
// ends with the shift.
import { addDays, format, parse } from "date-fns";

export interface SegmentRow {
  /** Empty while no service type is chosen. */
  serviceTypeId: string;
  /** HH:MM */
  end: string;
}

export interface SegmentInstantInput {
  service_type_id: string;
  start_at: string;
  end_at: string;
}

export interface SegmentTimeInput {
  service_type_id: string;
  start_time: string;
  end_time: string;
}

export const MAX_SEGMENTS = 12;
const DAY = 1440;

/** Minutes after midnight of an HH:MM (or HH:MM:SS) time; NaN when it does not read. */
export function minutesOf(time: string): number {
  const match = /^(\d{1,2}):(\d{2})/.exec(time);
  if (!match) return Number.NaN;
  return Number(match[1]) * 60 + Number(match[2]);
}

export function timeOf(minutes: number): string {
  const m = ((minutes % DAY) + DAY) % DAY;
  return `${String(Math.floor(m / 60)).padStart(2, "0")}:${String(m % 60).padStart(2, "0")}`;
}

/** Forward minutes from a to b on a 24-hour clock; equal times count as a full day. */
export function forwardMinutes(a: string, b: string): number {
  const diff = minutesOf(b) - minutesOf(a);
  return diff > 0 ? diff : diff + DAY;
}

/** The halfway time from a to b, snapped to 15 minutes. */
export function midpoint(a: string, b: string): string {
  const half = Math.round(forwardMinutes(a, b) / 2 / 15) * 15;
  return timeOf(minutesOf(a) + half);
}

export function startingRows(start: string, end: string): SegmentRow[] {
  return [
    { serviceTypeId: "", end: midpoint(start, end) },
    { serviceTypeId: "", end },
  ];
}

export function boundaries(start: string, end: string, rows: readonly SegmentRow[]): string[] {
  return [start, ...rows.slice(0, -1).map((r) => r.end), end];
}

/** Inserts a row before the last one, halving the last segment. */
export function addSegment(start: string, end: string, rows: readonly SegmentRow[]): SegmentRow[] {
  if (rows.length >= MAX_SEGMENTS) return [...rows];
  if (rows.length === 0) return startingRows(start, end);
  const lastStart = boundaries(start, end, rows)[rows.length - 1];
  const inserted: SegmentRow = { serviceTypeId: "", end: midpoint(lastStart, end) };
  return [...rows.slice(0, -1), inserted, rows[rows.length - 1]];
}

export function removeSegment(rows: readonly SegmentRow[], index: number): SegmentRow[] {
  if (rows.length <= 2) return [...rows];
  return rows.filter((_, i) => i !== index);
}

/** The first broken rule's message, or null when the rows split the shift exactly. */
export function validateSegments(start: string, end: string, rows: readonly SegmentRow[]): string | null {
  if (rows.length < 2) return "Add at least two segments (or turn splitting off)";
  if (rows.some((r) => !r.serviceTypeId)) return "Choose a service type for every segment";
  const points = boundaries(start, end, rows);
  let total = 0;
  for (let i = 0; i + 1 < points.length; i++) total += forwardMinutes(points[i], points[i + 1]);
  // A zero-length segment counts as a whole day, so it fails here too.
  if (Number.isNaN(total) || total !== forwardMinutes(start, end)) {
    return "Segment times must split the shift with no gaps or overlaps";
  }
  return null;
}

/**
 * Instant form for a single shift starting on `date`. Every boundary not later
 * than the one before it rolls over to the next day.
 */
export function toInstantSegments(
  date: string,
  start: string,
  end: string,
  rows: readonly SegmentRow[],
  toInstant: (date: string, time: string) => string,
): SegmentInstantInput[] {
  const points = boundaries(start, end, rows);
  const first = parse(date, "yyyy-MM-dd", new Date());
  let offset = 0;
  const instants = points.map((time, k) => {
    if (k > 0 && minutesOf(time) <= minutesOf(points[k - 1])) offset += 1;
    return toInstant(format(addDays(first, offset), "yyyy-MM-dd"), time);
  });
  return rows.map((row, i) => ({
    service_type_id: row.serviceTypeId,
    start_at: instants[i],
    end_at: instants[i + 1],
  }));
}

/** Time-of-day form for a series: copied to every occurrence by the service. */
export function toTimeSegments(start: string, end: string, rows: readonly SegmentRow[]): SegmentTimeInput[] {
  const points = boundaries(start, end, rows);
  return rows.map((row, i) => ({
    service_type_id: row.serviceTypeId,
    start_time: points[i] + ":00",
    end_time: points[i + 1] + ":00",
  }));
}
