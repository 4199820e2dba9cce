// Records of the people screens, as the service answers them. Staff, clients, skills and
// service types are the shared reference records of ui/core.
export type { Client, ServiceType, Skill, Staff } from "../core/reference";

/** One pay rate of a staff member: hourly, in dollars, from its date on. */
export interface PayRate {
  id: string;
  skill_id?: string;
  skill_name: string;
  rate: number;
  /** YYYY-MM-DD */
  effective_date: string;
}

/** A billing rate: `client_id` null is the organisation's default for the service type. */
export interface BillingRate {
  id: string;
  client_id: string | null;
  service_type_id: string;
  service_type_name: string;
  rate: number;
  /** YYYY-MM-DD */
  effective_date: string;
}

/** A pending invitation of an existing account to a staff record here. */
export interface OrgInvite {
  id: string;
  staff_id: string | null;
  email: string;
}

/** A weekly window; `day_of_week` 0 is Monday, 6 Sunday. Times are HH:MM:SS. */
export interface AvailabilityWindow {
  day_of_week: number;
  start_time: string;
  end_time: string;
}

export type { ClientSummary, StaffSummary, UpcomingShift } from "../core/peek/summaries";
import type { UpcomingShift } from "../core/peek/summaries";

export type ConflictReason = "outside_availability" | "time_off";

/** An assignment that clashes with the person's availability or approved time off. */
export interface ShiftConflict extends UpcomingShift {
  shift_id: string;
  reason: ConflictReason;
}

/** One of a person's future assignments, as deactivation lists it. */
export interface FutureAssignment extends UpcomingShift {
  shift_id: string;
  /** Too close to its start to be reassigned: it stays assigned even when unassigning. */
  within_cutoff?: boolean;
}

/** What deactivating would do: a sentence and the person's future assignments. */
export interface DeactivationPreview {
  summary: string;
  future_shifts: FutureAssignment[];
}

export interface DeactivationResult {
  summary: string;
  unassigned: FutureAssignment[];
  kept: FutureAssignment[];
}

export interface InviteAnswer {
  invited_user_found: boolean;
}

export type LoginMode = "reset" | "create" | "invite";

export type StatusFilter = "active" | "inactive";
