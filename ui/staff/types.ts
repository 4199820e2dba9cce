// What the staff clock page reads and sends.

export interface StaffSession {
  token: string;
  full_name: string;
  staff_id: string;
  org_id: string;
}

export interface StaffShift {
  id: string;
  start_at: string;
  end_at: string;
  timezone: string;
  location_name: string | null;
  client_name: string | null;
  status: string;
  /** Minutes late now, or null when not late (the service applies the organisation's threshold). */
  late_minutes?: number | null;
}

export interface MissedShift {
  id: string;
  start_at: string;
  end_at: string;
  timezone: string;
  location_name: string | null;
  client_name: string | null;
  staff_responded_at: string | null;
  staff_reason_code: string | null;
  staff_reason: string | null;
  resolution: string;
}

export interface StaffToday {
  clock_enabled: boolean;
  breaks_enabled: boolean;
  clocked_in: boolean;
  on_break: boolean;
  /** The shift the open clock-in belongs to. */
  current_shift_id?: string | null;
  clocked_in_at?: string | null;
  shifts: StaffShift[];
  missed: MissedShift[];
}

export type PunchType = "clock_in" | "break_start" | "break_end" | "clock_out";

export interface Position {
  latitude: number;
  longitude: number;
}
