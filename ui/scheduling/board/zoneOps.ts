// Binds the board's zone operations to the organisation's zone cache.
import { useEffect, useState } from "react";
import { subscribeZoneCache, zoneForLocation, zoneOffsetMinutes, zoneSuffix } from "../../core/time";
import { wallToInstant } from "../grid/zoned";
import type { ZoneOps } from "./boardModel";

const QUARTER_HOUR_MS = 900_000;
const HOUR_MS = 3_600_000;
const CACHE_LIMIT = 50_000;

// A zone's offset only changes at its transitions, which fall on quarter hours of UTC, so one
// reading per zone and quarter hour serves every instant in it. A week of 2,000 shifts then
// costs a few hundred readings of the platform's formatter instead of thousands; the cache
// outlives one board because offsets of a named zone never change.
const offsets = new Map<string, number>();

function offsetAt(zone: string, ms: number): number {
  const bucket = Math.floor(ms / QUARTER_HOUR_MS);
  const key = zone + "@" + bucket;
  let offset = offsets.get(key);
  if (offset === undefined) {
    if (offsets.size > CACHE_LIMIT) offsets.clear();
    offset = zoneOffsetMinutes(zone, bucket * QUARTER_HOUR_MS);
    offsets.set(key, offset);
  }
  return offset;
}

/** Zone operations over the current cache; the suffix is kept per zone and UTC hour. */
export function cacheZoneOps(): ZoneOps {
  const suffixes = new Map<string, string>();
  return {
    zoneOf: (shift) => zoneForLocation(shift.location_id),
    wall: (instant, zone) => {
      const ms = Date.parse(instant);
      return Math.floor(ms / 60_000) + offsetAt(zone, ms);
    },
    instantOf: wallToInstant,
    suffix: (zone, instant) => {
      const key = zone + "@" + Math.floor(instant.getTime() / HOUR_MS);
      let text = suffixes.get(key);
      if (text === undefined) {
        text = zoneSuffix(zone, instant);
        suffixes.set(key, text);
      }
      return text;
    },
  };
}

/** Fresh operations whenever the zone cache changes, so memoised views recompute. */
export function useZoneOps(): ZoneOps {
  const [ops, setOps] = useState(cacheZoneOps);
  useEffect(() => subscribeZoneCache(() => setOps(cacheZoneOps())), []);
  return ops;
}
