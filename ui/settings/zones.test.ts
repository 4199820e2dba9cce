import { describe, expect, it } from "vitest";
import { FALLBACK_ZONES, timeZoneNames, zoneLabel } from "./zones";

describe("timeZoneNames", () => {
  it.each([
    [
      "the platform's list, with UTC added first when it is missing",
      () => ["Europe/Oslo", "Asia/Tokyo"],
      ["UTC", "Europe/Oslo", "Asia/Tokyo"],
    ],
    ["a list that holds UTC as it is", () => ["Asia/Tokyo", "UTC"], ["Asia/Tokyo", "UTC"]],
    ["no list: the nine fixed zones", () => undefined, FALLBACK_ZONES],
    ["an empty list: the nine fixed zones", () => [], FALLBACK_ZONES],
    [
      "a platform that throws: the nine fixed zones",
      () => {
        throw new RangeError("unsupported");
      },
      FALLBACK_ZONES,
    ],
  ])("%s", (_label, supported, expected) => {
    expect(timeZoneNames(supported)).toEqual(expected);
  });

  it("shows every underscore as a space", () => {
    expect(zoneLabel("America/Port_of_Spain")).toBe("America/Port of Spain");
  });
});
