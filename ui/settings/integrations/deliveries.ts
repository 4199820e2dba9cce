// How a delivery log reads: the outcome of the last attempt and what can be replayed.
import { eventLabel } from "../shiftEvents";
import type { Delivery, DeliveryStatus } from "./types";

export const STATUS_LABELS: Record<DeliveryStatus, string> = {
  pending: "Pending",
  delivered: "Delivered",
  dead: "Dead",
};

/** The event as the log names it; the test event reads "Test". */
export function deliveryEventLabel(event: string): string {
  return event === "test" ? "Test" : eventLabel(event);
}

/** The last attempt's outcome: its HTTP status, else its error, else "—" before any attempt. */
export function lastResult(delivery: Pick<Delivery, "last_code" | "last_error" | "attempts">): string {
  if (delivery.last_code !== null && delivery.last_code !== undefined) {
    const code = `HTTP ${delivery.last_code}`;
    return delivery.last_error ? `${code} · ${delivery.last_error}` : code;
  }
  if (delivery.last_error) return delivery.last_error;
  return delivery.attempts === 0 ? "Not sent yet" : "—";
}

/** A delivery still on its way cannot be replayed; a delivered or dead one can. */
export const canReplay = (delivery: Pick<Delivery, "status">) => delivery.status !== "pending";

/** What "Replay all" sends again: every dead delivery shown, oldest first so they arrive in order. */
export function replayAllIds(deliveries: readonly Delivery[]): string[] {
  return deliveries
    .filter((delivery) => delivery.status === "dead")
    .sort((a, b) => a.created_at.localeCompare(b.created_at))
    .map((delivery) => delivery.id);
}

/** A time of the log in the viewer's own terms: "15 Dec, 14:05:09". */
export function logTime(instant: string | null, locale?: string): string {
  if (!instant) return "—";
  const at = new Date(instant);
  if (Number.isNaN(at.getTime())) return instant;
  return at.toLocaleString(locale, {
    day: "numeric",
    month: "short",
    hour: "2-digit",
    minute: "2-digit",
    second: "2-digit",
    hour12: false,
  });
}
