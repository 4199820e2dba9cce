import { describe, expect, it } from "vitest";
import type { Claim } from "../core/requests/claims";
import { claimFlags } from "../core/requests/claims";
import {
  applyStatusFilter,
  approvalNotice,
  conflictText,
  emptyText,
  findFilter,
  kindLabel,
  requestCounts,
  rowCountText,
  searchClaims,
  searchSwaps,
  searchTimeOff,
  shiftCellText,
  statusBadge,
  STATUS_FILTERS,
  timeOffDates,
  type RequestTab,
} from "./requestsModel";
import type { SwapRequest, TimeOffRequest } from "./types";

function swap(id: string, patch: Partial<SwapRequest> = {}): SwapRequest {
  return {
    id,
    status: "pending",
    requester_name: "Ann Lee",
    target_name: null,
    shift_start_at: "2026-12-14T14:00:00Z",
    shift_end_at: "2026-12-14T22:00:00Z",
    timezone: "UTC",
    location_name: null,
    service_type_name: null,
    service_type_color: null,
    note: null,
    created_at: "2026-12-13T10:00:00Z",
    ...patch,
  };
}

function claim(id: string, patch: Partial<Claim> = {}): Claim {
  return {
    id,
    shift_id: "sh-1",
    staff_name: "Bo Park",
    note: null,
    status: "pending",
    start_at: "2026-12-14T14:00:00Z",
    end_at: "2026-12-14T22:00:00Z",
    timezone: "UTC",
    location_name: null,
    service_type_name: null,
    service_type_color: null,
    outside_availability: false,
    would_exceed_weekly_limit: false,
    created_at: "2026-12-13T10:00:00Z",
    ...patch,
  };
}

function timeOff(id: string, patch: Partial<TimeOffRequest> = {}): TimeOffRequest {
  return {
    id,
    staff_name: "Cy Diaz",
    start_date: "2026-12-21",
    end_date: "2026-12-23",
    kind: "vacation",
    reason: null,
    conflicting_shift_count: 0,
    status: "pending",
    created_at: "2026-12-13T10:00:00Z",
    ...patch,
  };
}

describe("status badges and kind labels", () => {
  it.each<[string, RequestTab, string, string, string]>([
    ["a swap awaiting the colleague", "swaps", "pending", "Awaiting Staff", "yellow"],
    ["a swap the colleague took", "swaps", "accepted_by_staff", "Staff Accepted", "blue"],
    ["a swap the colleague refused", "swaps", "declined_by_staff", "Staff Declined", "grey"],
    ["a withdrawn swap is lighter than a refused one", "swaps", "cancelled", "Cancelled", "lightGrey"],
    ["a pending claim", "claims", "pending", "Pending", "yellow"],
    ["an expired claim", "claims", "expired", "Expired", "grey"],
    ["declined time off", "timeOff", "declined", "Declined", "red"],
    ["a status the screen does not know", "claims", "on_hold", "on_hold", "grey"],
    ["a swap status is not a time-off status", "timeOff", "accepted_by_staff", "accepted_by_staff", "grey"],
  ])("%s", (_label, tab, status, label, tone) => {
    expect(statusBadge(tab, status)).toEqual({ label, tone });
  });

  it.each([
    ["vacation", "Vacation"],
    ["sick", "Sick"],
    ["personal", "Personal"],
    ["other", "Other"],
    ["jury_duty", "jury_duty"],
    ["toString", "toString"],
  ])("kind %s reads %s", (kind, label) => expect(kindLabel(kind)).toBe(label));
});

describe("counts of what awaits a decision", () => {
  it("counts swaps awaiting staff or a manager, pending claims and pending time off", () => {
    const swaps = ["pending", "accepted_by_staff", "declined_by_staff", "approved", "cancelled"].map((s, i) =>
      swap(String(i), { status: s }),
    );
    const claims = ["pending", "pending", "expired", "approved"].map((s, i) =>
      claim(String(i), { status: s }),
    );
    const off = ["pending", "cancelled"].map((s, i) => timeOff(String(i), { status: s }));
    expect(requestCounts(swaps, claims, off)).toEqual({ swaps: 2, claims: 2, timeOff: 1, total: 5 });
  });

  it("a swap approved in place leaves the review count", () => {
    const rows = [swap("a"), swap("b", { status: "accepted_by_staff" })];
    const after = rows.map((r) => (r.id === "a" ? { ...r, status: "approved" } : r));
    expect(requestCounts(rows, [], []).swaps - requestCounts(after, [], []).swaps).toBe(1);
  });
});

describe("the shared search", () => {
  const swaps = [
    swap("named", { target_name: "Dee Ford", location_name: "Harbour" }),
    swap("noted", { requester_name: "Eve Moss", note: "Family wedding", service_type_name: "Night care" }),
  ];
  it.each([
    ["blank keeps every row", "   ", ["named", "noted"]],
    ["the colleague's name", "dee", ["named"]],
    ["the location, any case, trimmed", "  HARBOUR ", ["named"]],
    ["the note", "wedding", ["noted"]],
    ["the service type", "night", ["noted"]],
    ["across two fields joined by a space", "ford harbour", ["named"]],
    ["a missing colleague adds no text", "null", []],
  ])("swaps by %s", (_label, search, ids) => {
    expect(searchSwaps(swaps, search).map((r) => r.id)).toEqual(ids);
  });

  const claims = [claim("a", { note: "Can start early" }), claim("b", { staff_name: "Gus Hill" })];
  it.each([
    ["the claimant", "gus", ["b"]],
    ["the note", "EARLY", ["a"]],
  ])("claims by %s", (_label, search, ids) => {
    expect(searchClaims(claims, search).map((r) => r.id)).toEqual(ids);
  });

  const off = [timeOff("v"), timeOff("s", { kind: "sick", reason: "Flu" }), timeOff("o", { kind: "other" })];
  it.each([
    ["the kind's code", "vacation", ["v"]],
    ["the kind's code in capitals", "Vacation", ["v"]],
    ["the reason", "flu", ["s"]],
  ])("time off by %s", (_label, search, ids) => {
    expect(searchTimeOff(off, search).map((r) => r.id)).toEqual(ids);
  });

  it.each([
    [0, "request", "0 requests"],
    [1, "request", "1 request"],
    [2, "claim", "2 claims"],
    [1, "claim", "1 claim"],
  ] as const)("%i %s", (count, noun, text) => expect(rowCountText(count, noun)).toBe(text));
});

