// The five staff alerts: their order on screen, their words, and how a typed
// offset is read.
import { wholeMinutes } from "../policies";
import type { AlertSetting } from "./types";

export const OFFSET_MAX_MINUTES = 1440;

export interface AlertInfo {
  label: string;
  hint: string;
  /** Whether the offset counts before or after the trigger; null for a type the program does not know. */
  direction: "before" | "after" | null;
}

const ALERTS: readonly (AlertInfo & { type: string })[] = [
  {
    type: "starting_soon",
    label: "Shift starting soon",
    hint: "Remind staff their shift is about to start (if not yet clocked in).",
    direction: "before",
  },
  {
    type: "overdue",
    label: "Not clocked in",
    hint: "Nudge staff who haven't clocked in after their shift started.",
    direction: "after",
  },
  {
    type: "missed_shift",
    label: "Missed shift",
    hint: "Escalate when a shift is well underway and still no clock-in.",
    direction: "after",
  },
  {
    type: "ending_soon",
    label: "Shift ending soon",
    hint: "Remind clocked-in staff that their shift is wrapping up.",
    direction: "before",
  },
  {
    type: "missed_clockout",
    label: "Missed clock-out",
    hint: "Alert staff still clocked in after their shift has ended.",
    direction: "after",
  },
];

/** The words of an alert type; one the program does not know shows its key and no direction. */
export function alertInfo(type: string): AlertInfo {
  const known = ALERTS.find((alert) => alert.type === type);
  return known ?? { label: type, hint: "", direction: null };
}

const rank = (type: string) => {
  const index = ALERTS.findIndex((alert) => alert.type === type);
  return index === -1 ? ALERTS.length : index;
};

/** The five in display order whatever order they came in; unknown types follow, as they came. */
export function sortAlerts(list: readonly AlertSetting[]): AlertSetting[] {
  return list
    .map((setting, index) => ({ setting, index }))
    .sort((a, b) => rank(a.setting.alert_type) - rank(b.setting.alert_type) || a.index - b.index)
    .map(({ setting }) => setting);
}

/** A typed offset: a whole number of minutes, 0 for text that is no number, clamped to 0–1440. */
export function readOffset(text: string): number {
  return wholeMinutes(text, OFFSET_MAX_MINUTES);
}

/** The list with one alert changed. */
export function withAlert(
  list: readonly AlertSetting[],
  type: string,
  change: Partial<Omit<AlertSetting, "alert_type">>,
): AlertSetting[] {
  return list.map((setting) => (setting.alert_type === type ? { ...setting, ...change } : setting));
}
