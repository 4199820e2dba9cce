import { beforeEach, describe, expect, it, vi } from "vitest";

const serviceRequest = vi.fn();
vi.mock("../core/transport", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../core/transport")>()),
  serviceRequest: (...args: unknown[]) => serviceRequest(...args),
}));

const api = await import("./api");

const FROM = "2025-06-01T00:00:00.000Z";
const TO = "2025-06-08T23:59:59.000Z";
const RANGE = "?from=2025-06-01T00%3A00%3A00.000Z&to=2025-06-08T23%3A59%3A59.000Z";

beforeEach(() => {
  serviceRequest.mockReset();
  serviceRequest.mockResolvedValue(undefined);
});

/** The single request a wrapper made, as [method, path, body]. */
function sent(): [string, string, unknown] {
  expect(serviceRequest).toHaveBeenCalledTimes(1);
  const [method, path, body] = serviceRequest.mock.calls[0];
  return [method, path, body];
}

describe("shift wrappers send the right method, path and body", () => {
  const cases: {
    label: string;
    call: () => Promise<unknown>;
    method: string;
    path: string;
    body?: unknown;
  }[] = [
    { label: "listShifts", call: () => api.listShifts(FROM, TO), method: "GET", path: "/api/shifts" + RANGE },
    {
      label: "listShiftDetails",
      call: () => api.listShiftDetails(FROM, TO),
      method: "GET",
      path: "/api/shifts/details" + RANGE,
    },
    { label: "getShift", call: () => api.getShift("s1"), method: "GET", path: "/api/shifts/s1" },
    {
      label: "createShift leaves out members that are not set",
      call: () =>
        api.createShift({
          org_id: "o1",
          start_at: FROM,
          end_at: TO,
          client_id: null,
          location_id: "l1",
          notes: "",
          break_minutes: 0,
          publish: false,
        }),
      method: "POST",
      path: "/api/shifts",
      body: { org_id: "o1", start_at: FROM, end_at: TO, location_id: "l1", break_minutes: 0, publish: false },
    },
    {
      label: "updateShift sends null members but not undefined ones",
      call: () =>
        api.updateShift("s1", {
          start_at: FROM,
          end_at: TO,
          client_id: undefined,
          notes: "door code 12",
          break_minutes: null,
          scope: "this_and_future",
        }),
      method: "PUT",
      path: "/api/shifts/s1",
      body: {
        start_at: FROM,
        end_at: TO,
        notes: "door code 12",
        break_minutes: null,
        scope: "this_and_future",
      },
    },
    {
      label: "updateShift with an empty segment list removes the split",
      call: () => api.updateShift("s1", { start_at: FROM, end_at: TO, segments: [], scope: "this_only" }),
      method: "PUT",
      path: "/api/shifts/s1",
      body: { start_at: FROM, end_at: TO, segments: [], scope: "this_only" },
    },
    {
      label: "removeShift defaults to cancel with a null reason",
      call: () => api.removeShift("s1", "this_only"),
      method: "DELETE",
      path: "/api/shifts/s1",
      body: { scope: "this_only", reason: null, mode: "cancel" },
    },
    {
      label: "removeShift with a reason and delete",
      call: () => api.removeShift("s1", "all_in_series", "client moved", "delete"),
      method: "DELETE",
      path: "/api/shifts/s1",
      body: { scope: "all_in_series", reason: "client moved", mode: "delete" },
    },
    {
      label: "publishShift defaults to this_only",
      call: () => api.publishShift("s1"),
      method: "POST",
      path: "/api/shifts/s1/publish",
      body: { scope: "this_only" },
    },
    {
      label: "approveShifts",
      call: () => api.approveShifts(["a", "b"], "billing"),
      method: "POST",
      path: "/api/shifts/approve",
      body: { shift_ids: ["a", "b"], approval_type: "billing", approved: true },
    },
    {
      label: "exportShifts",
      call: () => api.exportShifts(["a"]),
      method: "POST",
      path: "/api/shifts/export",
      body: { shift_ids: ["a"] },
    },
    {
      label: "copyWeek",
      call: () =>
        api.copyWeek({
          source_week_start: "2025-05-26",
          target_week_start: "2025-06-02",
          copy_assignments: true,
        }),
      method: "POST",
      path: "/api/shifts/copy-week",
      body: { source_week_start: "2025-05-26", target_week_start: "2025-06-02", copy_assignments: true },
    },
    {
      label: "setOpenForPickup",
      call: () => api.setOpenForPickup("s1", false),
      method: "POST",
      path: "/api/shifts/s1/open-for-pickup",
      body: { open: false },
    },
    {
      label: "createSeries omits empty references but keeps a null break",
      call: () =>
        api.createSeries({
          org_id: "o1",
          rrule: "FREQ=WEEKLY;BYDAY=MO;COUNT=4",
          start_time: "09:00:00",
          end_time: "17:00:00",
          min_staff: 1,
          start_date: "2025-06-02",
          client_id: "",
          location_id: "l1",
          break_minutes: null,
          publish: true,
        }),
      method: "POST",
      path: "/api/series",
      body: {
        org_id: "o1",
        rrule: "FREQ=WEEKLY;BYDAY=MO;COUNT=4",
        start_time: "09:00:00",
        end_time: "17:00:00",
        min_staff: 1,
        start_date: "2025-06-02",
        location_id: "l1",
        break_minutes: null,
        publish: true,
      },
    },
    { label: "getJob", call: () => api.getJob("j1"), method: "GET", path: "/api/jobs/j1" },
    {
      label: "assignStaff without a scope sends staff_id only",
      call: () => api.assignStaff("s1", "p1"),
      method: "POST",
      path: "/api/shifts/s1/assignments",
      body: { staff_id: "p1" },
    },
    {
      label: "assignStaff with a scope",
      call: () => api.assignStaff("s1", "p1", "all_in_series"),
      method: "POST",
      path: "/api/shifts/s1/assignments",
      body: { staff_id: "p1", scope: "all_in_series" },
    },
    {
      label: "unassignStaff without a scope has no query",
      call: () => api.unassignStaff("s1", "p1"),
      method: "DELETE",
      path: "/api/shifts/s1/assignments/p1",
    },
    {
      label: "unassignStaff with a scope",
      call: () => api.unassignStaff("s1", "p1", "this_and_future"),
      method: "DELETE",
      path: "/api/shifts/s1/assignments/p1?scope=this_and_future",
    },
    {
      label: "listShiftAssignments",
      call: () => api.listShiftAssignments("s1"),
      method: "GET",
      path: "/api/shifts/s1/assignments",
    },
    {
      label: "listAssignmentsInRange",
      call: () => api.listAssignmentsInRange(FROM, TO),
      method: "GET",
      path: "/api/shifts/assignments" + RANGE,
    },
    {
      label: "listShiftSegments",
      call: () => api.listShiftSegments("s1"),
      method: "GET",
      path: "/api/shifts/s1/segments",
    },
    {
      label: "listSegmentsInRange",
      call: () => api.listSegmentsInRange(FROM, TO),
      method: "GET",
      path: "/api/shifts/segments" + RANGE,
    },
    {
      label: "listShiftsForStaff",
      call: () => api.listShiftsForStaff("p1", FROM, TO),
      method: "GET",
      path: "/api/shifts/for-staff/p1" + RANGE,
    },
    {
      label: "listShiftsForClient",
      call: () => api.listShiftsForClient("c1", FROM, TO),
      method: "GET",
      path: "/api/shifts/for-client/c1" + RANGE,
    },
    {
      label: "listRecommendations",
      call: () => api.listRecommendations("s1"),
      method: "GET",
      path: "/api/shifts/s1/recommendations",
    },
    {
      label: "markNoShow without a note",
      call: () => api.markNoShow("s1", "p1"),
      method: "POST",
      path: "/api/shifts/s1/no-show",
      body: { staff_id: "p1" },
    },
    {
      label: "markNoShow with a note",
      call: () => api.markNoShow("s1", "p1", "phoned in sick"),
      method: "POST",
      path: "/api/shifts/s1/no-show",
      body: { staff_id: "p1", note: "phoned in sick" },
    },
    {
      label: "listShiftClockEvents",
      call: () => api.listShiftClockEvents("s1"),
      method: "GET",
      path: "/api/shifts/s1/clock-events",
    },
  ];

  it.each(cases)("$label", async ({ call, method, path, body }) => {
    await call();
    const [sentMethod, sentPath, sentBody] = sent();
    expect([sentMethod, sentPath]).toEqual([method, path]);
    expect(sentBody).toStrictEqual(body);
  });
});

describe("answers and failures", () => {
  it("an id cannot add path segments or a query", async () => {
    await api.unassignStaff("s1/../../admin", "p1?x=1");
    expect(sent()[1]).toBe("/api/shifts/s1%2F..%2F..%2Fadmin/assignments/p1%3Fx%3D1");
  });

  it("assignStaff hands back the missing skills, and an empty list when the answer has none", async () => {
    serviceRequest.mockResolvedValueOnce({ missing_skills: ["Forklift"] });
    expect(await api.assignStaff("s1", "p1")).toEqual({ missing_skills: ["Forklift"] });
    serviceRequest.mockResolvedValueOnce(undefined);
    expect(await api.assignStaff("s1", "p1")).toEqual({ missing_skills: [] });
  });

  it("a refusal reaches the caller as the transport's error, without a retry", async () => {
    serviceRequest.mockRejectedValueOnce(new Error("Shift is locked by the edit cutoff"));
    await expect(api.updateShift("s1", { start_at: FROM, end_at: TO, scope: "this_only" })).rejects.toThrow(
      "Shift is locked by the edit cutoff",
    );
    expect(serviceRequest).toHaveBeenCalledTimes(1);
  });
});
