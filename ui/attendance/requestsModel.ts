// The requests screen's rules as plain functions: badges, counts, the shared search, the status
// chips, the shift and date cells, the approval notice and the empty states.
import { format } from "date-fns";
import type { Claim } from "../core/requests/claims";
import { zonedWallClock, zoneSuffix } from "../core/time";
import type { SwapRequest, TimeOffRequest } from "./types";

export type RequestTab = "swaps" | "claims" | "timeOff";
export type BadgeTone = "yellow" | "blue" | "grey" | "lightGrey" | "green" | "red";

export interface Badge {
  label: string;
  tone: BadgeTone;
}

const SWAP_BADGES: Record<string, Badge> = {
  pending: { label: "Awaiting Staff", tone: "yellow" },
  accepted_by_staff: { label: "Staff Accepted", tone: "blue" },
  declined_by_staff: { label: "Staff Declined", tone: "grey" },
  approved: { label: "Approved", tone: "green" },
  rejected: { label: "Rejected", tone: "red" },
  cancelled: { label: "Cancelled", tone: "lightGrey" },
};

const CLAIM_BADGES: Record<string, Badge> = {
  pending: { label: "Pending", tone: "yellow" },
  approved: { label: "Approved", tone: "green" },
  declined: { label: "Declined", tone: "red" },
  cancelled: { label: "Cancelled", tone: "grey" },
  expired: { label: "Expired", tone: "grey" },
};

const TIME_OFF_BADGES: Record<string, Badge> = {
  pending: { label: "Pending", tone: "yellow" },
  approved: { label: "Approved", tone: "green" },
  declined: { label: "Declined", tone: "red" },
  cancelled: { label: "Cancelled", tone: "grey" },
};

const BADGES: Record<RequestTab, Record<string, Badge>> = {
  swaps: SWAP_BADGES,
  claims: CLAIM_BADGES,
  timeOff: TIME_OFF_BADGES,
};

/** The badge of a status on a tab; a status without a label shows its raw text in grey. */
export function statusBadge(tab: RequestTab, status: string): Badge {
  const table = BADGES[tab];
  return Object.hasOwn(table, status) ? table[status] : { label: status, tone: "grey" };
}

const KIND_LABELS: Record<string, string> = {
  vacation: "Vacation",
  sick: "Sick",
  personal: "Personal",
  other: "Other",
};

export function kindLabel(kind: string): string {
  return Object.hasOwn(KIND_LABELS, kind) ? KIND_LABELS[kind] : kind;
}

/** A manager can still approve or reject it. */
export const swapNeedsReview = (swap: Pick<SwapRequest, "status">) =>
  swap.status === "pending" || swap.status === "accepted_by_staff";

export interface RequestCounts {
  swaps: number;
  claims: number;
  timeOff: number;
  total: number;
}

/** What awaits a decision on each tab. */
export function requestCounts(
  swaps: readonly Pick<SwapRequest, "status">[],
  claims: readonly Pick<Claim, "status">[],
  timeOff: readonly Pick<TimeOffRequest, "status">[],
): RequestCounts {
  const counts = {
    swaps: swaps.filter(swapNeedsReview).length,
    claims: claims.filter((c) => c.status === "pending").length,
    timeOff: timeOff.filter((t) => t.status === "pending").length,
  };
  return { ...counts, total: counts.swaps + counts.claims + counts.timeOff };
}

// ---------------------------------------------------------------------------
// Search

function matches(fields: readonly (string | null | undefined)[], needle: string): boolean {
  if (needle === "") return true;
  return fields
    .filter((field): field is string => !!field)
    .join(" ")
    .toLowerCase()
    .includes(needle);
}

const needleOf = (search: string) => search.trim().toLowerCase();

export function searchSwaps(rows: readonly SwapRequest[], search: string): SwapRequest[] {
  const needle = needleOf(search);
  return rows.filter((r) =>
    matches([r.requester_name, r.target_name, r.location_name, r.service_type_name, r.note], needle),
  );
}

export function searchClaims(rows: readonly Claim[], search: string): Claim[] {
  const needle = needleOf(search);
  return rows.filter((r) => matches([r.staff_name, r.location_name, r.service_type_name, r.note], needle));
}

/** Matches the kind's code ("vacation"), not its label. */
export function searchTimeOff(rows: readonly TimeOffRequest[], search: string): TimeOffRequest[] {
  const needle = needleOf(search);
  return rows.filter((r) => matches([r.staff_name, r.kind, r.reason], needle));
}

/** "1 request", "3 claims". */
export function rowCountText(count: number, noun: "request" | "claim"): string {
  return `${count} ${noun}${count === 1 ? "" : "s"}`;
}

