import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { followRun, MAX_POLLS, POLL_INTERVAL_MS } from "./follow";
import type { Run, RunStatus } from "./types";

const run = (id: string, status: RunStatus): Run => ({
  id,
  started_at: "2026-12-15T10:00:00Z",
  status,
  dry_run: false,
  trigger: "manual",
  summary: null,
  iterations: 0,
  prompt_tokens: 0,
  completion_tokens: 0,
  cost_cents: 0,
});

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

/** A follower whose reads answer `answers` in turn (the last one for ever after). */
function follow(answers: (Run[] | Error)[], stopped = () => false) {
  let reads = 0;
  const shown: Run[][] = [];
  const readRuns = vi.fn(async () => {
    const answer = answers[Math.min(reads++, answers.length - 1)];
    if (answer instanceof Error) throw answer;
    return answer;
  });
  const end = followRun({ readRuns, onRuns: (runs) => shown.push(runs), stopped });
  return { end, readRuns, shown };
}

describe("following a started run", () => {
  it("waits before the first read and every read after, and ends once the newest run has finished", async () => {
    const older = run("r0", "completed");
    const { end, readRuns, shown } = follow([
      [run("r1", "running"), older],
      [run("r1", "running"), older],
      [run("r1", "completed"), older],
    ]);
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS - 1);
    expect(readRuns).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(readRuns).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(2 * POLL_INTERVAL_MS);
    await expect(end).resolves.toBe("finished");
    expect(readRuns).toHaveBeenCalledTimes(3);
    expect(shown.map((runs) => runs[0].status)).toEqual(["running", "running", "completed"]);
    await vi.advanceTimersByTimeAsync(10 * POLL_INTERVAL_MS);
    expect(readRuns).toHaveBeenCalledTimes(3);
  });

  it("gives up after forty reads of a run that stays running, having shown each", async () => {
    const { end, readRuns, shown } = follow([[run("r1", "running")]]);
    await vi.advanceTimersByTimeAsync(MAX_POLLS * POLL_INTERVAL_MS);
    await expect(end).resolves.toBe("gave-up");
    expect(MAX_POLLS).toBe(40);
    expect(readRuns).toHaveBeenCalledTimes(40);
    expect(shown).toHaveLength(40);
    await vi.advanceTimersByTimeAsync(5 * POLL_INTERVAL_MS);
    expect(readRuns).toHaveBeenCalledTimes(40);
  });

  it("keeps polling while the list is still empty", async () => {
    const { end, readRuns } = follow([[], [run("r1", "skipped")]]);
    await vi.advanceTimersByTimeAsync(2 * POLL_INTERVAL_MS);
    await expect(end).resolves.toBe("finished");
    expect(readRuns).toHaveBeenCalledTimes(2);
  });

  it("stops at the first failed read with its error", async () => {
    const { end, readRuns } = follow([[run("r1", "running")], new Error("Database unavailable")]);
    const failed = expect(end).rejects.toThrow("Database unavailable");
    await vi.advanceTimersByTimeAsync(5 * POLL_INTERVAL_MS);
    await failed;
    expect(readRuns).toHaveBeenCalledTimes(2);
  });

  it("reads and shows nothing more once the screen has gone", async () => {
    let gone = false;
    const { end, readRuns, shown } = follow([[run("r1", "running")]], () => gone);
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    gone = true;
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    await expect(end).resolves.toBe("stopped");
    expect(readRuns).toHaveBeenCalledTimes(1);
    expect(shown).toHaveLength(1);
  });
});
