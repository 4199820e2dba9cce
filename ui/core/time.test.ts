import { afterAll, afterEach, describe, expect, it, vi } from "vitest";

// The computer runs in Los Angeles while the organisations below are elsewhere:
// every result must come from the named zone, never the device's.
// (Node reads TZ afresh when it changes; the type of `process` is not in this project's DOM typings.)
const env = vi.hoisted(() => {
  const processEnv = (globalThis as unknown as { process: { env: Record<string, string | undefined> } })
    .process.env;
  const previous = processEnv.TZ;
  processEnv.TZ = "America/Los_Angeles";
  return { processEnv, previous };
});
afterAll(() => {
  if (env.previous === undefined) delete env.processEnv.TZ;
  else env.processEnv.TZ = env.previous;
});

import { fakeFetch, jsonResponse } from "../test/fakeHost";
import {
  deviceTimeZone,
  formatDuration,
  formatSignedDuration,
  loadOrgTimeZones,
  orgTimeZone,
  setOrgTimeZone,
  shiftVariance,
  todayInZone,
  wallClockToInstant,
  zoneAbbreviation,
  zoneDiffersFromDevice,
  zoneForLocation,
  zoneOffsetMinutes,
  zoneParts,
  zoneSuffix,
  useZoneCache,
  zonedEndToInstant,
  zonedLocalToInstant,
  zonedToUtc,
  zonedWallClock,
} from "./time";

describe("the test process", () => {
  it("really runs in Los Angeles", () => {
    expect(deviceTimeZone()).toBe("America/Los_Angeles");
    expect(new Date(Date.UTC(2025, 0, 15)).getTimezoneOffset()).toBe(480);
  });
});

describe("zonedLocalToInstant and zonedToUtc", () => {
  it.each([
    ["Sydney in winter", "2025-06-01", "09:00", "Australia/Sydney", "2025-05-31T23:00:00.000Z"],
    ["UTC", "2025-06-01", "09:00", "UTC", "2025-06-01T09:00:00.000Z"],
    ["Kolkata's half hour", "2025-01-10", "09:00", "Asia/Kolkata", "2025-01-10T03:30:00.000Z"],
    ["Sydney in summer", "2025-01-10", "09:00", "Australia/Sydney", "2025-01-09T22:00:00.000Z"],
    [
      "New York, repeated 01:30 gives the first",
      "2025-11-02",
      "01:30",
      "America/New_York",
      "2025-11-02T05:30:00.000Z",
    ],
    [
      "London, repeated 01:30 gives the second",
      "2025-10-26",
      "01:30",
      "Europe/London",
      "2025-10-26T01:30:00.000Z",
    ],
    ["New York, skipped 02:30", "2025-03-09", "02:30", "America/New_York", "2025-03-09T06:30:00.000Z"],
    ["London, skipped 01:30", "2025-03-30", "01:30", "Europe/London", "2025-03-30T01:30:00.000Z"],
    [
      "Sydney, repeated 02:30 in April gives the second",
      "2025-04-06",
      "02:30",
      "Australia/Sydney",
      "2025-04-05T16:30:00.000Z",
    ],
    [
      "Sydney, skipped 02:30 in October",
      "2025-10-05",
      "02:30",
      "Australia/Sydney",
      "2025-10-04T16:30:00.000Z",
    ],
    [
      "seconds of the time are ignored",
      "2025-06-01",
      "09:00:45",
      "Europe/London",
      "2025-06-01T08:00:00.000Z",
    ],
  ])("%s", (_label, date, time, zone, expected) => {
    expect(zonedLocalToInstant(date, time, zone)).toBe(expected);
  });

  it("round-trips every quarter hour of a New York day through zoneParts", () => {
    for (let minutes = 0; minutes < 24 * 60; minutes += 15) {
      const hour = Math.floor(minutes / 60);
      const minute = minutes % 60;
      const parts = zoneParts(zonedToUtc(2025, 7, 4, hour, minute, "America/New_York"), "America/New_York");
      expect(parts).toEqual({ year: 2025, month: 7, day: 4, hour, minute, second: 0 });
    }
  });

  it("rejects an invalid zone", () => {
    expect(() => zonedLocalToInstant("2025-06-01", "09:00", "Mars/Olympus")).toThrow(RangeError);
  });
});

