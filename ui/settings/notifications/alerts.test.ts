import { describe, expect, it } from "vitest";
import { alertInfo, readOffset, sortAlerts, withAlert } from "./alerts";
import type { AlertSetting } from "./types";

const alert = (alert_type: string, enabled = true, offset_minutes = 15): AlertSetting => ({
  alert_type,
  enabled,
  offset_minutes,
});

describe("sortAlerts", () => {
  it.each([
    [
      "reversed order comes back in display order",
      ["missed_clockout", "ending_soon", "missed_shift", "overdue", "starting_soon"],
      ["starting_soon", "overdue", "missed_shift", "ending_soon", "missed_clockout"],
    ],
    [
      "unknown types follow the five, in the order they came",
      ["zeta_alert", "overdue", "alpha_alert", "starting_soon"],
      ["starting_soon", "overdue", "zeta_alert", "alpha_alert"],
    ],
    ["an empty list stays empty", [], []],
  ])("%s", (_label, types, expected) => {
    expect(sortAlerts(types.map((type) => alert(type))).map((a) => a.alert_type)).toEqual(expected);
  });
});

describe("readOffset", () => {
  it.each([
    ["2000 stores 1440", "2000", 1440],
    ["letters store 0", "soon", 0],
    ["an emptied field stores 0", "", 0],
    ["a negative stores 0", "-30", 0],
    ["a fraction drops its part", "12.9", 12],
    ["1440 itself stays", "1440", 1440],
    ["0 stays, an alert at the moment itself", "0", 0],
    ["blanks around a number are read", " 45 ", 45],
  ])("%s", (_label, text, expected) => {
    expect(readOffset(text)).toBe(expected);
  });
});

describe("withAlert", () => {
  it("switching an alert off keeps its offset and leaves the others alone", () => {
    const list = [alert("starting_soon", true, 30), alert("overdue", true, 10)];
    expect(withAlert(list, "starting_soon", { enabled: false })).toEqual([
      alert("starting_soon", false, 30),
      alert("overdue", true, 10),
    ]);
  });
});

describe("alertInfo", () => {
  it.each([
    ["a before alert", "ending_soon", { label: "Shift ending soon", direction: "before" }],
    ["an after alert", "missed_clockout", { label: "Missed clock-out", direction: "after" }],
    [
      "an unknown type shows its key and no direction",
      "sms_digest",
      { label: "sms_digest", direction: null },
    ],
  ])("%s", (_label, type, expected) => {
    expect(alertInfo(type)).toMatchObject(expected);
  });
});
