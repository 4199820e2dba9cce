import { describe, expect, it } from "vitest";
import { roleAccessFor } from "../stores/roleAccess";
import { visibleSidebarItems } from "./sidebarItems";

const labels = (role: string | null, permissions: string[] | null, clientsEnabled = true) =>
  visibleSidebarItems({ access: roleAccessFor({ role, permissions }), clientsEnabled }).map(
    (item) => item.label,
  );

const BASE = ["Dashboard", "Schedule", "Staff", "Clients", "Who's In"];

describe("sidebar items", () => {
  it.each([
    ["office user, no list", "office_user", null, [...BASE, "Attendance", "Reports"]],
    ["scheduler, no list", "scheduler", null, [...BASE, "Attendance", "Requests", "Reports"]],
    [
      "manager, no list",
      "manager",
      null,
      [...BASE, "Attendance", "Requests", "Reports", "Audit Log", "Settings"],
    ],
    [
      "owner, even with an empty list",
      "owner",
      [],
      [...BASE, "Attendance", "Requests", "Reports", "Agents", "Audit Log", "Settings"],
    ],
    ["no role", null, null, [...BASE, "Reports"]],
    [
      "manager whose list lacks the request and report keys",
      "manager",
      [],
      [...BASE, "Reports", "Audit Log", "Settings"],
    ],
    [
      "office user granted requests and agents by the list",
      "office_user",
      ["requests.view", "agents.manage"],
      [...BASE, "Requests", "Reports", "Agents"],
    ],
  ])("%s", (_label, role, permissions, expected) => {
    expect(labels(role, permissions)).toEqual(expected);
  });

  it("hides Clients while client tracking is off", () => {
    expect(labels("owner", null, false)).not.toContain("Clients");
  });
});
