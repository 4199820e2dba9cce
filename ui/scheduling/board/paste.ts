// A copied card pasted into another cell: a new draft shift with the same wall-clock start and
// length in the shift's own zone, the same details and service segments, for the row's person
// or open. A pasted shift never joins the copied one's series.
import { minuteOfDay } from "../grid/wallTime";
import type { CreateShiftRequest, Segment, Shift } from "../types";
import { OPEN_ROW, type DropTarget, type ZoneOps } from "./boardModel";

export interface PastePlan {
  request: CreateShiftRequest;
  /** The person to assign after creating, or null for the open row. */
  staffId: string | null;
}

export function planPaste(
  shift: Shift,
  segments: readonly Segment[],
  target: DropTarget,
  zones: ZoneOps,
  orgId: string,
): PastePlan {
  const zone = zones.zoneOf(shift);
  const wallStart = zones.wall(shift.start_at, zone);
  const [y, m, d] = target.day.split("-").map(Number);
  const startAt = zones.instantOf(Date.UTC(y, m - 1, d) / 60000 + minuteOfDay(wallStart), zone);
  const shiftBy = Date.parse(startAt) - Date.parse(shift.start_at);
  const moved = (instant: string) => new Date(Date.parse(instant) + shiftBy).toISOString();
  const staffId = target.row === OPEN_ROW ? null : target.row;
  const request: CreateShiftRequest = {
    org_id: orgId,
    start_at: startAt,
    end_at: moved(shift.end_at),
    client_id: shift.client_id,
    service_type_id: shift.service_type_id,
    location_id: shift.location_id,
    notes: shift.notes,
    break_minutes: shift.break_minutes,
    publish: false,
    open_for_pickup: staffId === null && shift.open_for_pickup,
  };
  if (segments.length > 0) {
    request.segments = segments.map((s) => ({
      service_type_id: s.service_type_id,
      start_at: moved(s.start_at),
      end_at: moved(s.end_at),
    }));
  }
  return { request, staffId };
}
