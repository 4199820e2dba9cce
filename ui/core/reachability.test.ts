import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  isNetworkFailure,
  reachabilityStore,
  reportAnswer,
  reportUnreachable,
  retryDelay,
  unreachableText,
} from "./reachability";

describe("retry pauses", () => {
  it.each([
    ["the first retry waits a second", 0, 1_000],
    ["each retry doubles the pause", 3, 8_000],
    ["the pause stops growing at thirty seconds", 5, 30_000],
    ["and stays there", 40, 30_000],
  ])("%s", (_label, attempt, expected) => {
    expect(retryDelay(attempt)).toBe(expected);
  });

  it("names the address in the notice", () => {
    expect(unreachableText("http://127.0.0.1:8787")).toBe(
      "Can't reach the scheduling service at http://127.0.0.1:8787. Retrying…",
    );
  });

  it.each([
    ["a fetch that could not connect", new TypeError("Failed to fetch"), true],
    ["an aborted request", new DOMException("aborted", "AbortError"), false],
    ["an error answer turned into an Error", new Error("Request failed (500)"), false],
  ])("%s is a network failure: %s", (_label, error, expected) => {
    expect(isNetworkFailure(error)).toBe(expected);
  });
});

describe("probing while the service is away", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    reportAnswer();
    vi.useRealTimers();
  });

  /** A probe whose outcomes the test lists; every call is counted. */
  function scriptedProbe(...outcomes: ("fails" | "answers")[]) {
    return vi.fn(() =>
      outcomes.shift() === "answers" ? Promise.resolve() : Promise.reject(new TypeError("down")),
    );
  }

  it("probes after 1, 2 and 4 seconds until the service answers, then hides the notice", async () => {
    const probe = scriptedProbe("fails", "fails", "answers");
    reportUnreachable(probe);
    expect(reachabilityStore.getState()).toEqual({ unreachable: true, nextRetryMs: 1_000 });

    await vi.advanceTimersByTimeAsync(999);
    expect(probe).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(probe).toHaveBeenCalledTimes(1);
    expect(reachabilityStore.getState().nextRetryMs).toBe(2_000);

    await vi.advanceTimersByTimeAsync(2_000);
    expect(probe).toHaveBeenCalledTimes(2);
    expect(reachabilityStore.getState()).toEqual({ unreachable: true, nextRetryMs: 4_000 });

    await vi.advanceTimersByTimeAsync(4_000);
    expect(probe).toHaveBeenCalledTimes(3);
    expect(reachabilityStore.getState()).toEqual({ unreachable: false, nextRetryMs: null });

    await vi.advanceTimersByTimeAsync(60_000);
    expect(probe).toHaveBeenCalledTimes(3);
  });

  it("runs one probe however many requests fail, and stops when any request gets an answer", async () => {
    const probe = scriptedProbe();
    reportUnreachable(probe);
    reportUnreachable(probe);
    reportUnreachable(probe);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(probe).toHaveBeenCalledTimes(1);

    reportAnswer();
    expect(reachabilityStore.getState().unreachable).toBe(false);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(probe).toHaveBeenCalledTimes(1);
  });

  it("starts again from one second when the service goes away a second time", async () => {
    reportUnreachable(scriptedProbe("fails", "fails", "answers"));
    await vi.advanceTimersByTimeAsync(7_000);
    expect(reachabilityStore.getState().unreachable).toBe(false);
    const again = scriptedProbe("answers");
    reportUnreachable(again);
    expect(reachabilityStore.getState().nextRetryMs).toBe(1_000);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(again).toHaveBeenCalledTimes(1);
    expect(reachabilityStore.getState().unreachable).toBe(false);
  });
});
