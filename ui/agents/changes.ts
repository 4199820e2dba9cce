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

/** What turns the service's ids and instants into words: known names, the device's clock. */
export interface ChangeContext {
  names?: ReadonlyMap<string, string>;
  formatInstant?: (instant: string) => string;
}

// Bookkeeping every write touches, and who decided (the agent, as the audit log says):
// showing them would bury the change that matters.
const HIDDEN = new Set(["id", "org_id", "created_at", "updated_at", "version", "decided_by"]);

const FIELD_LABELS: Record<string, string> = {
  assigned: "Assigned staff",
  staff_id: "Staff",
  shift_id: "Shift",
  location_id: "Location",
  start_at: "Starts",
  end_at: "Ends",
  decided_at: "Decided",
  open_for_pickup: "Open for pickup",
};

const RECORD_LABELS: Record<string, string> = {
  shift: "Shift",
  claim: "Shift claim",
  swap: "Shift swap",
  time_off: "Time-off request",
};

export const EMPTY_VALUE = "—";

const isInstant = (text: string) => /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}/.test(text);

/**
 * A value as a person reads it: empty for null, "" and [], yes/no, a known id as its name, an
 * instant on the device's clock, lists joined, records as JSON.
 */
export function valueText(value: unknown, context: ChangeContext = {}): string {
  if (value === null || value === undefined || value === "") return EMPTY_VALUE;
  if (typeof value === "boolean") return value ? "yes" : "no";
  if (typeof value === "number") return String(value);
  if (typeof value === "string") {
    const name = context.names?.get(value);
    if (name !== undefined) return name;
    return context.formatInstant && isInstant(value) ? context.formatInstant(value) : value;
  }
  if (Array.isArray(value))
    return value.length === 0 ? EMPTY_VALUE : value.map((item) => valueText(item, context)).join(", ");
  return JSON.stringify(value);
}

function humanWords(key: string): string {
  const words = key.replace(/_/g, " ");
  return words.charAt(0).toUpperCase() + words.slice(1);
}

const fieldLabel = (key: string) => (Object.hasOwn(FIELD_LABELS, key) ? FIELD_LABELS[key] : humanWords(key));

/** "Shift", a label as the service gave it, or "Record" when it gave nothing. */
export function recordText(record: RecordChange["record"]): string {
  if (typeof record === "string" && record.trim() !== "")
    return Object.hasOwn(RECORD_LABELS, record) ? RECORD_LABELS[record] : humanWords(record);
  if (record && typeof record === "object") {
    if (record.label) return record.label;
    if (record.kind) return recordText(record.kind);
  }
  return "Record";
}

const same = (a: unknown, b: unknown) => JSON.stringify(a ?? null) === JSON.stringify(b ?? null);

export function changeView(change: RecordChange, context: ChangeContext = {}): ChangeView {
  const before = change.before ?? null;
  const after = change.after ?? null;
  const kind: ChangeKind = before === null ? "created" : after === null ? "removed" : "changed";
  const keys = [...new Set([...Object.keys(before ?? {}), ...Object.keys(after ?? {})])];
  const fields = keys
    .filter((key) => !HIDDEN.has(key))
    .filter((key) => kind !== "changed" || !same(before?.[key], after?.[key]))
    .map((key) => ({
      field: fieldLabel(key),
      before: before === null ? EMPTY_VALUE : valueText(before[key], context),
      after: after === null ? EMPTY_VALUE : valueText(after[key], context),
    }));
  return { record: recordText(change.record), kind, fields };
}
