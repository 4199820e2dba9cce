// Records of the settings screen. Locations, service types, skills and the
// work settings are shared records and live in ui/core/reference.ts.
import type { Role } from "../core/stores/sessionStore";

/** An office user account. */
export interface TeamMember {
  id: string;
  full_name: string;
  email: string;
  /** One of the four roles; anything else is shown as it is. */
  role: string;
  /** null: organisation-wide; otherwise the location the account is scoped to. */
  location_id: string | null;
  active: boolean;
}

/** Roles an account can be created with here: never the owner. */
export type NewAccountRole = Exclude<Role, "owner">;

export interface NewAccount {
  org_id: string;
  full_name: string;
  email: string;
  /** The temporary password, shared with the person by hand. */
  password: string;
  role: NewAccountRole;
  location_id: string | null;
}

/** A pending invitation for a staff member to get a login. */
export interface OrgInvite {
  id: string;
  staff_id: string;
  email: string;
}

export interface GeocodeResult {
  label: string;
  context?: string | null;
  latitude: number;
  longitude: number;
  /** The text to store as the location's address. */
  address: string;
}

export interface PayRate {
  id: string;
  staff_name: string;
  skill_name: string;
  /** Dollars per hour. */
  rate: number;
  /** YYYY-MM-DD, the first day the rate applies. */
  effective_date: string;
}

export interface BulkAdjustment {
  skill_id: string;
  /** Dollars per hour, positive or negative, never 0. */
  delta: number;
  effective_date: string;
}

export interface BulkResult {
  updated: number;
}

export interface BillingRate {
  id: string;
  service_type_id: string;
  service_type_name: string;
  /** null: the default rate of the service type. */
  client_id: string | null;
  client_name: string | null;
  rate: number;
  effective_date: string;
}

export interface NewBillingRate {
  service_type_id: string;
  client_id: string | null;
  rate: number;
  effective_date: string;
}

export interface PermissionGrant {
  role: string;
  permission: string;
  granted: boolean;
}

export interface ShiftPolicy {
  cancel_cutoff_minutes: number;
  edit_cutoff_minutes: number;
  reassign_cutoff_minutes: number;
  open_shift_auto_approve: boolean;
  no_show_auto_flag: boolean;
  no_show_grace_after_end_minutes: number;
  late_threshold_minutes: number;
}

export const DEFAULT_SHIFT_POLICY: ShiftPolicy = {
  cancel_cutoff_minutes: 0,
  edit_cutoff_minutes: 0,
  reassign_cutoff_minutes: 0,
  open_shift_auto_approve: false,
  no_show_auto_flag: true,
  no_show_grace_after_end_minutes: 15,
  late_threshold_minutes: 10,
};

export interface MobileSettings {
  mobile_clock_enabled: boolean;
  mobile_availability_enabled: boolean;
  mobile_time_off_enabled: boolean;
  geofence_enabled: boolean;
  /** Metres, 20 to 5000 (the service checks the range). */
  geofence_radius_meters: number;
}

/**
 * What a write would do, answered by `?dry_run=true` without storing anything.
 * Beside the sentence the service adds its own counts (shifts affected, cost
 * change, …); which ones depends on the write.
 */
export interface DryRun {
  dry_run: true;
  summary: string;
  [detail: string]: unknown;
}
