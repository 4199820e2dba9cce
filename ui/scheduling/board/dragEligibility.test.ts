import { afterEach, describe, expect, it, vi } from "vitest";
import type { Eligibility, Shift } from "../types";
import { OPEN_ROW } from "./boardModel";
import { DragEligibility, dragWindows, reasonTone, worstTone } from "./dragEligibility";
import { cacheZoneOps } from "./zoneOps";

const zones = { ...cacheZoneOps(), zoneOf: (s: Shift) => s.location_id ?? "UTC" };

function shift(start: string, end: string, zone = "UTC"): Shift {
  return {
    id: "sh1",
    org_id: "o",
    start_at: start,
    end_at: end,
    status: "published",
    series_id: null,
    client_id: null,
    service_type_id: null,
    location_id: zone,
    notes: null,
    break_minutes: null,
    open_for_pickup: false,
    cancellation_reason: null,
  };
}

describe("reason tones", () => {
  it.each([
    ["time_off", "red"],
    ["overlap", "red"],
    ["outside_availability", "amber"],
    ["missing_skills", "amber"],
    ["over_weekly_hours", "amber"],
    ["a code added later", "amber"],
  ])("%s is %s", (code, tone) => expect(reasonTone(code)).toBe(tone));

  it.each([
    ["none", [], null],
    ["only soft ones", ["missing_skills", "outside_availability"], "amber"],
    ["one hard among soft", ["missing_skills", "time_off"], "red"],
  ])("the box for %s", (_label, codes, tone) => {
    expect(worstTone(codes.map((code) => ({ code, text: code })))).toBe(tone);
  });
});

describe("the windows asked for while dragging", () => {
  it("keeps the card's own day as stored and moves the wall-clock time to the others", () => {
    const days = ["2026-12-14", "2026-12-15", "2026-12-16"];
    const windows = dragWindows(shift("2026-12-15T09:00:00.000Z", "2026-12-15T17:00:00.000Z"), days, zones);
    expect(windows).toEqual([
      {
        day: "2026-12-14",
        window: { startAt: "2026-12-14T09:00:00.000Z", endAt: "2026-12-14T17:00:00.000Z" },
      },
      { day: "2026-12-15", window: null },
      {
        day: "2026-12-16",
        window: { startAt: "2026-12-16T09:00:00.000Z", endAt: "2026-12-16T17:00:00.000Z" },
      },
    ]);
  });

  it.each([
    // 09:00 in New York is 14:00 UTC before the change in March and 13:00 UTC after it.
    [
      "across the spring change the wall clock holds",
      "America/New_York",
      "2025-03-07T14:00:00.000Z",
      "2025-03-10",
      "2025-03-10T13:00:00.000Z",
    ],
    // 22:00 in Sydney on the 5th is 12:00 UTC the same day; the day is Sydney's, not UTC's.
    [
      "a zone ahead of UTC keeps its own date",
      "Australia/Sydney",
      "2025-06-05T12:00:00.000Z",
      "2025-06-07",
      "2025-06-07T12:00:00.000Z",
    ],
  ])("%s", (_label, zone, start, day, expected) => {
    const s = shift(start, new Date(Date.parse(start) + 8 * 3600_000).toISOString(), zone);
    const [moved] = dragWindows(s, [day], zones);
    expect(moved.window?.startAt).toBe(expected);
    expect(Date.parse(moved.window!.endAt) - Date.parse(moved.window!.startAt)).toBe(8 * 3600_000);
  });
});

const entry = (staff_id: string, codes: string[] = []): Eligibility => ({
  staff_id,
  full_name: staff_id,
  eligible: codes.length === 0,
  reasons: codes.map((code) => ({ code, text: `${code} text` })),
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe("one drag's answers", () => {
  afterEach(() => vi.restoreAllMocks());
  const days = ["2026-12-14", "2026-12-15", "2026-12-16"];
  const card = shift("2026-12-15T09:00:00.000Z", "2026-12-15T17:00:00.000Z");
  const rect = { left: 0, top: 0, bottom: 10, width: 100 };

  it("asks once per day at drag start, all at once, and never again while the pointer moves", async () => {
    const fetch = vi.fn(async () => [entry("ann", ["time_off"]), entry("bo")]);
    const drag = new DragEligibility(fetch);
    drag.begin(card, days, zones);
    expect(fetch).toHaveBeenCalledTimes(3);
    await Promise.resolve();
    for (let i = 0; i < 50; i++) drag.hover({ row: i % 2 ? "ann" : "bo", day: days[i % 3], rect });
    expect(fetch).toHaveBeenCalledTimes(3);
    expect(fetch.mock.calls.map((c) => (c as unknown[])[1])).toEqual([
      { startAt: "2026-12-14T09:00:00.000Z", endAt: "2026-12-14T17:00:00.000Z" },
      undefined,
      { startAt: "2026-12-16T09:00:00.000Z", endAt: "2026-12-16T17:00:00.000Z" },
    ]);
  });

  it("answers per person and day; the open row and an unknown person have nothing to say", async () => {
    const answers: Record<string, Eligibility[]> = {
      moved: [entry("ann", ["time_off"]), entry("bo", ["missing_skills"])],
      own: [entry("ann"), entry("bo", ["overlap"])],
    };
    const drag = new DragEligibility(async (_id, window) => (window ? answers.moved : answers.own));
    drag.begin(card, days, zones);
    await vi.waitFor(() => expect(drag.reasons("ann", "2026-12-16")).toBeDefined());
    expect(drag.reasons("ann", "2026-12-16")?.map((r) => r.code)).toEqual(["time_off"]);
    expect(drag.reasons("ann", "2026-12-15")).toEqual([]);
    expect(drag.reasons("bo", "2026-12-15")?.map((r) => r.code)).toEqual(["overlap"]);
    expect(drag.reasons(OPEN_ROW, "2026-12-16")).toEqual([]);
    expect(drag.reasons("someone-inactive", "2026-12-16")).toEqual([]);
  });

  it("fills in the hovered cell when its day's answer arrives, and drops a finished drag's answers", async () => {
    const late = deferred<Eligibility[]>();
    const stale = deferred<Eligibility[]>();
    const fetches = [stale, late];
    const drag = new DragEligibility(() => fetches.shift()?.promise ?? Promise.resolve([]));
    const seen: unknown[] = [];
    drag.subscribe(() => seen.push(drag.snapshot()?.reasons));

    drag.begin(card, ["2026-12-14"], zones);
    drag.end();
    drag.begin(card, ["2026-12-14"], zones);
    drag.hover({ row: "ann", day: "2026-12-14", rect });
    expect(drag.snapshot()?.reasons).toBeUndefined();

    stale.resolve([entry("ann", ["overlap"])]);
    await Promise.resolve();
    expect(drag.snapshot()?.reasons).toBeUndefined();

    late.resolve([entry("ann", ["time_off"])]);
    await vi.waitFor(() => expect(drag.snapshot()?.reasons?.map((r) => r.code)).toEqual(["time_off"]));
    expect(seen.at(-1)).toEqual([{ code: "time_off", text: "time_off text" }]);
  });
});
