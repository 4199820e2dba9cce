import { describe, expect, it } from "vitest";
import {
  clientFilterNarrowed,
  countLabel,
  employmentTypes,
  filterClients,
  filterStaff,
  INITIAL_CLIENT_FILTER,
  INITIAL_STAFF_FILTER,
  invitesByStaff,
  skillNames,
  staffFilterNarrowed,
  toggleStatus,
  type StaffFilter,
} from "./directory";
import type { Client, Staff, StatusFilter } from "./types";

function person(id: string, patch: Partial<Staff> = {}): Staff {
  return {
    id,
    full_name: id,
    email: null,
    phone: null,
    employment_type: null,
    active: true,
    skills: [],
    user_id: null,
    ...patch,
  };
}

const staff: Staff[] = [
  person("ann", {
    full_name: "Ann Lee",
    email: "ann@care.test",
    employment_type: "Full-time",
    skills: ["CPR"],
  }),
  person("bo", {
    full_name: "Bo Park",
    phone: "+1 555 0100",
    employment_type: "Casual",
    skills: ["CPR", "Driving"],
  }),
  person("cy", { full_name: "Cy Diaz", active: false, employment_type: "Full-time" }),
  person("di", { full_name: "Di Ng", skills: ["cpr"] }),
];

const both: ReadonlySet<StatusFilter> = new Set<StatusFilter>(["active", "inactive"]);
const only = (status: StatusFilter): ReadonlySet<StatusFilter> => new Set([status]);
const ids = (rows: { id: string }[]) => rows.map((r) => r.id);

describe("filterStaff", () => {
  it.each<[string, Partial<StaffFilter>, string[]]>([
    ["initially only active staff, in the service's order", {}, ["ann", "bo", "di"]],
    ["only inactive", { statuses: only("inactive") }, ["cy"]],
    ["both statuses", { statuses: both }, ["ann", "bo", "cy", "di"]],
    ["type matches exactly", { statuses: both, employmentType: "Full-time" }, ["ann", "cy"]],
    ["type is case-sensitive", { employmentType: "full-time" }, []],
    ["skill matches exactly, not by case", { skill: "CPR" }, ["ann", "bo"]],
    ["search over name, case-insensitive", { search: "PARK" }, ["bo"]],
    ["search over e-mail", { search: "care.test" }, ["ann"]],
    ["search over phone", { search: "555 01" }, ["bo"]],
    ["search spans the joined fields", { search: "lee ann@" }, ["ann"]],
    ["search is not trimmed", { search: "ng " }, []],
    ["missing fields add no stray text", { search: "null" }, []],
    ["every filter at once", { search: "o", skill: "Driving", employmentType: "Casual" }, ["bo"]],
  ])("%s", (_label, patch, expected) => {
    expect(ids(filterStaff(staff, { ...INITIAL_STAFF_FILTER, ...patch }))).toEqual(expected);
  });
});

describe("filterClients", () => {
  const clients: Client[] = [
    {
      id: "a",
      full_name: "Ada Home",
      email: null,
      phone: null,
      address: "12 Elm Street",
      notes: null,
      active: true,
    },
    {
      id: "b",
      full_name: "Ben Cole",
      email: "ben@x.test",
      phone: "0700",
      address: null,
      notes: "elm",
      active: false,
    },
  ];
  it.each<[string, string, ReadonlySet<StatusFilter>, string[]]>([
    ["part of a street name finds the client by address", "elm str", INITIAL_CLIENT_FILTER.statuses, ["a"]],
    ["notes are not searched", "elm", both, ["a"]],
    ["phone", "070", both, ["b"]],
    ["inactive are hidden at first", "ben", INITIAL_CLIENT_FILTER.statuses, []],
  ])("%s", (_label, search, statuses, expected) => {
    expect(ids(filterClients(clients, { search, statuses }))).toEqual(expected);
  });
});

describe("drop-down choices", () => {
  it("lists distinct non-empty types and skills in code-point order", () => {
    const rows = [...staff, person("ed", { employment_type: "", skills: ["Zed", "alpha"] })];
    expect(employmentTypes(rows)).toEqual(["Casual", "Full-time"]);
    expect(skillNames(rows)).toEqual(["CPR", "Driving", "Zed", "alpha", "cpr"]);
    expect(employmentTypes([person("x")])).toEqual([]);
  });
});

describe("status chips and the clear button", () => {
  it.each<[string, StatusFilter[], StatusFilter, StatusFilter[]]>([
    ["adds a status", ["active"], "inactive", ["active", "inactive"]],
    ["removes one of two", ["active", "inactive"], "active", ["inactive"]],
    ["keeps the last one", ["inactive"], "inactive", ["inactive"]],
  ])("%s", (_label, from, chip, expected) => {
    expect([...toggleStatus(new Set(from), chip)].sort()).toEqual(expected);
  });

  it("shows Clear in the initial state and hides it only when nothing narrows the list", () => {
    expect(staffFilterNarrowed(INITIAL_STAFF_FILTER)).toBe(true);
    expect(staffFilterNarrowed({ ...INITIAL_STAFF_FILTER, statuses: both })).toBe(false);
    expect(staffFilterNarrowed({ ...INITIAL_STAFF_FILTER, statuses: both, skill: "CPR" })).toBe(true);
    expect(clientFilterNarrowed(INITIAL_CLIENT_FILTER)).toBe(true);
    expect(clientFilterNarrowed({ search: "", statuses: both })).toBe(false);
  });
});

describe("countLabel", () => {
  it.each([
    [0, "0 staff members"],
    [1, "1 staff member"],
    [2, "2 staff members"],
    [12345, "12,345 staff members"],
  ])("%i", (count, expected) => {
    expect(countLabel(count, "staff member")).toBe(expected);
  });
});

describe("invitesByStaff", () => {
  it("skips invitations without a person and lets the last one listed win", () => {
    const map = invitesByStaff([
      { id: "1", staff_id: "ann", email: "old@x.test" },
      { id: "2", staff_id: null, email: "nobody@x.test" },
      { id: "3", staff_id: "ann", email: "new@x.test" },
    ]);
    expect([...map.keys()]).toEqual(["ann"]);
    expect(map.get("ann")?.email).toBe("new@x.test");
  });
});
