// What the dashboard's widgets show, computed apart from the drawing.
import { format } from "date-fns";
import { zonedWallClock } from "../core/time";
import { bottomRow } from "./grid";
import { calendarDate, dateInZone } from "./range";
import type { Bucket, FinancialBucket, LayoutItem, RosterRow, StaffHoursRow } from "./types";

/**
 * Growth of the later half of a series over the earlier half, in percent: the middle value of an
 * odd list belongs to the later half. None with fewer than two values or an empty earlier half.
 */
export function periodTrend(values: readonly number[]): number | null {
  if (values.length < 2) return null;
  const half = Math.floor(values.length / 2);
  const sum = (list: readonly number[]) => list.reduce((total, v) => total + v, 0);
  const first = sum(values.slice(0, half));
  const second = sum(values.slice(half));
  if (first <= 0) return null;
  return ((second - first) / first) * 100;
}

/** "+133.3%", "-12.0%"; null when there is no finite trend. */
export function trendText(trend: number | null): string | null {
  if (trend === null || !Number.isFinite(trend)) return null;
  return `${trend >= 0 ? "+" : ""}${trend.toFixed(1)}%`;
}

const dollars = new Intl.NumberFormat("en-US", {
  style: "currency",
  currency: "USD",
  maximumFractionDigits: 0,
  minimumFractionDigits: 0,
});
const compactDollars = new Intl.NumberFormat("en-US", {
  style: "currency",
  currency: "USD",
  notation: "compact",
  maximumFractionDigits: 1,
});

/** "$1,235": whole dollars. */
export const formatMoney = (amount: number) => dollars.format(amount);
/** "$1.2K": chart axes. */
export const formatCompactMoney = (amount: number) => compactDollars.format(amount);

export interface Figure {
  value: string;
  label: string;
  trend: number | null;
  tone: "plain" | "good" | "bad";
}

const total = (values: readonly number[]) => values.reduce((sum, v) => sum + v, 0);

/** The three money figures from one time series. */
export function moneyFigure(kind: "revenue" | "cost" | "margin", series: readonly FinancialBucket[]): Figure {
  const revenues = series.map((b) => b.revenue);
  const costs = series.map((b) => b.cost);
  if (kind === "revenue")
    return {
      value: formatMoney(total(revenues)),
      label: "Revenue",
      trend: periodTrend(revenues),
      tone: "plain",
    };
  if (kind === "cost")
    return {
      value: formatMoney(total(costs)),
      label: "Labor cost",
      trend: periodTrend(costs),
      tone: "plain",
    };
  const revenue = total(revenues);
  const margin = revenue - total(costs);
  const percent = revenue > 0 ? Math.round((margin / revenue) * 100) : 0;
  return {
    value: formatMoney(margin),
    label: `Margin · ${percent}% of revenue`,
    trend: periodTrend(series.map((b) => b.revenue - b.cost)),
    tone: margin >= 0 ? "good" : "bad",
  };
}

export function hoursBetween(start: string, end: string): number {
  return (new Date(end).getTime() - new Date(start).getTime()) / 3_600_000;
}

export function totalShiftsFigure(rows: readonly RosterRow[]): Figure {
  const hours = total(rows.map((r) => hoursBetween(r.start_at, r.end_at)));
  return {
    value: String(rows.length),
    label: `${Math.round(hours)} hrs scheduled`,
    trend: null,
    tone: "plain",
  };
}

export function unfilledFigure(count: number): Figure {
  return { value: String(count), label: "Unfilled shifts", trend: null, tone: count > 0 ? "bad" : "good" };
}

/** Label of a bucket on the time axis: "Mar" for months, else "Mar 2". */
export function bucketLabel(bucket: string, size: Bucket, zone: string): string {
  return format(calendarDate(bucket, zone), size === "month" ? "MMM" : "MMM d");
}

export const round1 = (value: number) => Math.round(value * 10) / 10;

/** Scheduled hours per calendar day of the organisation, days ascending. */
export function hoursByDay(rows: readonly RosterRow[], zone: string): { label: string; hours: number }[] {
  const days = new Map<string, number>();
  for (const row of rows) {
    const day = dateInZone(row.start_at, zone);
    days.set(day, (days.get(day) ?? 0) + hoursBetween(row.start_at, row.end_at));
  }
  return [...days.entries()]
    .sort(([a], [b]) => a.localeCompare(b))
    .map(([day, hours]) => ({ label: format(calendarDate(day, zone), "MMM d"), hours: round1(hours) }));
}

/** The eight people with the most hours. */
export function topStaffHours(rows: readonly StaffHoursRow[]): { name: string; hours: number }[] {
  return [...rows]
    .sort((a, b) => b.total_hours - a.total_hours)
    .slice(0, 8)
    .map((r) => ({ name: r.full_name, hours: round1(r.total_hours) }));
}

/** Shifts per service type in order of first appearance. */
export function shiftsByService(rows: readonly RosterRow[]): { name: string; count: number }[] {
  const counts = new Map<string, number>();
  for (const row of rows) {
    const name = row.service_type_name ?? "Unspecified";
    counts.set(name, (counts.get(name) ?? 0) + 1);
  }
  return [...counts.entries()].map(([name, count]) => ({ name, count }));
}

/** "Mon Mar 2, 9:00 AM" on the shift's own wall clock (the zone suffix is added by the caller). */
export function upcomingWhen(start: string, zone: string): string {
  return format(zonedWallClock(start, zone), "EEE MMM d, h:mm a");
}

/**
 * After a failed load the page showed an empty board and the user may have added widgets;
 * once a load succeeds they go below the stored layout instead of replacing it.
 */
export function mergeAfterRetry(stored: readonly LayoutItem[], added: readonly LayoutItem[]): LayoutItem[] {
  const known = new Set(stored.map((item) => item.i));
  const fresh = added.filter((item) => !known.has(item.i));
  const top = bottomRow(stored);
  const firstRow = fresh.reduce((low, item) => Math.min(low, item.y), Infinity);
  return [...stored, ...fresh.map((item) => ({ ...item, y: item.y - firstRow + top }))];
}
