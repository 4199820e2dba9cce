// The entity peek's pure parts: where the card goes, the next-shift line, the summary cache.
import { format } from "date-fns";
import { zonedWallClock, zoneSuffix } from "../time";

export type PeekKind = "staff" | "client";

export const CARD_WIDTH = 288;
/** Assumed until the card has been measured. */
export const CARD_FALLBACK_HEIGHT = 220;
const GAP = 6;
const MARGIN = 8;

export interface Rect {
  left: number;
  top: number;
  bottom: number;
}

export interface Viewport {
  width: number;
  height: number;
}

/**
 * The card's top-left corner: under the trigger, its left edges aligned, pulled left so it ends
 * 8 pixels before the window's right edge; above the trigger when below would come within 8
 * pixels of the window's bottom and there is more room above than the card needs.
 */
export function placeCard(
  trigger: Rect,
  viewport: Viewport,
  cardHeight: number | null,
): { left: number; top: number; above: boolean } {
  const height = cardHeight ?? CARD_FALLBACK_HEIGHT;
  const left = Math.min(trigger.left, viewport.width - MARGIN - CARD_WIDTH);
  const tooLow = trigger.bottom + height > viewport.height - MARGIN;
  const above = tooLow && trigger.top > height;
  const top = above ? trigger.top - GAP - height : trigger.bottom + GAP;
  return { left, top, above };
}

export interface UpcomingShiftLike {
  start_at: string;
  end_at: string;
  timezone: string;
}

const sameWallDate = (a: Date, b: Date) =>
  a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();

/**
 * "Now 9:00 AM – 5:00 PM" while it runs, "Today …" when it starts later today in the shift's zone,
 * else "Mon 3 Mar …"; the zone's abbreviation follows when it differs from the computer's.
 */
export function nextShiftLine(shift: UpcomingShiftLike, now: Date = new Date()): string {
  const start = new Date(shift.start_at);
  const startWall = zonedWallClock(start, shift.timezone);
  const endWall = zonedWallClock(new Date(shift.end_at), shift.timezone);
  let day: string;
  if (start.getTime() <= now.getTime()) day = "Now";
  else if (sameWallDate(startWall, zonedWallClock(now, shift.timezone))) day = "Today";
  else day = format(startWall, "EEE d MMM");
  return `${day} ${format(startWall, "h:mm a")} – ${format(endWall, "h:mm a")}${zoneSuffix(shift.timezone, start)}`;
}

/** "3 shifts in the next 7 days", "1 visit in the next 7 days"; null for none. */
export function upcomingCountLine(kind: PeekKind, count: number): string | null {
  if (!(count > 0)) return null;
  const noun = kind === "staff" ? "shift" : "visit";
  return `${count} ${noun}${count === 1 ? "" : "s"} in the next 7 days`;
}

/** "part-time" → "Part-Time": each word starts in a capital letter. */
export function titleCase(text: string): string {
  return text.replace(
    /(^|[\s-])(\p{L})/gu,
    (_m, before: string, letter: string) => before + letter.toUpperCase(),
  );
}

/**
 * "tel:" with spaces and separators stripped: "+1 (555) 010-2030" → "tel:+15550102030". A leading
 * "+" (an international number) stays; digits, "*" and "#" are kept, everything else goes.
 */
export function telHref(phone: string): string {
  const trimmed = phone.trim();
  const plus = trimmed.startsWith("+") ? "+" : "";
  return "tel:" + plus + trimmed.replace(/[^0-9*#]/g, "");
}

export const profilePath = (kind: PeekKind, id: string) =>
  `/${kind === "staff" ? "staff" : "clients"}/${encodeURIComponent(id)}`;

/**
 * Summaries for as long as the interface runs: kind + ":" + id → the pending or finished
 * request. A failed request leaves the cache, so the next opening asks again.
 */
export class SummaryCache {
  private readonly entries = new Map<string, Promise<unknown>>();

  get<T>(kind: PeekKind, id: string, load: () => Promise<T>): Promise<T> {
    const key = `${kind}:${id}`;
    const existing = this.entries.get(key);
    if (existing) return existing as Promise<T>;
    const request = load();
    this.entries.set(key, request);
    request.catch(() => {
      if (this.entries.get(key) === request) this.entries.delete(key);
    });
    return request;
  }

  clear(): void {
    this.entries.clear();
  }
}
