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

/** An entry of a bulk change not undone yet can be undone (the service may still refuse it). */
export function offersUndo(entry: AuditEntry): boolean {
  return (
    typeof entry.change_set_id === "string" && entry.change_set_id !== "" && entry.change_set_undone !== true
  );
}

/** One bulk change's "Undo" on the page: on its first entry listed, with how many entries it puts back. */
export interface UndoOffer {
  changeSetId: string;
  /** Entries of the change listed. */
  count: number;
  /** The entry carrying the button; the change's other entries point to it. */
  firstEntryId: string;
}

/** Each listed entry's bulk change that can still be undone, by entry id. */
export function undoOffers(entries: readonly AuditEntry[]): Map<string, UndoOffer> {
  const bySet = new Map<string, UndoOffer>();
  const out = new Map<string, UndoOffer>();
  for (const entry of entries) {
    if (!offersUndo(entry)) continue;
    const id = entry.change_set_id as string;
    let offer = bySet.get(id);
    if (!offer) {
      offer = { changeSetId: id, count: 0, firstEntryId: entry.id };
      bySet.set(id, offer);
    }
    offer.count += 1;
    out.set(entry.id, offer);
  }
  return out;
}

export const undoTitle = (offer: UndoOffer) =>
  offer.count === 1
    ? "Undo the bulk change this entry belongs to"
    : `Undo the whole bulk change (${offer.count} entries listed here)`;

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
