// Loads the board and day views' window of shifts, assignments and split shifts.
import { addDays } from "date-fns";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { listAssignmentsInRange, listSegmentsInRange, listShifts } from "../api";
import type { RangeAssignment, Segment, Shift } from "../types";

export const RELOAD_EVERY_MS = 60_000;

export interface ScheduleData {
  shifts: Shift[];
  assignments: RangeAssignment[];
  /** Ids of shifts split into service segments. */
  splitIds: ReadonlySet<string>;
}

interface LoadedData extends ScheduleData {
  segments: Segment[];
}

const EMPTY: LoadedData = { shifts: [], assignments: [], segments: [], splitIds: new Set() };

/** The loading window around the anchor: one day before to eight days after. */
export function loadingWindow(anchor: Date): { from: string; to: string } {
  return { from: addDays(anchor, -1).toISOString(), to: addDays(anchor, 8).toISOString() };
}

/**
 * The three lists for the window around `anchor` (local midnight), in
 * parallel. Reloads on a new anchor and every minute while shown. Every caller
 * shares the same loader, so whichever answer arrives last sets the data; an
 * answer for an anchor that is no longer shown, or after the screen was left,
 * is dropped. A failure is logged and leaves the previous data. The timed
 * reload asks the service whether the lists changed (ETag) and reuses the
 * previous answers when they did not.
 */
export function useScheduleData(anchor: Date): ScheduleData & { reload: () => Promise<void> } {
  const [data, setData] = useState<LoadedData>(EMPTY);
  const anchorTime = anchor.getTime();
  const currentAnchor = useRef(anchorTime);
  const alive = useRef(true);

  const load = useCallback(async (revalidate: boolean) => {
    const requested = currentAnchor.current;
    const { from, to } = loadingWindow(new Date(requested));
    const options = { revalidate };
    try {
      const [shifts, assignments, segments] = await Promise.all([
        listShifts(from, to, options),
        listAssignmentsInRange(from, to, options),
        listSegmentsInRange(from, to, options),
      ]);
      if (!alive.current || currentAnchor.current !== requested) return;
      // Reused answers are the same arrays: keeping the state object spares the board a redraw.
      setData((previous) =>
        previous.shifts === shifts && previous.assignments === assignments && previous.segments === segments
          ? previous
          : { shifts, assignments, segments, splitIds: new Set(segments.map((s) => s.shift_id)) },
      );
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

  const reload = useCallback(() => load(false), [load]);

  useEffect(() => {
    currentAnchor.current = anchorTime;
    void load(false);
    const timer = setInterval(() => void load(true), RELOAD_EVERY_MS);
    return () => clearInterval(timer);
  }, [anchorTime, load]);

  const { shifts, assignments, splitIds } = data;
  return useMemo(() => ({ shifts, assignments, splitIds, reload }), [shifts, assignments, splitIds, reload]);
}
