// The directories' filters: which rows show, the choices of the drop-downs, the count line.
import type { Client, Staff, StatusFilter } from "./types";

export interface StaffFilter {
  search: string;
  statuses: ReadonlySet<StatusFilter>;
  /** "" for every type. */
  employmentType: string;
  /** "" for every skill. */
  skill: string;
}

export interface ClientFilter {
  search: string;
  statuses: ReadonlySet<StatusFilter>;
}

export const INITIAL_STATUSES: ReadonlySet<StatusFilter> = new Set<StatusFilter>(["active"]);

export const INITIAL_STAFF_FILTER: StaffFilter = {
  search: "",
  statuses: INITIAL_STATUSES,
  employmentType: "",
  skill: "",
};

export const INITIAL_CLIENT_FILTER: ClientFilter = { search: "", statuses: INITIAL_STATUSES };

const statusOf = (record: { active: boolean }): StatusFilter => (record.active ? "active" : "inactive");

/** The non-empty texts joined by single spaces, lower-cased: what a search looks through. */
export function searchText(parts: readonly (string | null | undefined)[]): string {
  return parts
    .filter((part): part is string => typeof part === "string" && part !== "")
    .join(" ")
    .toLowerCase();
}

/** The search is lower-cased but not trimmed: a trailing space narrows to whole words' ends. */
function matchesSearch(search: string, parts: readonly (string | null | undefined)[]): boolean {
  return search === "" || searchText(parts).includes(search.toLowerCase());
}

export function filterStaff(staff: readonly Staff[], filter: StaffFilter): Staff[] {
  return staff.filter(
    (person) =>
      filter.statuses.has(statusOf(person)) &&
      (filter.employmentType === "" || person.employment_type === filter.employmentType) &&
      (filter.skill === "" || person.skills.includes(filter.skill)) &&
      matchesSearch(filter.search, [person.full_name, person.email, person.phone]),
  );
}

export function filterClients(clients: readonly Client[], filter: ClientFilter): Client[] {
  return clients.filter(
    (client) =>
      filter.statuses.has(statusOf(client)) &&
      matchesSearch(filter.search, [client.full_name, client.email, client.phone, client.address]),
  );
}

const byCodePoint = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

/** The distinct non-empty employment types, in code-point order. */
export function employmentTypes(staff: readonly Staff[]): string[] {
  const types = new Set<string>();
  for (const person of staff) if (person.employment_type) types.add(person.employment_type);
  return [...types].sort(byCodePoint);
}

/** The distinct skill names, in code-point order. */
export function skillNames(staff: readonly Staff[]): string[] {
  const names = new Set<string>();
  for (const person of staff) for (const skill of person.skills) if (skill !== "") names.add(skill);
  return [...names].sort(byCodePoint);
}

/** Toggles a status chip; the last selected status cannot be switched off. */
export function toggleStatus(
  statuses: ReadonlySet<StatusFilter>,
  status: StatusFilter,
): ReadonlySet<StatusFilter> {
  const next = new Set(statuses);
  if (next.has(status)) {
    if (next.size === 1) return statuses;
    next.delete(status);
  } else {
    next.add(status);
  }
  return next;
}

/** " Clear" shows unless everything is open: also in the initial state (only "Active"). */
export function staffFilterNarrowed(filter: StaffFilter): boolean {
  return (
    filter.search !== "" || filter.employmentType !== "" || filter.skill !== "" || filter.statuses.size < 2
  );
}

export function clientFilterNarrowed(filter: ClientFilter): boolean {
  return filter.search !== "" || filter.statuses.size < 2;
}

const countFormat = new Intl.NumberFormat("en-US");

/** "1 staff member", "1,204 staff members", "0 clients". */
export function countLabel(count: number, noun: string): string {
  return `${countFormat.format(count)} ${noun}${count === 1 ? "" : "s"}`;
}

/** The invitation per staff id; when several name one person the last one listed wins. */
export function invitesByStaff<T extends { staff_id: string | null }>(invites: readonly T[]): Map<string, T> {
  const byStaff = new Map<string, T>();
  for (const invite of invites) if (invite.staff_id) byStaff.set(invite.staff_id, invite);
  return byStaff;
}
