// Time-off requests: the record and its list, shared by the requests screen and the week board.
import { optionalQuery, serviceRequest } from "../transport";

export type TimeOffKind = "vacation" | "sick" | "personal" | "other";
export type TimeOffStatus = "pending" | "approved" | "declined" | "cancelled";

/** Whole days off; the dates are calendar dates of the organisation's zone. */
export interface TimeOffRequest {
  id: string;
  /** Sent by the service beside the catalogue's fields; the board places days off with it. */
  staff_id?: string;
  staff_name: string;
  start_date: string;
  end_date: string;
  kind: TimeOffKind | (string & {});
  reason: string | null;
  /** Shifts the person still holds inside the range. */
  conflicting_shift_count: number;
  status: TimeOffStatus | (string & {});
  created_at: string;
}

/** Every request, or only those of one status. */
export const listTimeOff = (status?: TimeOffStatus) =>
  serviceRequest<TimeOffRequest[]>("GET", `/api/time-off${optionalQuery({ status })}`);

/** Each person's approved days off among `days` (yyyy-MM-dd), as person → set of days. */
export function daysOffByStaff(
  requests: readonly Pick<TimeOffRequest, "staff_id" | "status" | "start_date" | "end_date">[],
  days: readonly string[],
): Map<string, Set<string>> {
  const out = new Map<string, Set<string>>();
  for (const r of requests) {
    if (r.status !== "approved" || !r.staff_id) continue;
    for (const day of days) {
      if (day < r.start_date || day > r.end_date) continue;
      let set = out.get(r.staff_id);
      if (!set) out.set(r.staff_id, (set = new Set()));
      set.add(day);
    }
  }
  return out;
}
