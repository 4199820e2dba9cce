import { describe, expect, it } from "vitest";
import { zoneParts, zoneSuffix } from "../../core/time";
import { instantToWall, cachedZoneSuffix, wallToInstant } from "./zoned";
import { formatWall, wallFromParts } from "./wallTime";

const direct = (millis: number, zone: string) => wallFromParts(zoneParts(millis, zone));

describe("instants to wall minutes around daylight-saving changes", () => {
  // Every minute from two hours before to two hours after each change must read exactly as the
  // platform's own formatting reads it, although offsets are remembered per quarter hour.
  it.each([
    { zone: "America/New_York", change: "2025-03-09T07:00:00Z" },
    { zone: "America/New_York", change: "2025-11-02T06:00:00Z" },
    { zone: "Europe/London", change: "2025-10-26T01:00:00Z" },
    { zone: "Australia/Sydney", change: "2025-04-05T16:00:00Z" },
    // A half-hour change, at a UTC half hour.
    { zone: "Australia/Lord_Howe", change: "2025-04-05T15:00:00Z" },
    { zone: "Asia/Kolkata", change: "2025-06-01T00:00:00Z" },
    { zone: "Asia/Kathmandu", change: "2025-06-01T00:00:00Z" },
  ])("$zone around $change", ({ zone, change }) => {
    const at = Date.parse(change);
    for (let millis = at - 7200000; millis <= at + 7200000; millis += 60000 + 7) {
      expect(instantToWall(new Date(millis), zone), new Date(millis).toISOString()).toBe(
        direct(millis, zone),
      );
    }
  });

  it("keeps the wall clock of a late-evening New York shift on its own date", () => {
    expect(
      formatWall(instantToWall("2025-06-03T02:30:00.000Z", "America/New_York"), "yyyy-MM-dd HH:mm"),
    ).toBe("2025-06-02 22:30");
  });

  it("gives the same zone label as core/time on both sides of a change", () => {
    for (const instant of [
      "2025-03-09T06:45:00Z",
      "2025-03-09T07:00:00Z",
      "2025-11-02T05:59:00Z",
      "2025-11-02T06:00:00Z",
    ]) {
      expect(cachedZoneSuffix("America/New_York", instant), instant).toBe(
        zoneSuffix("America/New_York", new Date(instant)),
      );
    }
  });

  it("turns wall minutes back into the instant, including a midnight end", () => {
    const wall = wallFromParts({ year: 2025, month: 6, day: 3, hour: 0, minute: 0 });
    expect(wallToInstant(wall, "America/New_York")).toBe("2025-06-03T04:00:00.000Z");
    expect(instantToWall(wallToInstant(wall, "Australia/Sydney"), "Australia/Sydney")).toBe(wall);
  });
});
