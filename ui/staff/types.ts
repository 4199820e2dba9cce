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

/** A line of the person's own notification list. */
export interface StaffNotification {
  id: string;
  kind: string;
  title: string;
  body: string | null;
  shift_id: string | null;
  created_at: string;
  read_at: string | null;
}

/** A shift as the request screens show it: one of mine to offer, or an open one to claim. */
export interface RequestShift {
  id: string;
  start_at: string;
  end_at: string;
  timezone: string;
  location_name: string | null;
  service_type_name?: string | null;
}

export interface MyTimeOff {
  id: string;
  start_date: string;
  end_date: string;
  kind: string;
  reason: string | null;
  status: string;
  manager_note?: string | null;
}

export interface MySwap {
  id: string;
  shift_id: string;
  status: string;
  requester_name: string;
  target_name: string | null;
  shift_start_at: string;
  shift_end_at: string;
  timezone: string;
  location_name: string | null;
  note: string | null;
  /** Mine to withdraw, or offered to me to answer. */
  mine: boolean;
}

export interface MyClaim {
  id: string;
  shift_id: string;
  status: string;
  start_at: string;
  end_at: string;
  timezone: string;
  location_name: string | null;
  note: string | null;
}

/** Everything the request screens read in one go. */
export interface MyRequests {
  time_off: MyTimeOff[];
  swaps: MySwap[];
  claims: MyClaim[];
  open_shifts: RequestShift[];
  my_shifts: RequestShift[];
  time_off_enabled: boolean;
}
