// The reports screen apart from the drawing: which reports are offered, how each loaded report
// reads as a table, and its CSV file.
import { format } from "date-fns";
import type { CsvValue } from "../core/csv";
import { formatSignedDuration, shiftVariance, zonedWallClock, type VarianceKind } from "../core/time";
import { calendarDate, dateInZone } from "./range";
import type {
  Backtest,
  ClientVisitsRow,
  ClientVolumeForecast,
  RosterRow,
  StaffHoursRow,
  StaffingForecast,
  UnfilledRow,
  VarianceRow,
  VolumeTrend,
} from "./types";

export type ReportType =
  "staff_hours" | "client_visits" | "unfilled" | "roster" | "variance" | "client_demand" | "staffing_demand";

export interface ReportInfo {
  id: ReportType;
  label: string;
  description: string;
  stem: string;
  forecast: boolean;
}

export const REPORTS: readonly ReportInfo[] = [
  {
    id: "staff_hours",
    label: "Staff Hours",
    description: "Total hours and shifts per staff member",
    stem: "staff-hours",
    forecast: false,
  },
  {
    id: "client_visits",
    label: "Client Visits",
    description: "Visit count and hours per client",
    stem: "client-visits",
    forecast: false,
  },
  {
    id: "unfilled",
    label: "Unfilled Shifts",
    description: "Published shifts below minimum staffing",
    stem: "unfilled-shifts",
    forecast: false,
  },
  {
    id: "roster",
    label: "Shift Roster",
    description: "Full shift list with staff and client detail",
    stem: "shift-roster",
    forecast: false,
  },
  {
    id: "variance",
    label: "Shift Variance",
    description: "Scheduled vs actually-worked time (long/short shifts)",
    stem: "shift-variance",
    forecast: false,
  },
  {
    id: "client_demand",
    label: "Client Demand",
    description: "Projected visits and hours per client, against what's booked",
    stem: "client-demand",
    forecast: true,
  },
  {
    id: "staffing_demand",
    label: "Staffing Demand",
    description: "Projected staff needed per day, against who's rostered",
    stem: "staffing-demand",
    forecast: true,
  },
];

export function reportInfo(id: ReportType): ReportInfo {
  return REPORTS.find((r) => r.id === id) ?? REPORTS[0];
}

/** Client reports need client tracking; the staffing forecast stands in for them without it. */
export function offeredReports(clientsEnabled: boolean): ReportInfo[] {
  return REPORTS.filter((r) =>
    clientsEnabled ? r.id !== "staffing_demand" : r.id !== "client_visits" && r.id !== "client_demand",
  );
}

export type LoadedReport =
  | { type: "staff_hours"; rows: StaffHoursRow[] }
  | { type: "client_visits"; rows: ClientVisitsRow[] }
  | { type: "unfilled"; rows: UnfilledRow[] }
  | { type: "roster"; rows: RosterRow[] }
  | { type: "variance"; rows: VarianceRow[] }
  | { type: "staffing_demand"; forecast: StaffingForecast }
  | { type: "client_demand"; forecast: ClientVolumeForecast };

export function rowCount(report: LoadedReport | null): number {
  if (!report) return 0;
  return "rows" in report ? report.rows.length : report.forecast.rows.length;
}

/** The date part of a file name: one day, or From_to_To. */
export function periodText(from: string, to: string): string {
  return from === to ? from : `${from}_to_${to}`;
}

export function csvFileName(type: ReportType, from: string, to: string): string {
  return `${reportInfo(type).stem}-${periodText(from, to)}.csv`;
}

// ---------------------------------------------------------------------------
// Cells

export type Tone = "green" | "amber" | "orange" | "red" | "grey";

export interface Cell {
  text: string;
  tone?: Tone;
}

/** Rostered (or booked) against forecast, whole, halves rounded up. */
export function gapValue(rostered: number, forecast: number): number {
  return Math.floor(rostered - forecast + 0.5) + 0; // + 0 turns -0 into 0
}

export function gapCell(rostered: number, forecast: number, sampleWeeks: number): Cell {
  if (sampleWeeks === 0) return { text: "—", tone: "grey" };
  const d = gapValue(rostered, forecast);
  if (d === 0) return { text: "ok" };
  return d < 0 ? { text: `${-d} short`, tone: "red" } : { text: `${d} over`, tone: "amber" };
}

