// Following a started run: read the runs every few seconds until the newest one has finished.
import type { Run } from "./types";

export const POLL_INTERVAL_MS = 3000;
export const MAX_POLLS = 40;

export type FollowEnd = "finished" | "gave-up" | "stopped";

export interface FollowOptions {
  readRuns: () => Promise<Run[]>;
  /** Every list read is shown, the last one included. */
  onRuns: (runs: Run[]) => void;
  /** True once the screen has gone: no more reads, nothing shown. */
  stopped?: () => boolean;
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Up to {@link MAX_POLLS} times: wait {@link POLL_INTERVAL_MS}, read the runs and show them,
 * and end as soon as the newest run is no longer running. A failed read rejects: the caller
 * shows it and follows no further.
 */
export async function followRun({
  readRuns,
  onRuns,
  stopped = () => false,
}: FollowOptions): Promise<FollowEnd> {
  for (let poll = 0; poll < MAX_POLLS; poll++) {
    await wait(POLL_INTERVAL_MS);
    if (stopped()) return "stopped";
    const runs = await readRuns();
    if (stopped()) return "stopped";
    onRuns(runs);
    if (runs.length > 0 && runs[0].status !== "running") return "finished";
  }
  return "gave-up";
}
