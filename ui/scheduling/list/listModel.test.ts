import { describe, expect, it } from "vitest";
import type { ShiftDetail, ShiftStatus } from "../types";
import {
  EMPTY_SELECTION,
  draftIds,
  effectiveIds,
  effectiveSelection,
  exportFileName,
  exportIds,
  filterRows,
  filtersActive,
  headerCheck,
  nameOptions,
  offersAllMatching,
  pageCount,
  pageRows,
  startingFilters,
  toggleHeader,
  toggleRow,
  toggleStatus,
  type ListFilters,
} from "./listModel";

function row(id: string, patch: Partial<ShiftDetail> = {}): ShiftDetail {
  return {
    shift_id: id,
    start_at: "2025-06-02T09:00:00.000Z",
    end_at: "2025-06-02T17:00:00.000Z",
    actual_start_at: null,
    actual_end_at: null,
    status: "draft",
    series_id: null,
    location_id: null,
    location_name: null,
    client_name: null,
    service_type_name: null,
    staff_names: null,
    open_for_pickup: false,
    notes: null,
    payroll_approved: false,
    billing_approved: false,
    ...patch,
  };
}

const rows = (n: number, patch: Partial<ShiftDetail> = {}) =>
  Array.from({ length: n }, (_, i) => row(`s${i + 1}`, patch));

describe("filtering", () => {
  const fixture = [
    row("a", {
      status: "draft",
      client_name: "Ada Home",
      location_name: "North",
      staff_names: "Bea Lo, Cy Po",
    }),
    row("b", { status: "cancelled", client_name: "Ada Home", location_name: "South" }),
    row("c", {
      status: "published",
      service_type_name: "Care",
      payroll_approved: true,
      notes: "Gate Code 12",
    }),
    row("d", { status: "completed", location_name: "North", billing_approved: true }),
  ];
  const f = (patch: Partial<ListFilters>): ListFilters => ({ ...startingFilters(), ...patch });
  const ids = (filters: ListFilters) => filterRows(fixture, filters).map((r) => r.shift_id);

  it.each<[string, Partial<ListFilters>, string[]]>([
    ["the starting statuses hide cancelled shifts", {}, ["a", "c", "d"]],
    [
      "ticking Cancelled shows them",
      { statuses: new Set([...startingFilters().statuses, "cancelled"]) },
      ["a", "b", "c", "d"],
    ],
    ["a location name", { location: "North" }, ["a", "d"]],
    ["a client name", { client: "Ada Home" }, ["a"]],
    ["payroll approved", { payroll: true }, ["c"]],
    ["payroll pending", { payroll: false }, ["a", "d"]],
    ["billing approved", { billing: true }, ["d"]],
    ["search is case-insensitive over staff names", { search: "cy p" }, ["a"]],
    ["search reads the notes", { search: "gate code" }, ["c"]],
    ["search does not join neighbouring values without a space", { search: "homenorth" }, []],
  ])("%s", (_label, patch, expected) => {
    expect(ids(f(patch))).toEqual(expected);
  });

  it("builds sorted, distinct, non-empty drop-down names from the loaded rows", () => {
    expect(nameOptions(fixture, "location_name")).toEqual(["North", "South"]);
    expect(nameOptions(fixture.slice(2, 3), "location_name")).toEqual([]);
  });

  it("never empties the status set and shows Clear from the start", () => {
    const only = new Set<string>(["draft"]);
    expect(toggleStatus(only, "draft" as ShiftStatus)).toBe(only);
    expect(filtersActive(startingFilters())).toBe(true);
    expect(filtersActive(f({ statuses: new Set([...startingFilters().statuses, "cancelled"]) }))).toBe(false);
  });
});

describe("paging", () => {
  it.each([
    [0, 1],
    [25, 1],
    [26, 2],
    [51, 3],
  ])("%i rows make %i pages", (n, pages) => {
    expect(pageCount(n)).toBe(pages);
  });

  it("shows rows 26 to 26 on page 2 of 26", () => {
    expect(pageRows(rows(26), 2).map((r) => r.shift_id)).toEqual(["s26"]);
  });
});

describe("selection", () => {
  it.each([
    [25, false],
    [26, true],
  ])("with %i matching rows and the first page selected, the all-matching offer shows: %s", (n, offered) => {
    const all = rows(n);
    const page = pageRows(all, 1);
    const sel = toggleHeader(EMPTY_SELECTION, page);
    expect(headerCheck(sel, page)).toBe("all");
    expect(offersAllMatching(sel, page, all.length)).toBe(offered);
  });

  it("all matching covers rows on other pages, and ticking one row leaves it", () => {
    const all = rows(30);
    const sel = { ...toggleHeader(EMPTY_SELECTION, pageRows(all, 1)), allMatching: true };
    expect(effectiveIds(sel, all)).toHaveLength(30);
    const narrowed = toggleRow(sel, "s1");
    expect(narrowed.allMatching).toBe(false);
    expect(effectiveIds(narrowed, all)).toHaveLength(24);
  });

  it("the header checkbox is half-ticked for part of a page and clears only the page when full", () => {
    const all = rows(30);
    const page1 = pageRows(all, 1);
    const some = toggleRow(toggleRow(EMPTY_SELECTION, "s1"), "s27");
    expect(headerCheck(some, page1)).toBe("some");
    const full = toggleHeader(some, page1);
    expect(full.ids.size).toBe(26);
    expect([...toggleHeader(full, page1).ids]).toEqual(["s27"]);
    expect(headerCheck(EMPTY_SELECTION, [])).toBe("none");
  });

  it("publishes only the drafts of a mixed selection", () => {
    const mixed = [
      row("d1", { status: "draft" }),
      row("p1", { status: "published" }),
      row("d2", { status: "draft" }),
      row("c1", { status: "completed" }),
    ];
    const sel = toggleHeader(EMPTY_SELECTION, mixed);
    expect(draftIds(effectiveSelection(sel, mixed))).toEqual(["d1", "d2"]);
  });

  it("exports the selection, else every filtered row", () => {
    const all = rows(3);
    expect(exportIds(EMPTY_SELECTION, all)).toEqual(["s1", "s2", "s3"]);
    expect(exportIds(toggleRow(EMPTY_SELECTION, "s2"), all)).toEqual(["s2"]);
    expect(exportIds(EMPTY_SELECTION, [])).toEqual([]);
  });
});

it("names the export after today's local date", () => {
  expect(exportFileName(new Date(2025, 0, 5, 23, 30))).toBe("shifts-export-2025-01-05.csv");
});