/** "+2", "0", "-1": the staffing gap in the CSV. */
export function signedGap(rostered: number, forecast: number): string {
  const d = gapValue(rostered, forecast);
  return d > 0 ? `+${d}` : String(d);
}

export function basedOnCell(sampleWeeks: number, minConfident: number): Cell[] {
  if (sampleWeeks === 0) return [{ text: "no history" }];
  const weeks = { text: `${sampleWeeks} wk${sampleWeeks === 1 ? "" : "s"}` };
  return sampleWeeks < minConfident ? [weeks, { text: " · thin", tone: "amber" }] : [weeks];
}

const TRENDS: Record<VolumeTrend, Cell> = {
  up: { text: "↑ rising", tone: "green" },
  down: { text: "↓ falling", tone: "orange" },
  flat: { text: "→ steady", tone: "grey" },
};

export function trendCell(trend: VolumeTrend): Cell {
  return TRENDS[trend] ?? { text: String(trend), tone: "grey" };
}

export const VARIANCE_LABELS: Record<Exclude<VarianceKind, "none">, string> = {
  on_time: "On time",
  long: "Long",
  short: "Short",
  open: "No clock-out",
};

function variance(row: VarianceRow) {
  return shiftVariance(row.start_at, row.end_at, row.actual_start_at, row.actual_end_at);
}

export function varianceCounts(rows: readonly VarianceRow[]): {
  onTime: number;
  long: number;
  short: number;
} {
  const counts = { onTime: 0, long: 0, short: 0 };
  for (const row of rows) {
    const kind = variance(row).kind;
    if (kind === "on_time") counts.onTime += 1;
    else if (kind === "long") counts.long += 1;
    else if (kind === "short") counts.short += 1;
  }
  return counts;
}

function varianceText(row: VarianceRow): string {
  const v = variance(row);
  if (v.kind === "none") return "—";
  if (v.kind === "open") return VARIANCE_LABELS.open;
  return `${VARIANCE_LABELS[v.kind]} (${formatSignedDuration(v.varianceMin ?? 0)})`;
}

function workedHours(row: VarianceRow): number | null {
  const actual = variance(row).actualMin;
  return actual === null ? null : actual / 60;
}

// ---------------------------------------------------------------------------
// Tables

export interface ReportTable {
  title: string;
  subtitle: string;
  columns: string[];
  rows: Cell[][][];
  totals?: string[];
  /** The note above a forecast. */
  note?: string;
}

const hrs = (hours: number, digits = 2) => `${hours.toFixed(digits)} hrs`;
const day = (instant: string, zone: string) => format(zonedWallClock(instant, zone), "EEE MMM d");
const clock = (instant: string, zone: string) => format(zonedWallClock(instant, zone), "h:mm a");
const span = (start: string, end: string, zone: string) => `${clock(start, zone)} – ${clock(end, zone)}`;
const one = (text: string, tone?: Tone): Cell[] => [tone ? { text, tone } : { text }];

function totalsRow(rows: readonly { shift_count: number; total_hours: number }[]): string[] {
  const shifts = rows.reduce((sum, r) => sum + r.shift_count, 0);
  const hours = rows.reduce((sum, r) => sum + r.total_hours, 0);
  return ["Total", String(shifts), hrs(hours)];
}

export const STAFFING_NOTE_TAIL =
  "Each day is the average of that weekday over the lookback, per location. No seasonality or holiday adjustment — treat it as a starting point, not a target.";

