import { afterEach, describe, expect, it, vi } from "vitest";
import { fakeFetch } from "../../test/fakeHost";
import { inChangeSet, newChangeSetId, undoOffered, undoRemainingMs, UNDO_WINDOW_MS } from "./changeSets";

const shownAt = 1_000_000;

describe("when Undo is still offered", () => {
  it.each([
    ["at the moment the message shows", 0, true, UNDO_WINDOW_MS],
    ["half a minute later", 30_000, true, 30_000],
    ["a millisecond before the minute is up", 59_999, true, 1],
    ["when the minute is up", 60_000, false, 0],
    ["long after", 3_600_000, false, 0],
    ["with a clock that went back before the message", -5_000, false, 0],
  ])("%s", (_label, after, offered, remaining) => {
    expect(undoOffered(shownAt, shownAt + after)).toBe(offered);
    expect(undoRemainingMs(shownAt, shownAt + after)).toBe(remaining);
  });

  it("follows the clock: offered for a minute of fake time, then not", () => {
    vi.useFakeTimers();
    try {
      vi.setSystemTime(new Date("2026-06-03T10:00:00Z"));
      const at = Date.now();
      vi.advanceTimersByTime(UNDO_WINDOW_MS - 1);
      expect(undoOffered(at, Date.now())).toBe(true);
      vi.advanceTimersByTime(1);
      expect(undoOffered(at, Date.now())).toBe(false);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("change-set ids", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("are lower-case version-4 UUIDs, also where randomUUID is missing", () => {
    const form = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
    expect(newChangeSetId()).toMatch(form);
    vi.stubGlobal("crypto", { getRandomValues: (b: Uint8Array) => b.fill(0xff) });
    expect(newChangeSetId()).toMatch(form);
  });

  it("travel in the X-Change-Set header only when given", async () => {
    expect(inChangeSet(undefined)).toEqual({});
    const fetchMock = fakeFetch(new Response(null, { status: 204 }));
    const { publishShift } = await import("../../scheduling/api");
    await publishShift("s1", "this_only", "3f2b8c1e-9d4a-4e6b-8f0a-1c2d3e4f5a6b");
    const headers = fetchMock.mock.calls[0][1]?.headers as Record<string, string>;
    expect(headers["X-Change-Set"]).toBe("3f2b8c1e-9d4a-4e6b-8f0a-1c2d3e4f5a6b");
    expect(headers["Content-Type"]).toBe("application/json");
  });
});
