import { describe, expect, it } from "vitest";
import { csvText } from "../core/csv";
import {
  actionBadge,
  AUDIT_CSV_HEADER,
  auditCsvRows,
  isExpandable,
  offersUndo,
  undoOffers,
  undoTitle,
} from "./auditModel";
import type { AuditEntry } from "./types";

const entry = (over: Partial<AuditEntry>): AuditEntry => ({
  id: "e1",
  created_at: "2026-03-02T09:05:07Z",
  actor_name: "Maya Owner",
  action: "updated",
  table_name: "shifts",
  record_id: "s-1",
  old_data: null,
  new_data: null,
  ...over,
});

describe("audit entries", () => {
  it.each([
    ["cancelled", { label: "Cancelled", colour: "red" }],
    ["staff_assigned", { label: "Staff Assigned", colour: "blue" }],
    ["password_changed", { label: "password_changed", colour: "grey" }],
  ])("badge of %s", (action, expected) => {
    expect(actionBadge(action)).toEqual(expected);
  });

  it.each([
    ["a creation, new data only", { new_data: { a: 1 } }, true],
    ["a deletion, old data only", { old_data: { a: 1 } }, true],
    ["an event without values", {}, false],
  ])("%s expands: %s", (_label, over, expected) => {
    expect(isExpandable(entry(over))).toBe(expected);
  });

  it.each([
    ["an entry of a bulk change not undone", { change_set_id: "c-1", change_set_undone: false }, true],
    ["an entry of a bulk change undone since", { change_set_id: "c-1", change_set_undone: true }, false],
    ["an entry outside any bulk change", { change_set_id: null, change_set_undone: false }, false],
    ["an entry from a service without sets", {}, false],
  ])("%s offers Undo: %s", (_label, over, expected) => {
    expect(offersUndo(entry(over))).toBe(expected);
  });

  it("offers one Undo per bulk change, on its first entry listed, counting its entries", () => {
    const offers = undoOffers([
      entry({ id: "a", change_set_id: "set-1", change_set_undone: false }),
      entry({ id: "b", change_set_id: null }),
      entry({ id: "c", change_set_id: "set-2", change_set_undone: false }),
      entry({ id: "d", change_set_id: "set-1", change_set_undone: false }),
      entry({ id: "e", change_set_id: "set-3", change_set_undone: true }),
      entry({ id: "f", change_set_id: "set-1", change_set_undone: false }),
    ]);
    const seen = [...offers].map(([id, o]) => [id, o.changeSetId, o.firstEntryId, o.count]);
    expect(seen).toEqual([
      ["a", "set-1", "a", 3],
      ["c", "set-2", "c", 1],
      ["d", "set-1", "a", 3],
      ["f", "set-1", "a", 3],
    ]);
    expect(undoTitle(offers.get("a")!)).toBe("Undo the whole bulk change (3 entries listed here)");
    expect(undoTitle(offers.get("c")!)).toBe("Undo the bulk change this entry belongs to");
  });

  it("exports the computer's local time, System for the service, and neutralises formulas", () => {
    const created = new Date(2026, 2, 2, 9, 5, 7).toISOString();
    const text = csvText(
      AUDIT_CSV_HEADER,
      auditCsvRows([
        entry({ created_at: created, actor_name: null }),
        entry({ created_at: created, actor_name: "@evil" }),
      ]),
    );
    expect(text).toBe(
      '"Timestamp","Actor","Action","Table","Record ID"\n' +
        '"2026-03-02 09:05:07","System","updated","shifts","s-1"\n' +
        '"2026-03-02 09:05:07","\'@evil","updated","shifts","s-1"',
    );
  });
});
