import { afterEach, describe, expect, it, vi } from "vitest";
import { errorText } from "../../core/dialogs/errorText";
import { zonedEndToInstant, zonedLocalToInstant } from "../../core/time";
import { assignStaff, createSeries, createShift } from "../api";
import { fakeService, refused, type Recorded } from "../testing/fakeService";
import { pendingCount, runCreation, type DraftOutcome } from "./creationRun";
import { toShiftDraft, type ShiftDraft } from "./drafts";

const ZONES: Record<string, string> = { "loc-syd": "Australia/Sydney" };
const ORG_ZONE = "America/New_York";

function deps(onSeriesQueued = vi.fn()) {
  return {
    orgId: "org-1",
    createShift,
    createSeries,
    assignStaff: (shiftId: string, staffId: string) => assignStaff(shiftId, staffId),
    zoneForLocation: (id: string | null) => (id && ZONES[id]) || ORG_ZONE,
    zonedLocalToInstant,
    zonedEndToInstant,
    onSeriesQueued,
    errorText: (e: unknown) => errorText(e, "Failed"),
  };
}

const d = (members: Partial<ShiftDraft>) => toShiftDraft(members);

// A week as the parser might give it: a series for one person, an overnight shift at a location,
// an incomplete draft, and a split day with a person and no location.
const WEEK: ShiftDraft[] = [
  d({
    rrule: "FREQ=WEEKLY;BYDAY=MO,WE",
    date: "2026-03-09",
    startTime: "09:00",
    endTime: "17:00",
    staffId: "st-ana",
    staffName: "Ana",
    locationId: "loc-syd",
    notes: "Front desk",
  }),
  d({
    date: "2026-03-06",
    startTime: "22:00",
    endTime: "06:00",
    locationId: "loc-syd",
    serviceTypeId: "svc-night",
  }),
  d({ date: "2026-03-07", startTime: "9am" }),
  d({ date: "2026-03-06", startTime: "08:00", endTime: "12:00", staffId: "st-ben", staffName: "Ben" }),
];

function service(overrides: Record<string, unknown> = {}) {
  let next = 0;
  return fakeService({
    "POST /api/series": { job_id: "job-1" },
    "POST /api/shifts": (r: Recorded) => ({ id: `shift-${++next}`, ...(r.body as object) }),
    "POST /api/shifts/shift-1/assignments": { missing_skills: [] },
    "POST /api/shifts/shift-2/assignments": { missing_skills: [] },
    ...overrides,
  });
}

const calls = (requests: Recorded[]) => requests.map((r) => `${r.method} ${r.path}`);

describe("runCreation", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("creates in list order, waiting for each call, with the bodies the service expects", async () => {
    const svc = service();
    const queued = vi.fn();
    const result = await runCreation(WEEK, new Map(), deps(queued));

    expect(result.failure).toBeNull();
    expect(calls(svc.requests)).toEqual([
      "POST /api/series",
      "POST /api/shifts",
      "POST /api/shifts",
      "POST /api/shifts/shift-2/assignments",
    ]);
    expect(svc.requests[0].body).toEqual({
      org_id: "org-1",
      location_id: "loc-syd",
      notes: "Front desk",
      rrule: "FREQ=WEEKLY;BYDAY=MO,WE",
      start_time: "09:00:00",
      end_time: "17:00:00",
      min_staff: 1,
      start_date: "2026-03-09",
    });
    // Overnight in Sydney (UTC+11 in March): ends the next morning.
    expect(svc.requests[1].body).toEqual({
      org_id: "org-1",
      location_id: "loc-syd",
      service_type_id: "svc-night",
      start_at: "2026-03-06T11:00:00.000Z",
      end_at: "2026-03-06T19:00:00.000Z",
    });
    // No location: the organisation's zone (UTC−5 before its spring change).
    expect(svc.requests[2].body).toEqual({
      org_id: "org-1",
      start_at: "2026-03-06T13:00:00.000Z",
      end_at: "2026-03-06T17:00:00.000Z",
    });
    expect(svc.requests[3].body).toEqual({ staff_id: "st-ben" });
    expect(queued).toHaveBeenCalledWith("job-1");
  });

  it.each<[string, Record<string, unknown>, string[], number, string]>([
    [
      "a refused shift stops the run before the next draft",
      { "POST /api/shifts": refused(422, "Location is inactive") },
      ["POST /api/series", "POST /api/shifts"],
      1,
      "2026-03-06, 22:00–06:00: Location is inactive",
    ],
    [
      "a refused assignment stops the run and names the person's draft",
      { "POST /api/shifts/shift-2/assignments": refused(409, "Ben already works then") },
      ["POST /api/series", "POST /api/shifts", "POST /api/shifts", "POST /api/shifts/shift-2/assignments"],
      3,
      "2026-03-06, 08:00–12:00, Ben: Ben already works then",
    ],
  ])("%s", async (_label, overrides, sent, index, message) => {
    const svc = service(overrides);
    const result = await runCreation(WEEK, new Map(), deps());
    expect(calls(svc.requests)).toEqual(sent);
    expect(result.failure).toEqual({ index, message });
  });

  it("a second run after a failure makes nothing twice and goes on from the failing draft", async () => {
    let shiftCalls = 0;
    const svc = service({
      "POST /api/shifts": (r: Recorded) =>
        ++shiftCalls === 2 ? refused(503, "Try again") : { id: `shift-${shiftCalls}`, ...(r.body as object) },
      "POST /api/shifts/shift-3/assignments": { missing_skills: [] },
    });
    const first = await runCreation(WEEK, new Map(), deps());
    expect(first.failure?.index).toBe(3);
    expect(pendingCount(WEEK, first.outcomes)).toBe(1);

    svc.requests.length = 0;
    const second = await runCreation(WEEK, first.outcomes, deps());
    expect(second.failure).toBeNull();
    expect(calls(svc.requests)).toEqual(["POST /api/shifts", "POST /api/shifts/shift-3/assignments"]);
    expect(pendingCount(WEEK, second.outcomes)).toBe(0);
  });

  it("a shift whose assignment failed counts as made: the next run leaves it alone", async () => {
    const svc = service({ "POST /api/shifts/shift-2/assignments": refused(409, "Ben already works then") });
    const first = await runCreation(WEEK, new Map(), deps());
    expect(first.outcomes.get(3)).toEqual<DraftOutcome>({
      kind: "shift",
      shiftId: "shift-2",
      assignError: "Ben already works then",
    });
    expect(pendingCount(WEEK, first.outcomes)).toBe(0);

    svc.requests.length = 0;
    const second = await runCreation(WEEK, first.outcomes, deps());
    expect(second.failure).toBeNull();
    expect(svc.requests).toEqual([]);
  });
});
