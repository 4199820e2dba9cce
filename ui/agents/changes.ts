// How an action's written records read: which record, and each field before and after.
import type { RecordChange } from "./types";

export type ChangeKind = "created" | "removed" | "changed";

export interface FieldChange {
  field: string;
  before: string;
  after: string;
}

export interface ChangeView {
  record: string;
  kind: ChangeKind;
  /** The fields that differ; for a created or removed record, every field it had. */
  fields: FieldChange[];
}

// Bookkeeping every write touches: showing it would bury the change that matters.
const HIDDEN = new Set(["id", "org_id", "created_at", "updated_at", "version"]);

export const EMPTY_VALUE = "—";

/** A value as a person reads it: empty for null and "", yes/no, lists joined, records as JSON. */
export function valueText(value: unknown): string {
  if (value === null || value === undefined || value === "") return EMPTY_VALUE;
  if (typeof value === "boolean") return value ? "yes" : "no";
  if (typeof value === "string" || typeof value === "number") return String(value);
  if (Array.isArray(value)) return value.length === 0 ? EMPTY_VALUE : value.map(valueText).join(", ");
  return JSON.stringify(value);
}

function humanField(field: string): string {
  const words = field.replace(/_/g, " ");
  return words.charAt(0).toUpperCase() + words.slice(1);
}

/** "Shift 3f2a…", a label as the service gave it, or "Record" when it gave nothing. */
export function recordText(record: RecordChange["record"]): string {
  if (typeof record === "string" && record.trim() !== "") return record;
  if (record && typeof record === "object") {
    if (record.label) return record.label;
    const kind = record.kind ? humanField(record.kind) : "Record";
    return record.id ? `${kind} ${record.id}` : kind;
  }
  return "Record";
}

const same = (a: unknown, b: unknown) => JSON.stringify(a ?? null) === JSON.stringify(b ?? null);

export function changeView(change: RecordChange): ChangeView {
  const before = change.before ?? null;
  const after = change.after ?? null;
  const kind: ChangeKind = before === null ? "created" : after === null ? "removed" : "changed";
  const keys = [...new Set([...Object.keys(before ?? {}), ...Object.keys(after ?? {})])];
  const fields = keys
    .filter((key) => !HIDDEN.has(key))
    .filter((key) => kind !== "changed" || !same(before?.[key], after?.[key]))
    .map((key) => ({
      field: humanField(key),
      before: before === null ? EMPTY_VALUE : valueText(before[key]),
      after: after === null ? EMPTY_VALUE : valueText(after[key]),
    }));
  return { record: recordText(change.record), kind, fields };
}
