import { describe, expect, it } from "vitest";
import { isGranted, switchName, withGrant } from "./permissions";

const grants = [
  { role: "scheduler", permission: "shifts.edit", granted: true },
  { role: "manager", permission: "staff.manage", granted: false },
];

describe("the role matrix", () => {
  it.each([
    ["a listed grant", "scheduler", "shifts.edit", true],
    ["a listed refusal", "manager", "staff.manage", false],
    ["a pair the service did not list", "office_user", "reports.view", false],
  ])("%s", (_label, role, permission, granted) => {
    expect(isGranted(grants, role, permission)).toBe(granted);
  });

  it("changes a listed pair in place and adds one it did not hold", () => {
    const revoked = withGrant(grants, { role: "scheduler", permission: "shifts.edit", granted: false });
    expect(revoked).toEqual([{ ...grants[0], granted: false }, grants[1]]);
    const added = withGrant(grants, { role: "office_user", permission: "reports.view", granted: true });
    expect(added).toHaveLength(3);
    expect(isGranted(added, "office_user", "reports.view")).toBe(true);
  });

  it.each([
    [true, "Revoke Edit shifts for Scheduler"],
    [false, "Grant Edit shifts for Scheduler"],
  ])("names a switch that is %s", (granted, name) => {
    expect(switchName(granted, "Edit shifts", "scheduler")).toBe(name);
  });
});