// ---------------------------------------------------------------------------
// Status chips

export interface StatusFilter {
  id: string;
  label: string;
  /** The statuses shown; null shows every row. */
  statuses: readonly string[] | null;
}

export const STATUS_FILTERS: Record<RequestTab, readonly StatusFilter[]> = {
  swaps: [
    { id: "review", label: "Needs Review", statuses: ["pending", "accepted_by_staff"] },
    { id: "all", label: "All", statuses: null },
    { id: "approved", label: "Approved", statuses: ["approved"] },
    { id: "rejected", label: "Rejected", statuses: ["rejected"] },
  ],
  claims: [
    { id: "pending", label: "Pending", statuses: ["pending"] },
    { id: "all", label: "All", statuses: null },
    { id: "approved", label: "Approved", statuses: ["approved"] },
    { id: "declined", label: "Declined", statuses: ["declined"] },
  ],
  timeOff: [
    { id: "pending", label: "Pending", statuses: ["pending"] },
    { id: "all", label: "All", statuses: null },
    { id: "approved", label: "Approved", statuses: ["approved"] },
    { id: "declined", label: "Declined", statuses: ["declined"] },
  ],
};

export const INITIAL_FILTERS: Record<RequestTab, string> = {
  swaps: "review",
  claims: "pending",
  timeOff: "pending",
};

export function findFilter(tab: RequestTab, id: string): StatusFilter {
  return STATUS_FILTERS[tab].find((f) => f.id === id) ?? STATUS_FILTERS[tab][0];
}

/** The rows a chip shows, in the service's order. */
export function applyStatusFilter<T extends { status: string }>(
  rows: readonly T[],
  filter: StatusFilter,
): T[] {
  const { statuses } = filter;
  return statuses === null ? [...rows] : rows.filter((r) => statuses.includes(r.status));
}

// ---------------------------------------------------------------------------
// Cells

export interface ShiftCellText {
  /** "Mon 14 Dec" */
  day: string;
  /** "9:00 AM – 5:00 PM" with the zone's suffix when it differs from the computer's. */
  times: string;
}

/** The shift's day and times in its own zone. */
export function shiftCellText(startAt: string, endAt: string, zone: string): ShiftCellText {
  const tz = zone || "UTC";
  const start = zonedWallClock(startAt, tz);
  const end = zonedWallClock(endAt, tz);
  return {
    day: format(start, "EEE d MMM"),
    times: `${format(start, "h:mm a")} – ${format(end, "h:mm a")}${zoneSuffix(tz, startAt)}`,
  };
}

function calendarDate(text: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  return match ? new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3])) : null;
}

/** "Mon 14 Dec", or "Mon 14 Dec – Wed 16 Dec"; the dates are calendar dates, never shifted by a zone. */
export function timeOffDates(startDate: string, endDate: string): string {
  const text = (value: string) => {
    const date = calendarDate(value);
    return date ? format(date, "EEE d MMM") : value;
  };
  return startDate === endDate ? text(startDate) : `${text(startDate)} – ${text(endDate)}`;
}

/** "1 shift assigned", "3 shifts assigned"; null for none. */
export function conflictText(count: number): string | null {
  if (!(count > 0)) return null;
  return `${count} shift${count === 1 ? "" : "s"} assigned`;
}

/** The amber notice after approving time off over shifts the person still holds; null for none. */
export function approvalNotice(conflicts: number): string | null {
  if (conflicts <= 0) return null;
  return (
    `Approved — heads up: ${conflicts} shift${conflicts === 1 ? " is" : "s are"} still assigned to this ` +
    "person inside the range. Reassign or cancel them from the Schedule."
  );
}

export interface EmptyText {
  title: string;
  /** Text, or for claims under "Pending" the parts around the quoted "Open for pickup". */
  hint: string;
}

const ADJUST = "Try adjusting the filter.";

/** What an empty tab says under its chip. */
export function emptyText(tab: RequestTab, filterId: string): EmptyText {
  const first = filterId === STATUS_FILTERS[tab][0].id;
  switch (tab) {
    case "swaps":
      return { title: "No swap requests found", hint: first ? "Nothing pending your approval." : ADJUST };
    case "claims":
      return {
        title: "No open-shift claims found",
        hint: first
          ? 'Nothing pending your approval. Flag a shift "Open for pickup" to let staff claim it.'
          : ADJUST,
      };
    case "timeOff":
      return {
        title: "No time-off requests found",
        hint: first ? "Nothing pending your approval. Staff request time off from the mobile app." : ADJUST,
      };
  }
}
