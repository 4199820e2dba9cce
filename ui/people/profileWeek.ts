// The profile's week: seven days from a local midnight, its label and its service range.
import { addDays, format, startOfDay } from "date-fns";

export function weekDays(start: Date): Date[] {
  return Array.from({ length: 7 }, (_, i) => addDays(start, i));
}

/** "Mar 3 – Mar 9, 2025": the window need not start on any particular weekday. */
export function weekLabel(start: Date): string {
  return `${format(start, "MMM d")} – ${format(addDays(start, 6), "MMM d, yyyy")}`;
}

/** The window as UTC instants of its local midnights. */
export function weekRange(start: Date): { from: string; to: string } {
  const from = startOfDay(start);
  return { from: from.toISOString(), to: addDays(from, 7).toISOString() };
}

/** "Client · Service", whichever are known, or null. */
export function joinNames(...names: (string | null | undefined)[]): string | null {
  const found = names.filter((n): n is string => typeof n === "string" && n !== "");
  return found.length > 0 ? found.join(" · ") : null;
}
