// The outgoing-webhook editor's rules: the events summary and chooser, what may be
// saved, and the secret, which the list only ever shows masked.
import { eventLabel } from "../shiftEvents";

/** "All events" for an empty list, else the labels of the keys in their order. */
export function eventsSummary(events: readonly string[]): string {
  return events.length === 0 ? "All events" : events.map(eventLabel).join(", ");
}

/** Ticking adds the key at the end; unticking removes it. */
export function toggleEvent(events: readonly string[], key: string, on: boolean): string[] {
  const without = events.filter((event) => event !== key);
  return on ? [...without, key] : without;
}

/**
 * Whether the form may be saved: an address always; a secret for a new webhook
 * (an edit with a blank secret keeps the stored one).
 */
export function canSaveWebhook(url: string, secret: string, isNew: boolean): boolean {
  return url.trim() !== "" && (!isNew || secret.trim() !== "");
}

/**
 * The secret an edit sends: the typed one, trimmed; blank when the field is
 * blank or still shows the list's mask, which the service reads as "keep".
 */
export function secretToSend(typed: string, mask: string): string {
  const secret = typed.trim();
  return secret === mask.trim() ? "" : secret;
}

/** The characters the mask leaves visible (the secret's last four; none for a short secret). */
export function maskTail(mask: string): string {
  return mask.trim().replace(/^•+/, "");
}

/** A new random secret: 32 bytes as URL-safe base64 (43 characters). */
export function generateSecret(
  random: (bytes: Uint8Array<ArrayBuffer>) => Uint8Array<ArrayBuffer> = (b) => crypto.getRandomValues(b),
): string {
  const bytes = random(new Uint8Array(32));
  let text = "";
  for (const byte of bytes) text += String.fromCharCode(byte);
  return btoa(text).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}
