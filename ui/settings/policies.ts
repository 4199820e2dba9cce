import type { WorkSettings } from "../core/reference";
import { readDecimal, type Checked } from "./rates";

/**
 * A whole number of minutes from a number field: text that is no number reads
 * 0, negatives become 0, and values above `max` become `max`.
 */
export function wholeMinutes(text: string, max = Infinity): number {
  const value = Math.trunc(Number(text.trim()));
  if (!Number.isFinite(value) || value < 0) return 0;
  return Math.min(value, max);
}

export const GRACE_MAX_MINUTES = 1440;
export const LATE_MAX_MINUTES = 240;

export function checkWorkHours(
  weeklyText: string,
  multiplierText: string,
  breaks: boolean,
): Checked<WorkSettings> {
  const weekly = readDecimal(weeklyText);
  if (!Number.isFinite(weekly) || weekly <= 0)
    return { ok: false, message: "Weekly hours must be a positive number" };
  const multiplier = readDecimal(multiplierText);
  if (!Number.isFinite(multiplier) || multiplier < 1)
    return { ok: false, message: "Overtime multiplier must be ≥ 1.0" };
  return {
    ok: true,
    value: { weekly_hours_limit: weekly, overtime_multiplier: multiplier, breaks_enabled: breaks },
  };
}

/** The radius to save: the nearest whole number of metres; the range is the service's to check. */
export function parseRadius(text: string): Checked<number> {
  const value = readDecimal(text);
  if (!Number.isFinite(value)) return { ok: false, message: "Radius must be a number" };
  return { ok: true, value: Math.round(value) };
}
