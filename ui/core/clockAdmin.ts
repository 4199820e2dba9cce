// A manager's clock calls: punches entered for a person, and corrections to recorded punches.
// Used by Who's In, the clock history and the shift panel's timesheet.
import { serviceRequest } from "./transport";

const seg = encodeURIComponent;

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
