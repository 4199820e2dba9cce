// One thin wrapper per attendance endpoint. Refusals reach the caller as the transport's error,
// whose message is the service's text.
import { optionalQuery, serviceRequest } from "../core/transport";
import type {
  HistoryEvent,
  LateRow,
  NoShowFlag,
  NoShowSummary,
  Outcome,
  PresenceRow,
  ResolutionFilter,
  SwapRequest,
  TimeOffApproval,
} from "./types";

export { listLocations } from "../core/reference";

const seg = encodeURIComponent;

/** `revalidate` on timed reloads: an unchanged board is answered 304 and the last rows reused. */
export const listWhosIn = (revalidate = false) =>
  serviceRequest<PresenceRow[]>("GET", "/api/whos-in", undefined, false, { revalidate });

export const listLate = (revalidate = false) =>
  serviceRequest<LateRow[]>("GET", "/api/attendance/late", undefined, false, { revalidate });

export const listNoShows = (resolution: ResolutionFilter | "") =>
  serviceRequest<NoShowFlag[]>("GET", `/api/no-shows${optionalQuery({ resolution })}`);

export const getNoShowSummary = () => serviceRequest<NoShowSummary>("GET", "/api/no-shows/summary");

/** The note is trimmed and left out when blank. */
export function resolveNoShow(id: string, resolution: Outcome, note: string): Promise<unknown> {
  const body: Record<string, string> = { resolution };
  const trimmed = note.trim();
  if (trimmed !== "") body.note = trimmed;
  return serviceRequest("POST", `/api/no-shows/${seg(id)}/resolve`, body);
}

export const removeNoShow = (id: string) => serviceRequest("DELETE", `/api/no-shows/${seg(id)}`);

export {
  adjustClockEvent,
  adminClockIn,
  adminClockOut,
  deleteClockEvent,
  type AdminPunch,
} from "../core/clockAdmin";

/** A person's punches since `from`, deleted ones included, each with its trail. */
export const listClockHistory = (staffId: string, from: string) =>
  serviceRequest<HistoryEvent[]>("GET", `/api/staff/${seg(staffId)}/clock-events${optionalQuery({ from })}`);

export { approveClaim, declineClaim, listClaims } from "../core/requests/claims";

export const listSwapRequests = () => serviceRequest<SwapRequest[]>("GET", "/api/swap-requests");

export const approveSwap = (id: string) => serviceRequest("POST", `/api/swap-requests/${seg(id)}/approve`);

export const rejectSwap = (id: string) => serviceRequest("POST", `/api/swap-requests/${seg(id)}/reject`);

export { listTimeOff } from "../core/requests/timeOff";

/** The answer lists the shifts the person still holds inside the range; they are never unassigned. */
export async function approveTimeOff(
  id: string,
  managerNote: string | null = null,
): Promise<TimeOffApproval> {
  const answer = await serviceRequest<Partial<TimeOffApproval> | undefined>(
    "POST",
    `/api/time-off/${seg(id)}/approve`,
    { manager_note: managerNote },
  );
  return { conflicting_shifts: Array.isArray(answer?.conflicting_shifts) ? answer.conflicting_shifts : [] };
}

export const declineTimeOff = (id: string, managerNote: string | null = null) =>
  serviceRequest("POST", `/api/time-off/${seg(id)}/decline`, { manager_note: managerNote });
