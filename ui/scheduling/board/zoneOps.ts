// Binds the board's zone operations to the organisation's zone cache.
import { useEffect, useState } from "react";
import { subscribeZoneCache, zoneForLocation, zoneSuffix } from "../../core/time";
import { instantToWall, wallToInstant } from "../grid/zoned";
import type { ZoneOps } from "./boardModel";

const HOUR_MS = 3_600_000;

/**
 * Zone operations over the current cache. The suffix is asked for every card,
 * so it is kept per zone and UTC hour: daylight-saving changes fall on those
 * hours in practically every zone.
 */
export function cacheZoneOps(): ZoneOps {
  const suffixes = new Map<string, string>();
  return {
    zoneOf: (shift) => zoneForLocation(shift.location_id),
    wall: instantToWall,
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
