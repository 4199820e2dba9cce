// Records of the dashboard, the reports and forecasts, the money figures and the audit trail.

/** One placed widget, as the service stores it. */
export interface LayoutItem {
  i: string;
  type: string;
  x: number;
  y: number;
  w: number;
  h: number;
}

export type Bucket = "day" | "week" | "month";

export interface FinancialSummary {
  by_service: { name: string; revenue: number; cost: number }[];
  by_client: { name: string; revenue: number }[];
  by_staff: { name: string; cost: number }[];
}

/** `bucket` is the period's first date ("yyyy-MM-dd"), read as a calendar date. */
export interface FinancialBucket {
  bucket: string;
  revenue: number;
  cost: number;
}

export interface StaffHoursRow {
  full_name: string;
  shift_count: number;
  total_hours: number;
}

export interface ClientVisitsRow {
  client_name: string;
  shift_count: number;
  total_hours: number;
}

export interface UnfilledRow {
  start_at: string;
  end_at: string;
  min_staff: number;
  assigned_count: number;
}

export interface RosterRow {
  start_at: string;
  end_at: string;
  status: string;
  client_name: string | null;
  service_type_name: string | null;
  location_name: string | null;
  staff_names: string | null;
}

export interface VarianceRow {
  start_at: string;
  end_at: string;
  actual_start_at: string | null;
  actual_end_at: string | null;
  client_name: string | null;
  staff_names: string | null;
  scheduled_hours: number;
}

/** How a forecast did on the last complete weeks, each predicted from the weeks before it. */
export interface Backtest {
  weeks: { week_start: string; forecast: number; actual: number }[];
  mean_abs_error: number | null;
  mean_abs_pct_error: number | null;
}

export interface StaffingForecastRow {
  day: string;
  location_name: string | null;
  forecast_staff: number;
  rostered_staff: number;
  forecast_hours: number;
  rostered_hours: number;
  sample_weeks: number;
}

export interface StaffingForecast {
  lookback_weeks: number;
  min_confident_weeks: number;
  rows: StaffingForecastRow[];
  backtest?: Backtest | null;
}

export type VolumeTrend = "up" | "down" | "flat";

export interface ClientVolumeRow {
  client_name: string;
  avg_visits_per_week: number;
  avg_hours_per_week: number;
  forecast_visits: number;
  scheduled_visits: number;
  forecast_hours: number;
  scheduled_hours: number;
  trend: VolumeTrend;
  sample_weeks: number;
}

export interface ClientVolumeForecast {
  lookback_weeks: number;
  min_confident_weeks: number;
  horizon_weeks: number;
  rows: ClientVolumeRow[];
  backtest?: Backtest | null;
}

/** A client's money over a range; `client_id` null gathers the shifts without a client. */
export interface ClientMargin {
  client_id: string | null;
  client_name: string | null;
  visit_count: number;
  hours: number;
  revenue: number;
  cost: number;
  margin: number;
}

export interface VisitMargin {
  shift_id: string;
  start_at: string;
  end_at: string;
  service_type_name: string | null;
  staff_names: string | null;
  hours: number;
  revenue: number;
  cost: number;
  margin: number;
}

export interface AuditEntry {
  id: string;
  created_at: string;
  actor_name: string | null;
  action: string;
  table_name: string;
  record_id: string;
  old_data: Record<string, unknown> | null;
  new_data: Record<string, unknown> | null;
  /** The person's bulk change the entry belongs to, when its change was journalled. */
  change_set_id?: string | null;
  change_set_undone?: boolean;
}

export interface PresenceRow {
  staff_id: string;
  full_name: string;
  is_clocked_in: boolean;
  client_name: string | null;
  location_name: string | null;
}

export interface UpcomingShift {
  shift_id: string;
  start_at: string;
  end_at: string;
  location_id: string | null;
  client_name: string | null;
  service_type_name: string | null;
  /** Assigned staff names joined with ", "; null or empty when nobody is assigned. */
  staff_names: string | null;
}
