// Undo of a person's bulk change. The parallel calls of one bulk action share one
// client-made change-set id (header X-Change-Set); the service journals them as one set,
// which POST /api/change-sets/{id}/undo puts back, or refuses naming what changed since.
import { serviceRequest, type RequestOptions } from "../transport";

/** How long the success message of a bulk action offers "Undo". */
export const UNDO_WINDOW_MS = 60_000;

/** What the texts say instead of "This action cannot be undone." for actions that can be. */
export const UNDO_HINT =
  "You can undo this for a minute from the message that follows, or later from the audit log.";

/**
 * A version-4 UUID in lower case, as the service requires. `crypto.randomUUID` exists only in
 * secure contexts (a page served over plain HTTP from another host is not one), so the same
 * form is also made from random bytes.
 */
export function newChangeSetId(): string {
  if (typeof crypto.randomUUID === "function") return crypto.randomUUID();
  const b = new Uint8Array(16);
  crypto.getRandomValues(b);
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const hex = Array.from(b, (x) => x.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** The request options that put a call into the change set. */
export function inChangeSet(changeSetId: string | undefined): RequestOptions {
  return changeSetId ? { headers: { "X-Change-Set": changeSetId } } : {};
}

/** "Undo" is offered from the moment the message shows until a minute has passed. */
export function undoOffered(shownAt: number, now: number): boolean {
  return now >= shownAt && now - shownAt < UNDO_WINDOW_MS;
}

/** Milliseconds until the offer goes (0 once it has). */
export function undoRemainingMs(shownAt: number, now: number): number {
  return undoOffered(shownAt, now) ? shownAt + UNDO_WINDOW_MS - now : 0;
}

/** Rejects with the service's text: a record changed since, already undone, not permitted. */
export async function undoChangeSet(changeSetId: string): Promise<void> {
  await serviceRequest("POST", `/api/change-sets/${encodeURIComponent(changeSetId)}/undo`);
}