describe("zonedEndToInstant", () => {
  it.each([
    ["an overnight end falls on the next day", "22:00", "06:00", "2025-06-02T05:00:00.000Z"],
    ["an end equal to the start stays on the date", "22:00", "22:00", "2025-06-01T21:00:00.000Z"],
    ["a later end stays on the date", "09:00", "17:30", "2025-06-01T16:30:00.000Z"],
  ])("%s", (_label, start, end, expected) => {
    expect(zonedEndToInstant("2025-06-01", start, end, "Europe/London")).toBe(expected);
  });

  it("crosses a month and a year end with zero padding", () => {
    expect(zonedEndToInstant("2025-12-31", "23:00", "07:00", "UTC")).toBe("2026-01-01T07:00:00.000Z");
    expect(zonedEndToInstant("2025-02-28", "23:00", "01:00", "UTC")).toBe("2025-03-01T01:00:00.000Z");
  });
});

describe("zoneParts and zonedWallClock", () => {
  it("turns midnight into hour 0", () => {
    expect(zoneParts("2025-06-01T00:00:00.000Z", "UTC")).toEqual({
      year: 2025,
      month: 6,
      day: 1,
      hour: 0,
      minute: 0,
      second: 0,
    });
  });

  it("shows the zone's wall clock in the local fields, with the milliseconds", () => {
    const clock = zonedWallClock("2025-05-31T23:00:07.250Z", "Australia/Sydney");
    expect([
      clock.getFullYear(),
      clock.getMonth() + 1,
      clock.getDate(),
      clock.getHours(),
      clock.getMinutes(),
    ]).toEqual([2025, 6, 1, 9, 0]);
    expect([clock.getSeconds(), clock.getMilliseconds()]).toEqual([7, 250]);
  });

  it("wallClockToInstant inverts it for whole minutes, seconds ignored", () => {
    const instant = "2025-11-02T05:30:00.000Z";
    const clock = zonedWallClock(instant, "America/New_York");
    expect(wallClockToInstant(clock, "America/New_York").toISOString()).toBe(instant);
    expect(wallClockToInstant(new Date(2025, 5, 1, 9, 0, 59), "Asia/Kolkata").toISOString()).toBe(
      "2025-06-01T03:30:00.000Z",
    );
  });
});

describe("todayInZone", () => {
  it.each([
    [
      "a New York evening is still today there, though UTC is tomorrow",
      "2025-03-04T02:30:00Z",
      "America/New_York",
      "2025-03-03",
    ],
    ["a Tokyo morning is already tomorrow", "2025-03-03T20:00:00Z", "Asia/Tokyo", "2025-03-04"],
    ["UTC is the instant's own date", "2025-12-31T23:59:59Z", "UTC", "2025-12-31"],
    ["a zone east of UTC crosses the year", "2025-12-31T23:30:00Z", "Europe/Paris", "2026-01-01"],
  ])("%s", (_label, now, zone, expected) => {
    expect(todayInZone(zone, now)).toBe(expected);
  });

  it("defaults to the organisation's zone", () => {
    setOrgTimeZone("Pacific/Auckland");
    expect(todayInZone(undefined, "2025-06-01T15:00:00Z")).toBe("2025-06-02");
    setOrgTimeZone("UTC");
  });
});

describe("zone names and offsets", () => {
  it.each([
    ["Kolkata", "Asia/Kolkata", "2025-01-15T12:00:00Z", 330],
    ["New York in January", "America/New_York", "2025-01-15T12:00:00Z", -300],
    ["London in July", "Europe/London", "2025-07-15T12:00:00Z", 60],
    ["Sydney in January", "Australia/Sydney", "2025-01-15T12:00:00Z", 660],
  ])("zoneOffsetMinutes of %s", (_label, zone, instant, expected) => {
    expect(zoneOffsetMinutes(zone, new Date(instant))).toBe(expected);
  });

  it.each([
    ["London in July", "Europe/London", "2025-07-15T12:00:00Z", "GMT+1"],
    ["New York in January", "America/New_York", "2025-01-15T12:00:00Z", "EST"],
    ["an invalid zone gives its name", "Not/AZone", "2025-01-15T12:00:00Z", "Not/AZone"],
  ])("zoneAbbreviation of %s", (_label, zone, instant, expected) => {
    expect(zoneAbbreviation(zone, new Date(instant))).toBe(expected);
  });

  it.each([
    ["the computer's own zone", "America/Los_Angeles", ""],
    ["another name with the same offsets", "America/Vancouver", ""],
    ["New York", "America/New_York", " EST"],
    ["Kolkata", "Asia/Kolkata", " GMT+5:30"],
  ])("zoneSuffix for %s", (_label, zone, expected) => {
    expect(zoneSuffix(zone, new Date("2025-01-15T12:00:00Z"))).toBe(expected);
  });

  it("counts an invalid zone as differing from the device", () => {
    expect(zoneDiffersFromDevice("Not/AZone")).toBe(true);
  });
});

