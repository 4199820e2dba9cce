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
  /** Late now: started, past the organisation's threshold, no clock-in yet (the service decides). */
  is_late?: boolean;
  /** Clocking in and out here needs the phone's position. */
  fenced?: boolean;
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

/** The service's answer to GET /api/staff-app/today. */
export interface TodayAnswer {
  clock_enabled: boolean;
  breaks_enabled: boolean;
  state: "in" | "on_break" | "out";
  /** The shift the open clock-in belongs to. */
  open_shift_id: string | null;
  shifts: StaffShift[];
}

/** What the page shows: today's state and the person's missed shifts. */
export interface StaffToday {
  clock_enabled: boolean;
  breaks_enabled: boolean;
  clocked_in: boolean;
  on_break: boolean;
  current_shift_id: string | null;
  shifts: StaffShift[];
  missed: MissedShift[];
}

export type PunchType = "clock_in" | "break_start" | "break_end" | "clock_out";

export interface Position {
  latitude: number;
  longitude: number;
}
