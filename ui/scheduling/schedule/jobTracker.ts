// Follows background series jobs: polls each every 2 seconds for at most 120
// seconds, reloading the schedule after every poll so new occurrences appear
// while generation runs.
import { useCallback, useEffect, useRef, useState } from "react";
import { getJob } from "../api";
import { jobOutcome } from "../types";

export const JOB_POLL_MS = 2000;
export const JOB_GIVE_UP_MS = 120_000;
export const JOB_RESULT_SHOWN_MS = 6000;

export type JobResult = "succeeded" | "failed";

export interface JobTrackerState {
  running: number;
  result: JobResult | null;
}

export interface JobTracker {
  track(jobId: string): void;
  stopAll(): void;
}

/**
 * The tracker without React: `onChange` receives the state after every change.
 * Each job has its own timer; a job finishes exactly once, so a poll answer
 * arriving after its job finished is ignored.
 */
export function createJobTracker(
  reload: () => Promise<unknown>,
  onChange: (state: JobTrackerState) => void,
  fetchJob: (id: string) => Promise<{ status: string }> = getJob,
  now: () => number = Date.now,
): JobTracker {
  const timers = new Set<ReturnType<typeof setInterval>>();
  let resultTimer: ReturnType<typeof setTimeout> | null = null;
  let state: JobTrackerState = { running: 0, result: null };
  let stopped = false;

  const set = (patch: Partial<JobTrackerState>) => {
    state = { ...state, ...patch };
    if (!stopped) onChange(state);
  };

  const showResult = (result: JobResult) => {
    if (resultTimer) clearTimeout(resultTimer);
    set({ result });
    resultTimer = setTimeout(() => {
      resultTimer = null;
      set({ result: null });
    }, JOB_RESULT_SHOWN_MS);
  };

  return {
    track(jobId: string) {
      if (stopped) return;
      const startedAt = now();
      let finished = false;
      if (resultTimer) {
        clearTimeout(resultTimer);
        resultTimer = null;
      }
      set({ running: state.running + 1, result: null });

      const finish = (result: JobResult | null) => {
        if (finished) return;
        finished = true;
        clearInterval(timer);
        timers.delete(timer);
        set({ running: Math.max(0, state.running - 1) });
        if (result) showResult(result);
      };

      const poll = async () => {
        let status: string | null = null;
        try {
          status = (await fetchJob(jobId)).status;
        } catch {
          // A failed poll counts as no answer; the job is asked again next time.
        }
        if (finished || stopped) return;
        await reload().catch((error: unknown) => console.error("Schedule reload failed", error));
        if (finished || stopped) return;
        if (status !== null && jobOutcome({ status }) !== "running") {
          finish(jobOutcome({ status }) === "completed" ? "succeeded" : "failed");
        } else if (now() - startedAt > JOB_GIVE_UP_MS) {
          finish(null);
        }
      };
      const timer = setInterval(() => void poll(), JOB_POLL_MS);
      timers.add(timer);
    },
    stopAll() {
      stopped = true;
      for (const t of timers) clearInterval(t);
      timers.clear();
      if (resultTimer) clearTimeout(resultTimer);
      resultTimer = null;
    },
  };
}

/** The screen's tracker; every timer ends when the screen is left. */
export function useJobTracker(
  reload: () => Promise<unknown>,
): JobTrackerState & { track(jobId: string): void } {
  const [state, setState] = useState<JobTrackerState>({ running: 0, result: null });
  const reloadRef = useRef(reload);
  useEffect(() => {
    reloadRef.current = reload;
  });
  const trackerRef = useRef<JobTracker | null>(null);

  useEffect(() => {
    const tracker = createJobTracker(() => reloadRef.current(), setState);
    trackerRef.current = tracker;
    return () => {
      tracker.stopAll();
      trackerRef.current = null;
    };
  }, []);

  const track = useCallback((jobId: string) => trackerRef.current?.track(jobId), []);
  return { ...state, track };
}
