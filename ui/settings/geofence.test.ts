import { describe, expect, it } from "vitest";
import {
  addressFailureText,
  centreEdited,
  centreStatus,
  COORDINATES_MESSAGE,
  parseCentre,
  pickedCentreText,
} from "./geofence";

describe("parseCentre", () => {
  it.each([
    ["both blank clears the centre", " ", "", { kind: "centre", latitude: null, longitude: null }],
    ["two numbers set it", " 51.5 ", "-0.12", { kind: "centre", latitude: 51.5, longitude: -0.12 }],
    [
      "a latitude without longitude is refused",
      "51.5",
      "",
      { kind: "invalid", message: COORDINATES_MESSAGE },
    ],
    [
      "a longitude without latitude is refused",
      "",
      "-0.12",
      { kind: "invalid", message: COORDINATES_MESSAGE },
    ],
    ["text that is no number is refused", "north", "2", { kind: "invalid", message: COORDINATES_MESSAGE }],
    ["the range is left to the service", "91", "200", { kind: "centre", latitude: 91, longitude: 200 }],
  ])("%s", (_label, lat, lon, expected) => {
    expect(parseCentre(lat, lon)).toEqual(expected);
  });
});

describe("the centre's status line", () => {
  const stored = { latitude: 40.7128, longitude: -74.006 };
  it.each([
    ["the stored pair, trimmed, is unchanged", " 40.7128", "-74.006 ", stored, false],
    ["a changed longitude is an edit", "40.7128", "-74", stored, true],
    ["empty fields over no centre are unchanged", "", "", { latitude: null, longitude: null }, false],
    ["a typed pair over no centre is an edit", "1", "2", { latitude: null, longitude: null }, true],
  ])("%s", (_label, lat, lon, held, edited) => {
    expect(centreEdited(lat, lon, held)).toBe(edited);
  });

  it("reads Set or Not set", () => {
    expect(centreStatus(0)).toBe("Set");
    expect(centreStatus(null)).toBe("Not set — never geofenced");
  });

  it("shows a picked centre with five decimals", () => {
    expect(pickedCentreText(51.50735, -0.1277583)).toBe(
      "Geofence centre set from this address (51.50735, -0.12776)",
    );
  });
});

describe("addressFailureText", () => {
  it.each([
    [
      "the service's text",
      new Error("Address lookup is starting"),
      "Address lookup is starting — you can enter coordinates manually.",
    ],
    ["no text: the fallback", {}, "Address lookup unavailable — you can enter coordinates manually."],
  ])("%s", (_label, error, expected) => {
    expect(addressFailureText(error)).toBe(expected);
  });
});