describe("durations", () => {
  it.each([
    [125, "2h 5m", "+2h 5m"],
    [120, "2h", "+2h"],
    [45, "45m", "+45m"],
    [0, "0m", "0m"],
    [-90, "-1h 30m", "\u22121h 30m"],
    [-75, "-1h 15m", "\u22121h 15m"],
    [15, "15m", "+15m"],
  ])("%i minutes: %s and %s signed", (minutes, plain, signed) => {
    expect(formatDuration(minutes)).toBe(plain);
    expect(formatSignedDuration(minutes)).toBe(signed);
  });

  const start = "2025-06-01T09:00:00.000Z";
  const end = "2025-06-01T17:00:00.000Z";
  const after = (minutes: number) => new Date(Date.parse(start) + minutes * 60000).toISOString();
  it.each([
    ["not started", null, null, { actualMin: null, varianceMin: null, kind: "none" }],
    ["clocked in only", start, null, { actualMin: null, varianceMin: null, kind: "open" }],
    ["489 worked is on time", start, after(489), { actualMin: 489, varianceMin: 9, kind: "on_time" }],
    ["490 worked is on time", start, after(490), { actualMin: 490, varianceMin: 10, kind: "on_time" }],
    ["491 worked is long", start, after(491), { actualMin: 491, varianceMin: 11, kind: "long" }],
    ["469 worked is short", start, after(469), { actualMin: 469, varianceMin: -11, kind: "short" }],
  ])("shiftVariance: %s", (_label, actualStart, actualEnd, expected) => {
    expect(shiftVariance(start, end, actualStart, actualEnd)).toEqual({ scheduledMin: 480, ...expected });
  });
});

describe("the zone cache", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    setOrgTimeZone("UTC");
  });

  it("starts in UTC and learns the organisation's and the locations' zones in one shared load", async () => {
    expect(zoneForLocation("loc-1")).toBe("UTC");
    const fetchMock = fakeFetch(
      jsonResponse(200, "America/New_York"),
      jsonResponse(200, [
        { id: "loc-1", name: "Harbour", timezone: "Europe/London" },
        { id: "loc-2", name: "Depot", timezone: null },
        { id: "loc-3", name: "Annex" },
      ]),
    );
    const first = loadOrgTimeZones();
    const second = loadOrgTimeZones();
    expect(second).toBe(first);
    await first;
    expect(fetchMock).toHaveBeenCalledTimes(2);
    expect(orgTimeZone()).toBe("America/New_York");
    expect(zoneForLocation("loc-1")).toBe("Europe/London");
    expect(zoneForLocation("loc-2")).toBe("America/New_York");
    expect(zoneForLocation("loc-3")).toBe("America/New_York");
    expect(zoneForLocation("unknown")).toBe("America/New_York");
    expect(zoneForLocation(undefined)).toBe("America/New_York");
  });

  it("keeps the previous zones after a failed load and lets the next call load again", async () => {
    setOrgTimeZone("Asia/Kolkata");
    fakeFetch(jsonResponse(500, { error: "down" }), jsonResponse(200, []));
    await expect(loadOrgTimeZones()).rejects.toThrow("down");
    expect(orgTimeZone()).toBe("Asia/Kolkata");
    fakeFetch(jsonResponse(200, null), jsonResponse(200, []));
    await loadOrgTimeZones();
    expect(orgTimeZone()).toBe("UTC");
  });

  it("setOrgTimeZone treats empty as UTC", () => {
    setOrgTimeZone("");
    expect(orgTimeZone()).toBe("UTC");
  });
});

describe("useZoneCache", () => {
  it("re-renders its component when the organisation zone changes", async () => {
    const { render, screen, act } = await import("@testing-library/react");
    const { createElement } = await import("react");
    function ZoneLabel() {
      useZoneCache();
      return createElement("span", null, zoneForLocation(null));
    }
    render(createElement(ZoneLabel));
    expect(screen.getByText("UTC")).toBeInTheDocument();
    act(() => setOrgTimeZone("Asia/Kolkata"));
    expect(screen.getByText("Asia/Kolkata")).toBeInTheDocument();
    act(() => setOrgTimeZone("UTC"));
  });
});
