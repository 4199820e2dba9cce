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

export interface AdminPunch {
  orgId: string;
  staffId: string;
  shiftId?: string | null;
  /** A punch entered after the fact; now when left out. */
  occurredAt?: string | null;
}

function adminBody({ orgId, staffId, shiftId, occurredAt }: AdminPunch): Record<string, string> {
  const body: Record<string, string> = { org_id: orgId, staff_id: staffId };
  if (shiftId) body.shift_id = shiftId;
  if (occurredAt) body.occurred_at = occurredAt;
  return body;
}

export const adminClockIn = (punch: AdminPunch) =>
  serviceRequest("POST", "/api/clock-admin/in", adminBody(punch));

export const adminClockOut = (punch: AdminPunch) =>
  serviceRequest("POST", "/api/clock-admin/out", adminBody(punch));

export const adjustClockEvent = (id: string, newTime: string) =>
  serviceRequest("POST", `/api/clock-events/${seg(id)}/adjust`, { new_time: newTime });

export const deleteClockEvent = (id: string) => serviceRequest("DELETE", `/api/clock-events/${seg(id)}`);

/** A person's punches since `from`, deleted ones included, each with its trail. */
export const listClockHistory = (staffId: string, from: string) =>
  serviceRequest<HistoryEvent[]>("GET", `/api/staff/${seg(staffId)}/clock-events${optionalQuery({ from })}`);
