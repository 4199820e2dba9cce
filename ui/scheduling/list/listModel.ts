// Filtering, paging and selection of the schedule list, kept apart from the table.
import { SHIFT_STATUSES, type ShiftDetail, type ShiftStatus } from "../types";

export const PAGE_SIZE = 25;

/** Every status but "cancelled": the list starts by hiding cancelled shifts. */
export const STARTING_STATUSES: readonly ShiftStatus[] = SHIFT_STATUSES.filter((s) => s !== "cancelled");

export type ApprovalFilter = boolean | null;

export interface ListFilters {
  search: string;
  statuses: ReadonlySet<string>;
  location: string;
  client: string;
  serviceType: string;
  payroll: ApprovalFilter;
  billing: ApprovalFilter;
}

export function startingFilters(): ListFilters {
  return {
    search: "",
    statuses: new Set(STARTING_STATUSES),
    location: "",
    client: "",
    serviceType: "",
    payroll: null,
    billing: null,
  };
}

/** "Clear" shows whenever anything differs from showing every status unfiltered. */
export function filtersActive(f: ListFilters): boolean {
  return (
    f.search !== "" ||
    f.location !== "" ||
    f.client !== "" ||
    f.serviceType !== "" ||
    f.payroll !== null ||
    f.billing !== null ||
    f.statuses.size < SHIFT_STATUSES.length
  );
}

/** Toggles a status; the set never becomes empty. */
export function toggleStatus(statuses: ReadonlySet<string>, status: ShiftStatus): ReadonlySet<string> {
  const next = new Set(statuses);
  if (next.has(status)) {
    if (next.size === 1) return statuses;
    next.delete(status);
  } else {
    next.add(status);
  }
  return next;
}

export function toggleApproval(current: ApprovalFilter, value: boolean): ApprovalFilter {
  return current === value ? null : value;
}

function searchText(row: ShiftDetail): string {
  return [row.client_name, row.location_name, row.service_type_name, row.staff_names, row.notes]
    .filter((v): v is string => typeof v === "string" && v !== "")
    .join(" ")
    .toLowerCase();
}

/** Rows passing every filter, in the service's order. */
export function filterRows(rows: readonly ShiftDetail[], f: ListFilters): ShiftDetail[] {
  const query = f.search.toLowerCase();
  return rows.filter(
    (row) =>
      f.statuses.has(row.status) &&
      (!f.location || row.location_name === f.location) &&
      (!f.client || row.client_name === f.client) &&
      (!f.serviceType || row.service_type_name === f.serviceType) &&
      (f.payroll === null || row.payroll_approved === f.payroll) &&
      (f.billing === null || row.billing_approved === f.billing) &&
      (!query || searchText(row).includes(query)),
  );
}

/** Distinct non-empty names for a drop-down, sorted. */
export function nameOptions(
  rows: readonly ShiftDetail[],
  key: "location_name" | "client_name" | "service_type_name",
): string[] {
  const names = new Set<string>();
  for (const row of rows) {
    const name = row[key];
    if (name) names.add(name);
  }
  return [...names].sort((a, b) => a.localeCompare(b));
}

export function pageCount(filtered: number): number {
  return Math.max(1, Math.ceil(filtered / PAGE_SIZE));
}

export function pageRows<T>(rows: readonly T[], page: number): T[] {
  return rows.slice((page - 1) * PAGE_SIZE, page * PAGE_SIZE);
}

export interface Selection {
  ids: ReadonlySet<string>;
  allMatching: boolean;
}

export const EMPTY_SELECTION: Selection = { ids: new Set(), allMatching: false };

export function toggleRow(sel: Selection, id: string): Selection {
  const ids = new Set(sel.ids);
  if (ids.has(id)) ids.delete(id);
  else ids.add(id);
  return { ids, allMatching: false };
}

export type HeaderCheck = "all" | "some" | "none";

export function headerCheck(sel: Selection, page: readonly ShiftDetail[]): HeaderCheck {
  const picked = page.filter((r) => sel.ids.has(r.shift_id)).length;
  if (page.length > 0 && picked === page.length) return "all";
  return picked > 0 ? "some" : "none";
}

/** Removes the page's rows when all were selected, else adds them all. */
export function toggleHeader(sel: Selection, page: readonly ShiftDetail[]): Selection {
  const ids = new Set(sel.ids);
  if (headerCheck(sel, page) === "all") for (const r of page) ids.delete(r.shift_id);
  else for (const r of page) ids.add(r.shift_id);
  return { ids, allMatching: false };
}

/** The offer to widen the selection to every matching row, on every page. */
export function offersAllMatching(sel: Selection, page: readonly ShiftDetail[], filtered: number): boolean {
  return !sel.allMatching && headerCheck(sel, page) === "all" && filtered > PAGE_SIZE;
}

/** Filtered rows, in order, that the bulk actions apply to. */
export function effectiveSelection(sel: Selection, filtered: readonly ShiftDetail[]): ShiftDetail[] {
  if (sel.allMatching) return [...filtered];
  return filtered.filter((r) => sel.ids.has(r.shift_id));
}

/**
 * Ids the bulk actions send. Selected ids that a later filter change hid are
 * not possible (any change empties the selection), but ids of rows a reload
 * removed are dropped here rather than sent.
 */
export function effectiveIds(sel: Selection, filtered: readonly ShiftDetail[]): string[] {
  return effectiveSelection(sel, filtered).map((r) => r.shift_id);
}

/** Drafts among the selection: only these are published. */
export function draftIds(selection: readonly ShiftDetail[]): string[] {
  return selection.filter((r) => r.status === "draft").map((r) => r.shift_id);
}

/** Ids exported: the selection, else every filtered row. */
export function exportIds(sel: Selection, filtered: readonly ShiftDetail[]): string[] {
  const picked = effectiveIds(sel, filtered);
  return picked.length > 0 ? picked : filtered.map((r) => r.shift_id);
}

export function plural(n: number, word: string): string {
  return `${word}${n === 1 ? "" : "s"}`;
}

export function exportFileName(today: Date): string {
  const y = today.getFullYear();
  const m = String(today.getMonth() + 1).padStart(2, "0");
  const d = String(today.getDate()).padStart(2, "0");
  return `shifts-export-${y}-${m}-${d}.csv`;
}
