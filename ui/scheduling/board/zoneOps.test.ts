import { describe, expect, it } from "vitest";
import { instantToWall } from "../grid/zoned";
import { cacheZoneOps } from "./zoneOps";

describe("board zone operations", () => {
  const ops = cacheZoneOps();
  // Around the spring and autumn changes of three zones, including a half-hour zone.
  const cases: [string, string][] = [
    ["America/New_York", "2025-03-09T06:59:00.000Z"],
    ["America/New_York", "2025-03-09T07:00:00.000Z"],
    ["America/New_York", "2025-11-02T05:30:00.000Z"],
    ["America/New_York", "2025-11-02T06:00:00.000Z"],
    ["Europe/London", "2025-10-26T00:59:00.000Z"],
    ["Europe/London", "2025-10-26T01:00:00.000Z"],
    ["America/St_Johns", "2025-03-09T05:29:00.000Z"],
    ["America/St_Johns", "2025-03-09T05:30:00.000Z"],
    ["Australia/Lord_Howe", "2025-04-05T14:59:00.000Z"],
    ["Australia/Lord_Howe", "2025-04-05T15:00:00.000Z"],
    ["Asia/Kolkata", "2025-06-01T00:07:41.500Z"],
  ];
  it.each(cases)("reads %s at %s as the platform does", (zone, instant) => {
    expect(ops.wall(instant, zone)).toBe(instantToWall(instant, zone));
  });

  it("round-trips a wall time back to its instant", () => {
    const instant = "2025-07-01T16:45:00.000Z";
    expect(ops.instantOf(ops.wall(instant, "Europe/London"), "Europe/London")).toBe(instant);
  });
});