export function reportTable(report: LoadedReport, from: string, to: string, zone: string): ReportTable {
  const title = reportInfo(report.type).label;
  const period = `${from} – ${to}`;
  switch (report.type) {
    case "staff_hours":
      return {
        title,
        subtitle: period,
        columns: ["Name", "Shifts", "Total Hours"],
        rows: report.rows.map((r) => [one(r.full_name), one(String(r.shift_count)), one(hrs(r.total_hours))]),
        totals: totalsRow(report.rows),
      };
    case "client_visits":
      return {
        title,
        subtitle: period,
        columns: ["Client", "Visits", "Total Hours"],
        rows: report.rows.map((r) => [
          one(r.client_name),
          one(String(r.shift_count)),
          one(hrs(r.total_hours)),
        ]),
        totals: totalsRow(report.rows),
      };
    case "unfilled":
      return {
        title,
        subtitle: period,
        columns: ["Date", "Time", "Min Staff", "Assigned", "Gap"],
        rows: report.rows.map((r) => [
          one(day(r.start_at, zone)),
          one(span(r.start_at, r.end_at, zone)),
          one(String(r.min_staff)),
          one(String(r.assigned_count)),
          one(String(r.min_staff - r.assigned_count)),
        ]),
      };
    case "roster":
      return {
        title,
        subtitle: period,
        columns: ["Date", "Time", "Client", "Service", "Staff"],
        rows: report.rows.map((r) => [
          one(day(r.start_at, zone)),
          one(span(r.start_at, r.end_at, zone)),
          one(r.client_name ?? "—"),
          one(r.service_type_name ?? "—"),
          one(r.staff_names || "Unassigned"),
        ]),
      };
    case "variance":
      return {
        title,
        subtitle: `${period} · worked vs scheduled, ±10 min tolerance`,
        columns: ["Date", "Time", "Client", "Staff", "Scheduled", "Worked", "Variance"],
        rows: report.rows.map((r) => {
          const worked = workedHours(r);
          return [
            one(day(r.start_at, zone)),
            one(span(r.start_at, r.end_at, zone)),
            one(r.client_name ?? "—"),
            one(r.staff_names || "Unassigned"),
            one(hrs(r.scheduled_hours)),
            one(worked === null ? "—" : hrs(worked)),
            one(varianceText(r)),
          ];
        }),
      };
    case "staffing_demand": {
      const f = report.forecast;
      return {
        title,
        subtitle: `${period} · forecast vs rostered`,
        note: `Based on the last ${f.lookback_weeks} weeks. ${STAFFING_NOTE_TAIL}`,
        columns: [
          "Date",
          "Location",
          "Forecast",
          "Rostered",
          "Gap",
          "Forecast hrs",
          "Rostered hrs",
          "Based on",
        ],
        rows: f.rows.map((r) => [
          one(format(calendarDate(r.day, zone), "EEE MMM d")),
          one(r.location_name ?? "No location"),
          one(r.forecast_staff.toFixed(1)),
          one(String(r.rostered_staff)),
          [gapCell(r.rostered_staff, r.forecast_staff, r.sample_weeks)],
          one(hrs(r.forecast_hours, 1)),
          one(hrs(r.rostered_hours, 1)),
          basedOnCell(r.sample_weeks, f.min_confident_weeks),
        ]),
      };
    }
    case "client_demand": {
      const f = report.forecast;
      return {
        title,
        subtitle: `${period} · forecast vs booked`,
        note: `Based on the last ${f.lookback_weeks} weeks. Projected across ${f.horizon_weeks.toFixed(1)} weeks at each client's average weekly rate. No seasonality or holiday adjustment — treat it as a starting point, not a target.`,
        columns: [
          "Client",
          "Avg/week",
          "Forecast visits",
          "Booked",
          "Gap",
          "Forecast hrs",
          "Booked hrs",
          "Trend",
          "Based on",
        ],
        rows: f.rows.map((r) => [
          one(r.client_name),
          one(`${r.avg_visits_per_week.toFixed(1)} visits`),
          one(r.forecast_visits.toFixed(1)),
          one(String(r.scheduled_visits)),
          [gapCell(r.scheduled_visits, r.forecast_visits, r.sample_weeks)],
          one(hrs(r.forecast_hours, 1)),
          one(hrs(r.scheduled_hours, 1)),
          [trendCell(r.trend)],
          basedOnCell(r.sample_weeks, f.min_confident_weeks),
        ]),
      };
    }
  }
}

// ---------------------------------------------------------------------------
// CSV

