import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createJobTracker, type JobTrackerState } from "./jobTracker";

describe("job tracker", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function setup(answers: (() => Promise<{ status: string }>)[]) {
    const states: JobTrackerState[] = [];
    const reload = vi.fn(() => Promise.resolve());
    let call = 0;
    const fetchJob = vi.fn(() => (answers[Math.min(call++, answers.length - 1)] ?? answers[0])());
    const tracker = createJobTracker(
      reload,
      (s) => states.push(s),
      fetchJob,
      () => Date.now(),
    );
    return { states, reload, fetchJob, tracker, last: () => states[states.length - 1] };
  }
  const status = (s: string) => () => Promise.resolve({ status: s });

  it("polls every 2 seconds, reloading each time, and shows the result for 6 seconds", async () => {
    const t = setup([status("running"), status("completed")]);
    t.tracker.track("j1");
    expect(t.last()).toEqual({ running: 1, result: null });
    await vi.advanceTimersByTimeAsync(2000);
    expect(t.reload).toHaveBeenCalledTimes(1);
    expect(t.last().running).toBe(1);
    await vi.advanceTimersByTimeAsync(2000);
    expect(t.last()).toEqual({ running: 0, result: "succeeded" });
    await vi.advanceTimersByTimeAsync(20_000);
    expect(t.fetchJob).toHaveBeenCalledTimes(2);
    expect(t.last()).toEqual({ running: 0, result: null });
  });

  it.each([
    ["failed", "failed"],
    ["cancelled", "failed"],
    ["completed", "succeeded"],
  ])("a final status %s reads as %s", async (final, result) => {
    const t = setup([status(final)]);
    t.tracker.track("j");
    await vi.advanceTimersByTimeAsync(2000);
    expect(t.last().result).toBe(result);
  });

  it("gives up after 120 seconds with no result when the job never finishes", async () => {
    const t = setup([() => Promise.reject(new Error("down")), status("running")]);
    t.tracker.track("j");
    await vi.advanceTimersByTimeAsync(120_000);
    expect(t.last().running).toBe(1);
    await vi.advanceTimersByTimeAsync(2000);
    expect(t.last()).toEqual({ running: 0, result: null });
    const polls = t.fetchJob.mock.calls.length;
    await vi.advanceTimersByTimeAsync(10_000);
    expect(t.fetchJob.mock.calls.length).toBe(polls);
  });

  it("finishes a job once even when a slow answer arrives after it finished", async () => {
    let release: (v: { status: string }) => void = () => {};
    const slow = () => new Promise<{ status: string }>((r) => (release = r));
    const t = setup([slow, status("completed")]);
    t.tracker.track("j");
    await vi.advanceTimersByTimeAsync(2000); // first poll waits
    await vi.advanceTimersByTimeAsync(2000); // second poll finishes the job
    expect(t.last()).toEqual({ running: 0, result: "succeeded" });
    release({ status: "failed" });
    await vi.advanceTimersByTimeAsync(0);
    expect(t.last()).toEqual({ running: 0, result: "succeeded" });
    expect(t.states.filter((s) => s.result === "failed")).toHaveLength(0);
  });

  it("follows several jobs at once and stops every timer when the screen is left", async () => {
    const t = setup([status("running")]);
    t.tracker.track("a");
    t.tracker.track("b");
    expect(t.last().running).toBe(2);
    await vi.advanceTimersByTimeAsync(2000);
    expect(t.fetchJob).toHaveBeenCalledTimes(2);
    t.tracker.stopAll();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(t.fetchJob).toHaveBeenCalledTimes(2);
  });
});
