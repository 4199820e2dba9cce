// The audit log's labels and its CSV file.
import { format } from "date-fns";
import type { CsvValue } from "../core/csv";
import type { AuditEntry } from "./types";

export type BadgeColour = "red" | "yellow" | "green" | "blue" | "grey";

export const AUDIT_ACTIONS: readonly { action: string; label: string; colour: BadgeColour }[] = [
  { action: "cancelled", label: "Cancelled", colour: "red" },
  { action: "updated", label: "Updated", colour: "yellow" },
  { action: "published", label: "Published", colour: "green" },
  { action: "staff_assigned", label: "Staff Assigned", colour: "blue" },
  { action: "staff_unassigned", label: "Staff Unassigned", colour: "grey" },
];

/** A known action's label and colour; any other is its raw text in grey. */
export function actionBadge(action: string): { label: string; colour: BadgeColour } {
  const known = AUDIT_ACTIONS.find((a) => a.action === action);
  return known ? { label: known.label, colour: known.colour } : { label: action, colour: "grey" };
}

export const SYSTEM_ACTOR = "System";

export function isExpandable(entry: AuditEntry): boolean {
  return entry.old_data !== null || entry.new_data !== null;
}

/** An entry of a bulk change not undone yet offers "Undo" (the service may still refuse it). */
export function offersUndo(entry: AuditEntry): boolean {
  return (
    typeof entry.change_set_id === "string" && entry.change_set_id !== "" && entry.change_set_undone !== true
  );
}

/** Shown in the computer's own time. */
export const shownTimestamp = (entry: AuditEntry) => format(new Date(entry.created_at), "MMM d, yyyy h:mm a");

export const AUDIT_CSV_HEADER = ["Timestamp", "Actor", "Action", "Table", "Record ID"] as const;
export const AUDIT_CSV_NAME = "audit-log.csv";

export function auditCsvRows(entries: readonly AuditEntry[]): CsvValue[][] {
  return entries.map((e) => [
    format(new Date(e.created_at), "yyyy-MM-dd HH:mm:ss"),
    e.actor_name ?? SYSTEM_ACTOR,
    e.action,
    e.table_name,
    e.record_id,
  ]);
}

export function entryCountText(count: number): string {
  return `${count} entries`;
}
