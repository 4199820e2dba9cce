// The bridge between service instants and the grid's wall minutes, in a shift's own zone.
//
// A week of 2,000 shifts needs thousands of conversions, and each Intl formatting call costs
// microseconds that add up to a visible delay. Zone offsets only change at daylight-saving
// transitions, which every zone in use makes on a UTC quarter hour, so the offset and the zone
// label are looked up once per zone and quarter hour and reused for every instant inside it.
import { zoneOffsetMinutes, zoneSuffix as coreZoneSuffix, zonedLocalToInstant } from "../../core/time";
import { wallDateText, wallTimeText, type WallMinutes } from "./wallTime";

const QUARTER_MS = 15 * 60000;
const CACHE_LIMIT = 50000;
const offsets = new Map<string, number>();
const suffixes = new Map<string, string>();

function cached<T>(cache: Map<string, T>, key: string, compute: () => T): T {
  let value = cache.get(key);
  if (value === undefined) {
    if (cache.size >= CACHE_LIMIT) cache.clear();
    value = compute();
    cache.set(key, value);
  }
  return value;
}

function quarterStart(millis: number): number {
  return Math.floor(millis / QUARTER_MS) * QUARTER_MS;
}

/** Minutes the zone's wall clock is ahead of UTC at the instant (an invalid zone throws). */
function offsetAt(millis: number, zone: string): number {
  const quarter = quarterStart(millis);
  return cached(offsets, `${zone}|${quarter}`, () => zoneOffsetMinutes(zone, quarter));
}

export function instantToWall(instant: string | Date, zone: string): WallMinutes {
  const millis = instant instanceof Date ? instant.getTime() : new Date(instant).getTime();
  return Math.floor(millis / 60000) + offsetAt(millis, zone);
}

/** `zoneSuffix` of core/time, remembered per zone and quarter hour. */
export function cachedZoneSuffix(zone: string, instant: string | Date): string {
  const millis = instant instanceof Date ? instant.getTime() : new Date(instant).getTime();
  const quarter = quarterStart(millis);
  return cached(suffixes, `${zone}|${quarter}`, () => coreZoneSuffix(zone, quarter));
}

/**
 * The instant at which the zone's wall clock shows `wall` — the conversion of `wallClockToInstant`,
 * fed from the date and time text so no local `Date` of the computer's zone is built on the way
 * (one that fell into the computer's own daylight-saving gap would move by an hour).
 */
export function wallToInstant(wall: WallMinutes, zone: string): string {
  return zonedLocalToInstant(wallDateText(wall), wallTimeText(wall), zone);
}
