// Loads the board and day views' window of shifts, assignments and split shifts.
import { addDays } from "date-fns";
import { useCallback, useEffect, useRef, useState } from "react";
import { listAssignmentsInRange, listSegmentsInRange, listShifts } from "../api";
import type { RangeAssignment, Shift } from "../types";

export const RELOAD_EVERY_MS = 60_000;

export interface ScheduleData {
  shifts: Shift[];
  assignments: RangeAssignment[];
  /** Ids of shifts split into service segments. */
  splitIds: ReadonlySet<string>;
}

const EMPTY: ScheduleData = { shifts: [], assignments: [], splitIds: new Set() };

/** The loading window around the anchor: one day before to eight days after. */
export function loadingWindow(anchor: Date): { from: string; to: string } {
  return { from: addDays(anchor, -1).toISOString(), to: addDays(anchor, 8).toISOString() };
}

/**
 * The three lists for the window around `anchor` (local midnight), in
 * parallel. Reloads on a new anchor and every minute while shown. Every caller
 * shares the same loader, so whichever answer arrives last sets the data; an
 * answer for an anchor that is no longer shown, or after the screen was left,
 * is dropped. A failure is logged and leaves the previous data.
 */
export function useScheduleData(anchor: Date): ScheduleData & { reload: () => Promise<void> } {
  const [data, setData] = useState<ScheduleData>(EMPTY);
  const anchorTime = anchor.getTime();
  const currentAnchor = useRef(anchorTime);
  const alive = useRef(true);

  const reload = useCallback(async () => {
    const requested = currentAnchor.current;
    const { from, to } = loadingWindow(new Date(requested));
    try {
      const [shifts, assignments, segments] = await Promise.all([
        listShifts(from, to),
        listAssignmentsInRange(from, to),
        listSegmentsInRange(from, to),
      ]);
      if (!alive.current || currentAnchor.current !== requested) return;
      setData({ shifts, assignments, splitIds: new Set(segments.map((s) => s.shift_id)) });
    } catch (error) {
      console.error("Failed to load the schedule", error);
    }
  }, []);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  useEffect(() => {
    currentAnchor.current = anchorTime;
    void reload();
    const timer = setInterval(() => void reload(), RELOAD_EVERY_MS);
    return () => clearInterval(timer);
  }, [anchorTime, reload]);

  return { ...data, reload };
}
