// Records of the presence board, the lateness band, the missed-shift queue and the clock history.

export interface PresenceRow {
  staff_id: string;
  full_name: string;
  employment_type: string | null;
  is_clocked_in: boolean;
  on_break: boolean;
  clocked_in_at: string | null;
  location_name: string | null;
  client_id: string | null;
  client_name: string | null;
  shift_id: string | null;
  /** The phone the clock-in came from; null when a manager entered it. */
  device_id: string | null;
}

export interface LateRow {
  shift_id: string;
  staff_id: string;
  staff_name: string;
  minutes_late: number;
  location_name: string | null;
  client_name: string | null;
  /** The shift's start, so lateness can tick between loads. */
  start_at?: string | null;
}

export type Resolution = "pending" | "unexcused" | "excused" | "worked";
export type Outcome = Exclude<Resolution, "pending">;
export type ResolutionFilter = Resolution | "all";

export interface NoShowFlag {
  id: string;
  staff_id: string;
  staff_name: string;
  start_at: string;
  end_at: string;
  timezone: string;
  client_name: string | null;
  location_name: string | null;
  service_type_name: string | null;
  flagged_at: string;
  source: string;
  staff_responded_at: string | null;
  staff_reason_code: string | null;
  staff_reason: string | null;
  resolution: Resolution | (string & {});
  resolved_by_name: string | null;
  resolution_note: string | null;
}

export interface NoShowSummary {
  pending: number;
  unexcused: number;
  excused: number;
  worked: number;
}

/** A punch as the shift panel lists it. */
export interface ClockEvent {
  id: string;
  staff_id: string;
  staff_name: string;
  /** "clock_in", "break_start", "break_end"; any other kind is a clock-out. */
  event_type: string;
  occurred_at: string;
  is_adjusted: boolean;
  original_occurred_at: string | null;
  adjusted_by_name: string | null;
}

/** One entry of a punch's trail: who changed it when, the time before and after. */
export interface Correction {
  action: string;
  before: string | null;
  after: string | null;
  by_name: string | null;
  at: string;
}

/** A punch in a person's history: with its shift and its trail, kept (struck through) once deleted. */
export interface HistoryEvent extends ClockEvent {
  shift_id: string | null;
  shift_start_at?: string | null;
  shift_end_at?: string | null;
  timezone?: string | null;
  location_name?: string | null;
  client_name?: string | null;
  device_id?: string | null;
  deleted?: boolean;
  deleted_at?: string | null;
  deleted_by_name?: string | null;
  corrections?: Correction[];
}

export type SwapStatus =
  "pending" | "accepted_by_staff" | "declined_by_staff" | "approved" | "rejected" | "cancelled";

/** A staff member handing a shift to a colleague. */
export interface SwapRequest {
  id: string;
  status: SwapStatus | (string & {});
  requester_name: string;
  /** Null while nobody is named. */
  target_name: string | null;
  shift_start_at: string;
  shift_end_at: string;
  timezone: string;
  location_name: string | null;
  service_type_name: string | null;
  service_type_color: string | null;
  note: string | null;
  created_at: string;
}

export type { TimeOffKind, TimeOffRequest, TimeOffStatus } from "../core/requests/timeOff";

export interface TimeOffApproval {
  conflicting_shifts: unknown[];
}
