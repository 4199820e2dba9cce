import { describe, expect, it } from "vitest";
import { changeView, EMPTY_VALUE, recordText, valueText } from "./changes";

describe("a written record", () => {
  it("shows only the fields that changed, in words, leaving out bookkeeping", () => {
    expect(
      changeView({
        record: "Shift Tue 3 Jun 10:00–12:00",
        before: {
          id: "s1",
          staff_id: null,
          staff_name: null,
          status: "open",
          updated_at: "a",
          notes: "Ring bell",
        },
        after: {
          id: "s1",
          staff_id: "st9",
          staff_name: "Amelia Carter",
          status: "open",
          updated_at: "b",
          notes: "Ring bell",
        },
      }),
    ).toEqual({
      record: "Shift Tue 3 Jun 10:00–12:00",
      kind: "changed",
      fields: [
        { field: "Staff id", before: EMPTY_VALUE, after: "st9" },
        { field: "Staff name", before: EMPTY_VALUE, after: "Amelia Carter" },
      ],
    });
  });

  it.each([
    [
      "a created record lists what it was created with",
      null,
      { id: "c1", status: "approved" },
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
      "a list that changed order only is a change",
      { skills: ["a", "b"] },
      { skills: ["b", "a"] },
      "changed",
      [{ field: "Skills", before: "a, b", after: "b, a" }],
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
    const view = changeView({ record: null, before, after });
    expect(view.kind).toBe(kind);
    expect(view.fields).toEqual(fields);
  });

  it.each([
    ["the service's label", "Shift on Tue 3 Jun", "Shift on Tue 3 Jun"],
    ["a label inside the record", { kind: "shift", id: "s1", label: "Early shift" }, "Early shift"],
    ["kind and id", { kind: "time_off_request", id: "t7" }, "Time off request t7"],
    ["kind alone", { kind: "shift" }, "Shift"],
    ["nothing to go by", null, "Record"],
    ["a blank label", "  ", "Record"],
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
    ["a nested record", { lat: 1 }, '{"lat":1}'],
  ])("reads %s", (_label, value, text) => {
    expect(valueText(value)).toBe(text);
  });
});