describe("status chips", () => {
  const all = ["pending", "accepted_by_staff", "declined_by_staff", "approved", "rejected", "cancelled"].map(
    (status) => swap(status, { status }),
  );
  it.each([
    ["Needs Review", "review", ["pending", "accepted_by_staff"]],
    ["All keeps the service's order", "all", all.map((r) => r.id)],
    ["Approved", "approved", ["approved"]],
    ["Rejected", "rejected", ["rejected"]],
  ])("swaps under %s", (_label, id, ids) => {
    expect(applyStatusFilter(all, findFilter("swaps", id)).map((r) => r.id)).toEqual(ids);
  });

  it("cancelled and expired claims show only under All", () => {
    const claims = ["pending", "cancelled", "expired", "declined"].map((status) => claim(status, { status }));
    const shownBy = (id: string) => applyStatusFilter(claims, findFilter("claims", id)).map((r) => r.id);
    const outside = STATUS_FILTERS.claims.filter((f) => f.id !== "all").flatMap((f) => shownBy(f.id));
    expect(outside).not.toContain("cancelled");
    expect(outside).not.toContain("expired");
    expect(shownBy("all")).toEqual(["pending", "cancelled", "expired", "declined"]);
  });

  it("the first chip of each tab is its initial one", () => {
    expect(STATUS_FILTERS.swaps[0].label).toBe("Needs Review");
    expect(STATUS_FILTERS.claims[0].label).toBe("Pending");
    expect(STATUS_FILTERS.timeOff[0].label).toBe("Pending");
  });
});

describe("cells", () => {
  it.each([
    [
      "a day shift in its own zone",
      "2026-12-14T14:00:00Z",
      "2026-12-14T22:00:00Z",
      "UTC",
      "Mon 14 Dec",
      "2:00 PM – 10:00 PM",
    ],
    [
      "an evening in New York still reads Monday after midnight UTC",
      "2026-12-14T23:30:00Z",
      "2026-12-15T03:00:00Z",
      "America/New_York",
      "Mon 14 Dec",
      "6:30 PM – 10:00 PM",
    ],
  ])("%s", (_label, start, end, zone, day, times) => {
    const cell = shiftCellText(start, end, zone);
    expect(cell.day).toBe(day);
    expect(cell.times.startsWith(times)).toBe(true);
  });

  it.each([
    ["one day shows one date", "2026-12-21", "2026-12-21", "Mon 21 Dec"],
    ["a range shows both", "2026-12-21", "2026-12-23", "Mon 21 Dec – Wed 23 Dec"],
    ["across a new year", "2026-12-31", "2027-01-02", "Thu 31 Dec – Sat 2 Jan"],
    ["a date that does not parse shows as sent", "soon", "soon", "soon"],
  ])("time off: %s", (_label, start, end, text) => expect(timeOffDates(start, end)).toBe(text));

  it.each([
    [0, null],
    [1, "1 shift assigned"],
    [3, "3 shifts assigned"],
  ])("%i conflicts", (count, text) => expect(conflictText(count)).toBe(text));

  it("shows both claim flags, availability first", () => {
    expect(claimFlags({ outside_availability: true, would_exceed_weekly_limit: true })).toEqual([
      { label: "Outside availability", tone: "amber" },
      { label: "Overtime risk", tone: "red" },
    ]);
    expect(claimFlags({ outside_availability: false, would_exceed_weekly_limit: false })).toEqual([]);
  });
});

describe("the approval notice", () => {
  it.each([
    [0, null],
    [
      1,
      "Approved — heads up: 1 shift is still assigned to this person inside the range. Reassign or cancel them from the Schedule.",
    ],
    [
      3,
      "Approved — heads up: 3 shifts are still assigned to this person inside the range. Reassign or cancel them from the Schedule.",
    ],
  ])("%i shifts held", (count, text) => expect(approvalNotice(count)).toBe(text));
});

describe("empty states", () => {
  it.each<[RequestTab, string, string, string]>([
    ["swaps", "review", "No swap requests found", "Nothing pending your approval."],
    ["swaps", "all", "No swap requests found", "Try adjusting the filter."],
    [
      "claims",
      "pending",
      "No open-shift claims found",
      'Nothing pending your approval. Flag a shift "Open for pickup" to let staff claim it.',
    ],
    ["claims", "declined", "No open-shift claims found", "Try adjusting the filter."],
    [
      "timeOff",
      "pending",
      "No time-off requests found",
      "Nothing pending your approval. Staff request time off from the mobile app.",
    ],
    ["timeOff", "approved", "No time-off requests found", "Try adjusting the filter."],
  ])("%s under %s", (tab, filter, title, hint) => {
    expect(emptyText(tab, filter)).toEqual({ title, hint });
  });
});
