import { describe, expect, it } from "vitest";
import { cellState, matrixRows, withRule } from "./matrix";
import type { AutomationRule, CatalogAction } from "./types";

const ALL = ["cancelled", "updated", "published", "staff_assigned", "staff_unassigned"];
const action = (key: string, supported_events: string[]): CatalogAction => ({
  key,
  label: key,
  supported_events,
});

describe("matrixRows", () => {
  it.each([
    ["actions that support only published give one row", [action("a", ["published"])], ["Shift published"]],
    [
      "rows keep the event order whatever order the catalogue lists them",
      [action("a", ["staff_unassigned", "cancelled"]), action("b", ["updated"])],
      ["Shift cancelled", "Shift updated", "Staff unassigned"],
    ],
    [
      "all five events give all five rows",
      [action("a", ALL)],
      ["Shift cancelled", "Shift updated", "Shift published", "Staff assigned", "Staff unassigned"],
    ],
    ["an event the program does not know makes no row", [action("a", ["rescheduled"])], []],
    ["an empty catalogue gives no rows", [], []],
  ])("%s", (_label, catalog, rows) => {
    expect(matrixRows(catalog).map((row) => row.row)).toEqual(rows);
  });
});

describe("cellState", () => {
  const office = action("notify_office", ["cancelled", "staff_unassigned"]);
  const rules: AutomationRule[] = [
    { event: "cancelled", action: "notify_office", enabled: true },
    { event: "staff_unassigned", action: "notify_staff", enabled: true },
  ];
  it.each([
    ["a supported pair with a rule on", "cancelled", true],
    ["a supported pair with no rule shows off", "staff_unassigned", false],
    ["an unsupported event, even with a rule of that name elsewhere", "published", "unsupported"],
  ])("%s", (_label, event, expected) => {
    expect(cellState(rules, office, event)).toBe(expected);
  });
});

describe("withRule", () => {
  const rules: AutomationRule[] = [
    { event: "published", action: "slack", enabled: true },
    { event: "cancelled", action: "slack", enabled: false },
  ];
  it.each([
    [
      "switching on a pair with no rule adds it",
      { event: "updated", action: "slack", enabled: true },
      [...rules, { event: "updated", action: "slack", enabled: true }],
    ],
    [
      "switching a pair changes only its own rule",
      { event: "published", action: "slack", enabled: false },
      [
        { event: "published", action: "slack", enabled: false },
        { event: "cancelled", action: "slack", enabled: false },
      ],
    ],
    [
      "the same event for another action is another rule",
      { event: "published", action: "teams", enabled: true },
      [...rules, { event: "published", action: "teams", enabled: true }],
    ],
  ])("%s", (_label, change, expected) => {
    expect(withRule(rules, change)).toEqual(expected);
  });
});
