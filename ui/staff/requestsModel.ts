// The staff page's request rules as plain functions: checking a time-off request before it is
// sent, what each of my requests reads, and which ones I can still withdraw.
import type { MyClaim, MySwap, MyTimeOff } from "./types";

export const TIME_OFF_KINDS = [
  { value: "vacation", label: "Vacation" },
  { value: "sick", label: "Sick" },
  { value: "personal", label: "Personal" },
  { value: "other", label: "Other" },
] as const;

export const REQUEST_TEXT_LIMIT = 1000;
const MAX_DAYS_AHEAD = 365;
const MAX_LENGTH_DAYS = 92;

const DATE = /^\d{4}-\d{2}-\d{2}$/;

function dayNumber(text: string): number | null {
  if (!DATE.test(text)) return null;
  const [y, m, d] = text.split("-").map(Number);
  const ms = Date.UTC(y, m - 1, d);
  const back = new Date(ms);
  // 2026-02-30 is not a date.
  if (back.getUTCFullYear() !== y || back.getUTCMonth() !== m - 1 || back.getUTCDate() !== d) return null;
  return ms / 86_400_000;
}

/**
 * What stops a time-off request from being sent, or null. `today` is the organisation's date;
 * the service checks the same rules again.
 */
export function timeOffProblem(
  startDate: string,
  endDate: string,
  reason: string,
  today: string,
): string | null {
  const start = dayNumber(startDate);
  const end = dayNumber(endDate);
  const now = dayNumber(today);
  if (start === null) return "Choose the first day off.";
  if (end === null) return "Choose the last day off.";
  if (end < start) return "The last day cannot be before the first.";
  if (now !== null && start < now) return "Time off cannot start in the past.";
  if (now !== null && end - now > MAX_DAYS_AHEAD) return "Time off can be asked at most a year ahead.";
  if (end - start + 1 > MAX_LENGTH_DAYS) return `One request covers at most ${MAX_LENGTH_DAYS} days.`;
  if (reason.length > REQUEST_TEXT_LIMIT) return `Keep the reason under ${REQUEST_TEXT_LIMIT} characters.`;
  return null;
}

const TIME_OFF_STATUS: Record<string, string> = {
  pending: "Pending",
  approved: "Approved",
  declined: "Declined",
  cancelled: "Cancelled",
};

const SWAP_STATUS: Record<string, string> = {
  pending: "Awaiting Staff",
  accepted_by_staff: "Staff Accepted",
  declined_by_staff: "Staff Declined",
  approved: "Approved",
  rejected: "Rejected",
  cancelled: "Cancelled",
};

const CLAIM_STATUS: Record<string, string> = {
  pending: "Pending",
  approved: "Approved",
  declined: "Declined",
  cancelled: "Cancelled",
  expired: "Expired",
};

const label = (table: Record<string, string>, status: string) =>
  Object.hasOwn(table, status) ? table[status] : status;

export const timeOffStatusText = (status: string) => label(TIME_OFF_STATUS, status);
export const swapStatusText = (status: string) => label(SWAP_STATUS, status);
export const claimStatusText = (status: string) => label(CLAIM_STATUS, status);

/** Pending, or approved and not yet begun. */
export function canWithdrawTimeOff(
  request: Pick<MyTimeOff, "status" | "start_date">,
  today: string,
): boolean {
  return request.status === "pending" || (request.status === "approved" && request.start_date > today);
}

/** My own offer, while no manager has decided it. */
export const canWithdrawSwap = (swap: Pick<MySwap, "mine" | "status">) =>
  swap.mine && (swap.status === "pending" || swap.status === "accepted_by_staff");

/** An offer made to me (or to anyone) that nobody has answered yet. */
export const isOfferToAnswer = (swap: Pick<MySwap, "mine" | "status">) =>
  !swap.mine && swap.status === "pending";

export const canWithdrawClaim = (claim: Pick<MyClaim, "status">) => claim.status === "pending";

/** Shifts I already asked to take, so the open list does not offer them twice. */
export function claimedShiftIds(claims: readonly Pick<MyClaim, "shift_id" | "status">[]): Set<string> {
  return new Set(claims.filter((c) => c.status === "pending").map((c) => c.shift_id));
}
