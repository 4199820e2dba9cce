import type { WallSpan } from "./dragMath";
import { formatWall } from "./wallTime";

/**
 * The question asked before a dragged one-off shift is saved. The new date keeps its capitals;
 * the new times and the whole "was" part are lower case (9:00am, mon, jun 2, 9:00am–5:00pm).
 */
export function updateConfirmMessage(next: WallSpan, before: WallSpan, zoneSuffixText: string): string {
  const newDate = formatWall(next.start, "EEE, MMM d");
  const newTimes = (formatWall(next.start, "h:mma") + "–" + formatWall(next.end, "h:mma")).toLowerCase();
  const was = (
    formatWall(before.start, "EEE, MMM d, h:mma") +
    "–" +
    formatWall(before.end, "h:mma")
  ).toLowerCase();
  return `Change this shift to ${newDate}, ${newTimes}${zoneSuffixText} (was ${was}).`;
}
