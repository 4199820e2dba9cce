import { describe, expect, it } from "vitest";
import { changeView, EMPTY_VALUE, recordText, valueText } from "./changes";

const context = {
  names: new Map([
    ["st9", "Amelia Carter"],
    ["st4", "Noah Reid"],
    ["loc1", "Riverside Clinic"],
  ]),
  formatInstant: (instant: string) => `<${instant.slice(11, 16)}>`,
};

describe("a written record", () => {
  it("shows only the fields that changed, in words, with ids as names", () => {
    expect(
      changeView(
        {
          record: "shift",
          id: "s1",
          before: {
            status: "open",
            open_for_pickup: true,
            start_at: "2026-06-03T10:00:00Z",
            location_id: "loc1",
            assigned: [],
          },
          after: {
            status: "open",
            open_for_pickup: false,
            start_at: "2026-06-03T10:00:00Z",
            location_id: "loc1",
            assigned: ["st9"],
          },
        },
        context,
      ),
    ).toEqual({
      record: "Shift",
      kind: "changed",
      fields: [
        { field: "Open for pickup", before: "yes", after: "no" },
        { field: "Assigned staff", before: EMPTY_VALUE, after: "Amelia Carter" },
      ],
    });
  });

  it.each([
    [
      "a created record lists what it was created with",
      null,
      { id: "c1", status: "approved", decided_by: "u1" },
      "created",
      [{ field: "Status", before: EMPTY_VALUE, after: "approved" }],
    ],
    [
      "a removed record lists what it held",
      { id: "c1", status: "pending" },
      null,
      "removed",
      [{ field: "Status", before: "pending", after: EMPTY_VALUE }],
    ],
    [
      "a decision shows its time on the device's clock, not who decided",
      { status: "pending", decided_at: null, decided_by: null },
      { status: "approved", decided_at: "2026-06-01T08:30:00Z", decided_by: "u1" },
      "changed",
      [
        { field: "Status", before: "pending", after: "approved" },
        { field: "Decided", before: EMPTY_VALUE, after: "<08:30>" },
      ],
    ],
    [
      "a swap of people in a list",
      { assigned: ["st4"] },
      { assigned: ["st9"] },
      "changed",
      [{ field: "Assigned staff", before: "Noah Reid", after: "Amelia Carter" }],
    ],
    [
      "a field missing on one side counts as emptied",
      { break_minutes: 30 },
      {},
      "changed",
      [{ field: "Break minutes", before: "30", after: EMPTY_VALUE }],
    ],
    ["a value written back unchanged shows nothing", { status: "open" }, { status: "open" }, "changed", []],
  ] as const)("%s", (_label, before, after, kind, fields) => {
    const view = changeView({ record: null, before, after }, context);
    expect(view.kind).toBe(kind);
    expect(view.fields).toEqual(fields);
  });

  it.each([
    ["a known kind", "time_off", "Time-off request"],
    ["an unknown kind in words", "pay_rate", "Pay rate"],
    ["a label inside the record", { kind: "shift", label: "Early shift" }, "Early shift"],
    ["a kind inside the record", { kind: "claim" }, "Shift claim"],
    ["nothing to go by", null, "Record"],
    ["a blank kind", "  ", "Record"],
  ] as const)("names %s", (_label, record, text) => {
    expect(recordText(record)).toBe(text);
  });

  it.each([
    ["null", null, EMPTY_VALUE],
    ["blank text", "", EMPTY_VALUE],
    ["true", true, "yes"],
    ["false", false, "no"],
    ["zero is a value", 0, "0"],
    ["an empty list", [], EMPTY_VALUE],
    ["an unknown id stays as it is", "st77", "st77"],
    ["a date alone is no instant", "2026-06-03", "2026-06-03"],
    ["a nested record", { lat: 1 }, '{"lat":1}'],
  ])("reads %s", (_label, value, text) => {
    expect(valueText(value, context)).toBe(text);
  });
});
