// Records and enumerations of the shift endpoints, as the service sends them (snake_case JSON, used as
// they come). Instants are UTC ISO-8601 strings; dates YYYY-MM-DD; times of day HH:MM:SS.

export type ShiftStatus = "draft" | "published" | "in_progress" | "completed" | "missed" | "cancelled";

export const SHIFT_STATUSES: readonly ShiftStatus[] = [
  "draft",
  "published",
  "in_progress",
  "completed",
  "missed",
  "cancelled",
];

export const SHIFT_STATUS_LABELS: Record<ShiftStatus, string> = {
  draft: "Draft",
  published: "Published",
  in_progress: "In progress",
  completed: "Completed",
  missed: "Missed",
  cancelled: "Cancelled",
};

/** Which occurrences of a series a change applies to. A one-off shift is always sent "this_only". */
export type EditScope = "this_only" | "this_and_future" | "all_in_series";

export const EDIT_SCOPES: readonly EditScope[] = ["this_only", "this_and_future", "all_in_series"];

export const EDIT_SCOPE_LABELS: Record<EditScope, string> = {
  this_only: "This shift only",
  this_and_future: "This and following shifts",
  all_in_series: "All shifts in series",
};

/** "cancel" keeps the shift as a cancelled record; "delete" removes it permanently. */
export type RemovalMode = "cancel" | "delete";

export type ApprovalType = "payroll" | "billing";

export interface Shift {
  id: string;
  org_id: string;
  start_at: string;
  /** May fall on the next calendar day (overnight shift). */
  end_at: string;
  status: ShiftStatus;
  series_id: string | null;
  client_id: string | null;
  service_type_id: string | null;
  /** Decides the shift's zone: the location's, else the organisation's. */
  location_id: string | null;
  notes: string | null;
  /** Paid break allowance; null means none. */
  break_minutes: number | null;
  open_for_pickup: boolean;
  cancellation_reason: string | null;
}

/** One row of the flattened list view. */
export interface ShiftDetail {
  shift_id: string;
  start_at: string;
  end_at: string;
  /** Earliest clock-in recorded on the shift. */
  actual_start_at: string | null;
  /** Latest clock-out recorded on the shift. */
  actual_end_at: string | null;
  status: ShiftStatus;
  series_id: string | null;
  location_id: string | null;
  location_name: string | null;
  client_name: string | null;
  service_type_name: string | null;
  /** Assigned staff names joined with ", "; null or empty when nobody is assigned. */
  staff_names: string | null;
  open_for_pickup: boolean;
  notes: string | null;
  payroll_approved: boolean;
  billing_approved: boolean;
}

/** Assignment as the range list returns it. */
export interface RangeAssignment {
  shift_id: string;
  staff_id: string;
}

/** Assignment as one shift's list returns it. */
export interface ShiftAssignment {
  id: string;
  staff_id: string;
  staff_name: string | null;
}

/** A split shift's contiguous service portion. */
export interface Segment {
  id: string;
  shift_id: string;
  service_type_id: string;
  start_at: string;
  end_at: string;
}

/** Segment input with instants, for creating or updating one shift. */
export interface SegmentInput {
  service_type_id: string;
  start_at: string;
  end_at: string;
}

/** Segment input with times of day (HH:MM:SS), copied to every occurrence of a series. */
export interface SeriesSegmentInput {
  service_type_id: string;
  start_time: string;
  end_time: string;
}

export interface CreateShiftRequest {
  org_id: string;
  start_at: string;
  end_at: string;
  client_id?: string | null;
  service_type_id?: string | null;
  location_id?: string | null;
  notes?: string | null;
  break_minutes?: number | null;
  publish?: boolean;
  open_for_pickup?: boolean;
  segments?: SegmentInput[];
}

export interface UpdateShiftRequest {
  start_at: string;
  end_at: string;
  client_id?: string | null;
  service_type_id?: string | null;
  location_id?: string | null;
  notes?: string | null;
  break_minutes?: number | null;
  /** An empty list removes the split; leaving the member out keeps the segments as they are. */
  segments?: SegmentInput[];
  scope: EditScope;
}

export interface SeriesRequest {
  org_id: string;
  /** FREQ=DAILY|WEEKLY|MONTHLY, optional INTERVAL, BYDAY, and UNTIL or COUNT. */
  rrule: string;
  /** HH:MM:SS in the shift's zone; an end before the start runs into the next day. */
  start_time: string;
  end_time: string;
  min_staff: number;
  /** First date the series may start on (YYYY-MM-DD); without it the service starts from today. */
  start_date?: string;
  client_id?: string;
  service_type_id?: string;
  location_id?: string;
  notes?: string;
  break_minutes?: number | null;
  publish?: boolean;
  segments?: SeriesSegmentInput[];
}

export interface SeriesCreated {
  job_id: string;
}

export interface Job {
  /** "running" while work remains, "completed" on success; anything else is a failure. */
  status: string;
}

export type JobOutcome = "running" | "completed" | "failed";

export function jobOutcome(job: Job): JobOutcome {
  if (job.status === "running" || job.status === "completed") return job.status;
  return "failed";
}

export interface CopyWeekRequest {
  source_week_start: string;
  target_week_start: string;
  copy_assignments: boolean;
}

export interface CopyWeekResult {
  shifts_created: number;
  duplicates_skipped: number;
  assignments_copied: number;
  assignments_skipped: number;
  /** The change set the copies were journalled into: undoing it removes them. */
  change_set_id?: string;
}

export interface AssignResult {
  /** Required skills the person lacks; the assignment is made regardless. */
  missing_skills: string[];
}

export interface Recommendation {
  staff_id: string;
  full_name: string;
  score: number;
  has_conflict: boolean;
  has_pay_rate: boolean;
  required_skill_count: number;
  matching_skill_count: number;
  missing_skills: string[];
  /** "available", "unavailable"; anything else means no availability on record. */
  availability_status: string;
  would_exceed_weekly_limit: boolean;
  approaching_overtime: boolean;
  hours_this_week: number;
}

export interface ShiftClockEvent {
  id: string;
  staff_id: string;
  staff_name: string;
  /** "clock_in", "break_start", "break_end" or the clock-out kind. */
  event_type: string;
  occurred_at: string;
  is_adjusted: boolean;
  original_occurred_at: string | null;
  adjusted_by_name: string | null;
}

/** Completed and cancelled shifts cannot be moved or resized from the grids. */
export function isLockedShift(shift: Pick<Shift, "status">): boolean {
  return shift.status === "completed" || shift.status === "cancelled";
}

export function isUnassignedDetail(row: Pick<ShiftDetail, "staff_names">): boolean {
  return row.staff_names === null || row.staff_names.trim() === "";
}

/** Why a person cannot take a shift: a code and a sentence one can act on. */
export interface EligibilityReason {
  /** "time_off", "overlap", "outside_availability", "missing_skills", "over_weekly_hours", … */
  code: string;
  text: string;
}

/** One active staff member's fitness for a shift (or for a moved window of it). */
export interface Eligibility {
  staff_id: string;
  full_name: string;
  /** True exactly when `reasons` is empty. */
  eligible: boolean;
  reasons: EligibilityReason[];
}
