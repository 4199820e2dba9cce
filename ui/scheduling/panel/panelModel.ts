// The shift panel's rules as plain functions: clock state, break totals, suggestions and their
// badges, the pickup line and the timesheet's texts.
import type { Recommendation, Shift, ShiftClockEvent } from "../types";

export type ClockState = "in" | "out";

/**
 * Each person's state from their last event in the service's order: "in" after a clock-in or
 * the end of a break (back at work), "out" after a break start or any clock-out. No entry for
 * someone without events.
 */
export function clockStates(events: readonly Pick<ShiftClockEvent, "staff_id" | "event_type">[]) {
  const states = new Map<string, ClockState>();
  for (const event of events) {
    states.set(
      event.staff_id,
      event.event_type === "clock_in" || event.event_type === "break_end" ? "in" : "out",
    );
  }
  return states;
}

export interface BreakOverrun {
  staffId: string;
  name: string;
  minutes: number;
}

/**
 * People whose finished breaks add up to more than the allowance, in time order of their
 * punches. A break start without an end is not counted; a negative break counts as 0.
 */
export function breakOverruns(events: readonly ShiftClockEvent[], allowance: number | null): BreakOverrun[] {
  if (allowance === null) return [];
  const sorted = [...events].sort((a, b) => Date.parse(a.occurred_at) - Date.parse(b.occurred_at));
  const open = new Map<string, number>();
  const totals = new Map<string, { name: string; minutes: number }>();
  for (const event of sorted) {
    const at = Date.parse(event.occurred_at);
    if (event.event_type === "break_start") {
      open.set(event.staff_id, at);
    } else if (event.event_type === "break_end") {
      const start = open.get(event.staff_id);
      if (start === undefined) continue;
      open.delete(event.staff_id);
      const total = totals.get(event.staff_id) ?? { name: event.staff_name, minutes: 0 };
      total.minutes += Math.max(0, (at - start) / 60_000);
      totals.set(event.staff_id, total);
    }
  }
  return [...totals]
    .filter(([, total]) => total.minutes > allowance)
    .map(([staffId, total]) => ({ staffId, name: total.name, minutes: Math.round(total.minutes) }));
}

/** "Clock in", "Break start", "Clock out": the first underscore as a space, capitalised. */
export function eventKindText(kind: string): string {
  const text = kind.replace("_", " ");
  return text.charAt(0).toUpperCase() + text.slice(1);
}

/** A missed-shift mark is offered for someone with no punches on a started, live shift. */
export function canMarkNoShow(
  state: ClockState | undefined,
  shift: Pick<Shift, "start_at" | "status">,
  now: Date,
): boolean {
  return state === undefined && Date.parse(shift.start_at) < now.getTime() && shift.status !== "cancelled";
}

export const SUGGESTION_LIMIT = 5;

const qualifies = (r: Recommendation) => !r.has_conflict && r.has_pay_rate && r.score >= 0;

export interface Suggestions {
  shown: Recommendation[];
  /** More qualify than are shown. */
  more: boolean;
  /** What to say instead of a list; null when there is one. */
  empty: string | null;
}

/** The first five qualifying candidates in the service's order. */
export function suggestions(recommendations: readonly Recommendation[]): Suggestions {
  const fit = recommendations.filter(qualifies);
  return {
    shown: fit.slice(0, SUGGESTION_LIMIT),
    more: fit.length > SUGGESTION_LIMIT,
    empty:
      recommendations.length === 0
        ? "No available staff"
        : fit.length === 0
          ? "No staff meet all criteria — use search to find anyone"
          : null,
  };
}

/** Search ignores the suggestion rules: anybody listed can be found by name. */
export function searchCandidates(recommendations: readonly Recommendation[], text: string): Recommendation[] {
  const needle = text.trim().toLowerCase();
  return recommendations.filter((r) => r.full_name.toLowerCase().includes(needle));
}

export type Tone = "red" | "green" | "blue" | "grey" | "amber";

export function candidateTone(r: Pick<Recommendation, "has_conflict" | "score">): Tone {
  if (r.has_conflict) return "red";
  if (r.score >= 120) return "green";
  if (r.score >= 90) return "blue";
  return "grey";
}

export interface CandidateBadge {
  label: string;
  tone: Tone;
  title?: string;
}

/** The badges of a candidate row, in the order they are drawn. */
export function candidateBadges(r: Recommendation): CandidateBadge[] {
  const badges: CandidateBadge[] = [];
  if (r.availability_status === "available") badges.push({ label: "✓ Avail", tone: "green" });
  else if (r.availability_status === "unavailable") badges.push({ label: "✗ Unavail", tone: "red" });
  else badges.push({ label: "? Avail", tone: "grey" });
  if (r.required_skill_count > 0) {
    const title = r.missing_skills.length > 0 ? "Missing: " + r.missing_skills.join(", ") : undefined;
    if (r.missing_skills.length === 0) badges.push({ label: "✓ Skills", tone: "green" });
    else if (r.matching_skill_count === 0) badges.push({ label: "✗ Skills", tone: "red", title });
    else
      badges.push({
        label: `${r.matching_skill_count}/${r.required_skill_count} skills`,
        tone: "amber",
        title,
      });
    if (!r.has_pay_rate) badges.push({ label: "No pay rate", tone: "grey" });
  }
  const hours = `${r.hours_this_week.toFixed(1)}h already this week`;
  if (r.would_exceed_weekly_limit) badges.push({ label: "OT risk", tone: "red", title: hours });
  if (r.approaching_overtime) badges.push({ label: "Near OT", tone: "amber", title: hours });
  if (r.has_conflict) badges.push({ label: "Conflict", tone: "red" });
  return badges;
}

/** The line under the pickup switch. */
export function pickupHint(assignedCount: number, open: boolean, status: string): string {
  if (assignedCount > 0) return "Staff assigned — not claimable.";
  if (open)
    return (
      "Eligible staff can claim this shift from the mobile app" +
      (status === "draft" ? " once it's published" : "") +
      "."
    );
  return "Turn on to let staff claim this shift.";
}

export function pendingClaimsText(count: number): string {
  return `${count} pending claim${count === 1 ? "" : "s"}`;
}