const HEADERS: Record<ReportType, string[]> = {
  staff_hours: ["Name", "Shifts", "Total Hours"],
  client_visits: ["Client", "Visits", "Total Hours"],
  unfilled: ["Date", "Start", "End", "Min Staff", "Assigned"],
  roster: ["Date", "Start", "End", "Status", "Client", "Service Type", "Location", "Staff"],
  variance: [
    "Date",
    "Time",
    "Client",
    "Staff",
    "Scheduled Hours",
    "Worked Hours",
    "Variance (min)",
    "Result",
  ],
  staffing_demand: [
    "Date",
    "Location",
    "Forecast Staff",
    "Rostered Staff",
    "Gap",
    "Forecast Hours",
    "Rostered Hours",
    "Weeks Sampled",
  ],
  client_demand: [
    "Client",
    "Avg Visits/Week",
    "Avg Hours/Week",
    "Forecast Visits",
    "Booked Visits",
    "Forecast Hours",
    "Booked Hours",
    "Trend",
    "Weeks Sampled",
  ],
};

export function csvHeader(type: ReportType): string[] {
  return HEADERS[type];
}

function csvRows(report: LoadedReport, zone: string): CsvValue[][] {
  switch (report.type) {
    case "staff_hours":
      return report.rows.map((r) => [r.full_name, r.shift_count, r.total_hours.toFixed(2)]);
    case "client_visits":
      return report.rows.map((r) => [r.client_name, r.shift_count, r.total_hours.toFixed(2)]);
    case "unfilled":
      return report.rows.map((r) => [
        dateInZone(r.start_at, zone),
        clock(r.start_at, zone),
        clock(r.end_at, zone),
        r.min_staff,
        r.assigned_count,
      ]);
    case "roster":
      return report.rows.map((r) => [
        dateInZone(r.start_at, zone),
        clock(r.start_at, zone),
        clock(r.end_at, zone),
        r.status,
        r.client_name,
        r.service_type_name,
        r.location_name,
        r.staff_names,
      ]);
    case "variance":
      return report.rows.map((r) => {
        const v = variance(r);
        const worked = workedHours(r);
        return [
          dateInZone(r.start_at, zone),
          span(r.start_at, r.end_at, zone),
          r.client_name,
          r.staff_names,
          r.scheduled_hours.toFixed(2),
          worked === null ? null : worked.toFixed(2),
          v.varianceMin,
          v.kind === "none" ? "none" : VARIANCE_LABELS[v.kind],
        ];
      });
    case "staffing_demand":
      return report.forecast.rows.map((r) => [
        r.day,
        r.location_name ?? "No location",
        r.forecast_staff.toFixed(1),
        r.rostered_staff,
        signedGap(r.rostered_staff, r.forecast_staff),
        r.forecast_hours.toFixed(1),
        r.rostered_hours.toFixed(1),
        r.sample_weeks,
      ]);
    case "client_demand":
      return report.forecast.rows.map((r) => [
        r.client_name,
        r.avg_visits_per_week.toFixed(1),
        r.avg_hours_per_week.toFixed(1),
        r.forecast_visits.toFixed(1),
        r.scheduled_visits,
        r.forecast_hours.toFixed(1),
        r.scheduled_hours.toFixed(1),
        r.trend,
        r.sample_weeks,
      ]);
  }
}

/**
 * The rows the CSV of the chosen type holds: what is loaded for that type, else none (a file with
 * the header alone). A forecast that has not run gives no file: null.
 */
export function reportCsvRows(
  type: ReportType,
  loaded: LoadedReport | null,
  zone: string,
): CsvValue[][] | null {
  if (loaded && loaded.type === type) return csvRows(loaded, zone);
  return reportInfo(type).forecast ? null : [];
}

// ---------------------------------------------------------------------------
// Forecast accuracy

/** "Over the last 4 weeks this forecast was off by 12% on average"; null without a measure. */
export function backtestSentence(backtest: Backtest | null | undefined): string | null {
  if (!backtest || backtest.mean_abs_pct_error === null || backtest.mean_abs_pct_error === undefined)
    return null;
  if (!Number.isFinite(backtest.mean_abs_pct_error) || backtest.weeks.length === 0) return null;
  return `Over the last ${backtest.weeks.length} weeks this forecast was off by ${Math.round(backtest.mean_abs_pct_error)}% on average`;
}
