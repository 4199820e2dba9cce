import { describe, expect, it } from "vitest";
import type { Location } from "../core/reference";
import {
  accountFormReady,
  canDeactivate,
  credentialsText,
  EMPTY_ACCOUNT_FORM,
  emptyTeamText,
  filterMembers,
  locationScope,
  memberCountText,
  roleBadge,
} from "./team";
import type { TeamMember } from "./types";

const member = (
  id: string,
  full_name: string,
  email: string,
  role: string,
  patch: Partial<TeamMember> = {},
) => ({
  id,
  full_name,
  email,
  role,
  location_id: null,
  active: true,
  ...patch,
});

const team: TeamMember[] = [
  member("u1", "Olivia Owner", "olivia@clinic.test", "owner"),
  member("u2", "Sam Scheduler", "sam@clinic.test", "scheduler"),
  member("u3", "Mia Manager", "mia@north.test", "manager"),
  member("u4", "Ollie Office", "ollie@clinic.test", "office_user", { active: false }),
];

describe("filterMembers", () => {
  it.each([
    ["no filter keeps every row in the service's order", "", null, ["u1", "u2", "u3", "u4"]],
    ["a role keeps only that role", "", "scheduler", ["u2"]],
    ["the search reads name and e-mail, any case", "NORTH", null, ["u3"]],
    ["the search spans the joint of name and e-mail", "manager mia@", null, ["u3"]],
    ["search and role together", "clinic", "owner", ["u1"]],
    ["nothing matches", "zed", null, []],
  ])("%s", (_label, search, role, ids) => {
    expect(filterMembers(team, search, role).map((m) => m.id)).toEqual(ids);
  });

  it.each([
    [1, "1 member"],
    [0, "0 members"],
    [4, "4 members"],
  ])("counts %i as %s", (count, text) => {
    expect(memberCountText(count)).toBe(text);
  });

  it.each([
    ["a search set", "x", null, "No members match the filter"],
    ["a role set", "", "owner", "No members match the filter"],
    ["neither", "", null, "No team members yet"],
  ])("an empty table with %s", (_label, search, role, text) => {
    expect(emptyTeamText(search, role)).toBe(text);
  });
});

describe("rows", () => {
  const locations = [{ id: "loc-1", name: "North Clinic" }] as Location[];
  it.each([
    ["org-wide", null, "Org-wide"],
    ["a known location", "loc-1", "North Clinic"],
    ["a location no longer listed", "gone", "Org-wide"],
  ])("location scope: %s", (_label, locationId, text) => {
    expect(locationScope(member("x", "X", "x@x", "scheduler", { location_id: locationId }), locations)).toBe(
      text,
    );
  });

  it.each([
    ["owner", "Owner", "purple"],
    ["office_user", "Office User", "grey"],
    ["auditor", "auditor", "grey"],
  ])("role %s reads %s in %s", (role, label, tone) => {
    expect(roleBadge(role)).toEqual({ label, tone });
  });

  it.each([
    ["the owner on another active member", team[1], true, "u1", true],
    ["a manager never", team[1], false, "u3", false],
    ["the owner on their own row", team[0], true, "u1", false],
    ["the owner on an inactive member", team[3], true, "u1", false],
  ])("deactivate offered: %s", (_label, row, isOwner, userId, expected) => {
    expect(canDeactivate(row, { isOwner, userId })).toBe(expected);
  });
});

describe("the new-account form", () => {
  it.each([
    ["all three filled", { full_name: "A", email: "a@b", password: "x" }, true],
    ["a blank name", { full_name: "  ", email: "a@b", password: "x" }, false],
    ["a blank e-mail", { full_name: "A", email: " ", password: "x" }, false],
    ["no password", { full_name: "A", email: "a@b", password: "" }, false],
    ["a password of spaces is a password", { full_name: "A", email: "a@b", password: "  " }, true],
  ])("ready with %s: %s", (_label, patch, ready) => {
    expect(accountFormReady({ ...EMPTY_ACCOUNT_FORM, ...patch })).toBe(ready);
  });

  it("copies two lines", () => {
    expect(credentialsText("a@b.test", "s3cret!")).toBe("Email: a@b.test\nPassword: s3cret!");
  });
});
