import { describe, expect, it } from "vitest";
import type { Segment, Shift } from "../types";
import { OPEN_ROW } from "./boardModel";
import { planPaste } from "./paste";
import { cacheZoneOps } from "./zoneOps";

const LONDON = "Europe/London";
const zones = { ...cacheZoneOps(), zoneOf: () => LONDON };

const shift = (start: string, end: string, extra: Partial<Shift> = {}): Shift => ({
  id: "s1",
  org_id: "org-1",
  start_at: start,
  end_at: end,
  status: "published",
  series_id: "series-9",
  client_id: "client-1",
  service_type_id: "svc-1",
  location_id: "loc-ldn",
  notes: "Bring keys",
  break_minutes: 30,
  open_for_pickup: true,
  cancellation_reason: null,
  ...extra,
});

describe("planPaste", () => {
  // Britain's clocks go forward on Sunday 29 March 2026: 09:00 is 09:00Z the Friday before
  // and 08:00Z that Sunday.
  it.each<[string, string, string, string, string]>([
    [
      "across the spring change keeps 09:00 on the wall",
      "2026-03-27T09:00:00Z",
      "2026-03-27T17:00:00Z",
      "2026-03-29",
      "2026-03-29T08:00:00.000Z",
    ],
    [
      "back across it as well",
      "2026-03-30T08:00:00Z",
      "2026-03-30T16:00:00Z",
      "2026-03-27",
      "2026-03-27T09:00:00.000Z",
    ],
    [
      "an overnight shift keeps its length",
      "2026-03-27T22:00:00Z",
      "2026-03-28T06:00:00Z",
      "2026-03-24",
      "2026-03-24T22:00:00.000Z",
    ],
  ])("%s", (_label, start, end, day, expectedStart) => {
    const plan = planPaste(shift(start, end), [], { row: "ana", day }, zones, "org-1");
    expect(plan.request.start_at).toBe(expectedStart);
    expect(Date.parse(plan.request.end_at) - Date.parse(plan.request.start_at)).toBe(
      Date.parse(end) - Date.parse(start),
    );
  });

  it("copies the details and segments as a draft outside any series, for the row's person", () => {
    const segments: Segment[] = [
      {
        id: "g1",
        shift_id: "s1",
        service_type_id: "svc-1",
        start_at: "2026-03-27T09:00:00Z",
        end_at: "2026-03-27T12:00:00Z",
      },
      {
        id: "g2",
        shift_id: "s1",
        service_type_id: "svc-2",
        start_at: "2026-03-27T12:00:00Z",
        end_at: "2026-03-27T17:00:00Z",
      },
    ];
    const plan = planPaste(
      shift("2026-03-27T09:00:00Z", "2026-03-27T17:00:00Z"),
      segments,
      { row: "ana", day: "2026-03-29" },
      zones,
      "org-1",
    );
    expect(plan).toEqual({
      staffId: "ana",
      request: {
        org_id: "org-1",
        start_at: "2026-03-29T08:00:00.000Z",
        end_at: "2026-03-29T16:00:00.000Z",
        client_id: "client-1",
        service_type_id: "svc-1",
        location_id: "loc-ldn",
        notes: "Bring keys",
        break_minutes: 30,
        publish: false,
        open_for_pickup: false,
        segments: [
          {
            service_type_id: "svc-1",
            start_at: "2026-03-29T08:00:00.000Z",
            end_at: "2026-03-29T11:00:00.000Z",
          },
          {
            service_type_id: "svc-2",
            start_at: "2026-03-29T11:00:00.000Z",
            end_at: "2026-03-29T16:00:00.000Z",
          },
        ],
      },
    });
    expect(plan.request).not.toHaveProperty("series_id");
  });

  it("into the open row nobody is assigned and pickup stays as it was", () => {
    const plan = planPaste(
      shift("2026-03-27T09:00:00Z", "2026-03-27T17:00:00Z"),
      [],
      { row: OPEN_ROW, day: "2026-03-26" },
      zones,
      "org-1",
    );
    expect(plan.staffId).toBeNull();
    expect(plan.request.open_for_pickup).toBe(true);
    expect(plan.request).not.toHaveProperty("segments");
  });
});
