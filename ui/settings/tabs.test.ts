import { describe, expect, it } from "vitest";
import { SETTINGS_TABS, tabFromQuery } from "./tabs";

describe("tabFromQuery", () => {
  it.each([
    ["a known tab opens it", "permissions", "general", "permissions"],
    ["an unknown value on open shows General", "nonsense", "general", "general"],
    ["no value on open shows General", null, "general", "general"],
    ["a changed query naming a tab switches to it", "team", "payrates", "team"],
    ["a changed query naming nothing keeps the shown tab", "Team", "payrates", "payrates"],
    ["an absent query keeps the shown tab", null, "mobile", "mobile"],
  ] as const)("%s", (_label, query, current, expected) => {
    expect(tabFromQuery(query, current)).toBe(expected);
  });

  it("lists the eleven tabs in order", () => {
    expect(SETTINGS_TABS.map((tab) => tab.label)).toEqual([
      "General",
      "Team",
      "Pay rates",
      "Billing rates",
      "Permissions",
      "Scheduling",
      "Mobile",
      "Notifications",
      "Automations",
      "Integrations",
      "Docs",
    ]);
  });
});
