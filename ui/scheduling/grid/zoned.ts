// The bridge between service instants and the grid's wall minutes, in a shift's own zone.
import { zoneParts, zonedLocalToInstant } from "../../core/time";
import { wallDateText, wallFromParts, wallTimeText, type WallMinutes } from "./wallTime";

export function instantToWall(instant: string, zone: string): WallMinutes {
  const p = zoneParts(new Date(instant), zone);
  return wallFromParts({ year: p.year, month: p.month, day: p.day, hour: p.hour, minute: p.minute });
}

/**
 * The instant at which the zone's wall clock shows `wall` — the conversion of `wallClockToInstant`,
 * fed from the date and time text so no local `Date` of the computer's zone is built on the way
 * (one that fell into the computer's own daylight-saving gap would move by an hour).
 */
export function wallToInstant(wall: WallMinutes, zone: string): string {
  return zonedLocalToInstant(wallDateText(wall), wallTimeText(wall), zone);
}
