import { describe, expect, it } from "vitest";
import { roleAccessFor, roleLabel, roleRank } from "./roleAccess";

const access = (role: string | null, permissions: string[] | null = null) =>
  roleAccessFor({ role, permissions });

describe("roleAccess.can", () => {
  it.each([
    ["an owner with an empty list may do anything", "owner", [], "settings.manage", true],
    ["an owner without a list may do anything", "owner", null, "agents.manage", true],
    ["a loaded list decides: granted", "office_user", ["settings.manage"], "settings.manage", true],
    ["a loaded list decides over the fallback", "manager", ["shifts.edit"], "staff.manage", false],
    ["a loaded empty list refuses", "scheduler", [], "shifts.edit", false],
    ["fallback: scheduler may edit shifts", "scheduler", null, "shifts.edit", true],
    ["fallback: scheduler may view requests", "scheduler", null, "requests.view", true],
    ["fallback: scheduler may manage time off", "scheduler", null, "time_off.manage", true],
    ["fallback: scheduler may not manage staff", "scheduler", null, "staff.manage", false],
    ["fallback: manager may manage staff", "manager", null, "staff.manage", true],
    ["fallback: manager may manage service types", "manager", null, "service_types.manage", true],
    ["fallback: office user may view reports", "office_user", null, "reports.view", true],
    ["fallback: office user may not edit shifts", "office_user", null, "shifts.edit", false],
    ["fallback: a manager may not manage settings", "manager", null, "settings.manage", false],
    ["fallback: a manager may not manage locations", "manager", null, "locations.manage", false],
    ["fallback: unknown keys are refused", "manager", null, "agents.manage", false],
    ["fallback: an inherited object key is no permission", "manager", null, "toString", false],
    ["fallback: an unknown role has rank 0", "intern", null, "reports.view", false],
    ["no role, no list", null, null, "reports.view", false],
  ])("%s", (_label, role, permissions, key, expected) => {
    expect(access(role, permissions).can(key)).toBe(expected);
  });
});

describe("roleAccess.atLeast and the flags", () => {
  it.each([
    [null, "office_user", false],
    ["office_user", "office_user", true],
    ["office_user", "scheduler", false],
    ["manager", "scheduler", true],
    ["owner", "owner", true],
    ["intern", "office_user", false],
  ] as const)("%s at least %s is %s", (role, minimum, expected) => {
    expect(access(role).atLeast(minimum)).toBe(expected);
  });

  it("derives the named flags from the role and the permission rules", () => {
    expect(access("scheduler")).toMatchObject({
      role: "scheduler",
      isOwner: false,
      isManager: false,
      isScheduler: true,
      isOfficeUser: true,
      canEdit: true,
      canViewRequests: true,
      canManageStaff: false,
      canViewReports: true,
      canManageSettings: false,
    });
    expect(access("manager", ["settings.manage"])).toMatchObject({ canManageSettings: true, canEdit: false });
  });
});

describe("role table", () => {
  it.each([
    ["owner", 4, "Owner"],
    ["manager", 3, "Manager"],
    ["scheduler", 2, "Scheduler"],
    ["office_user", 1, "Office User"],
    ["auditor", 0, "auditor"],
  ])("%s has rank %i and label %s", (role, rank, label) => {
    expect(roleRank(role)).toBe(rank);
    expect(roleLabel(role)).toBe(label);
  });
});
