/** Where a Select list floats, in viewport pixels (position: fixed). */
export interface ListPlacement {
  left: number;
  width: number;
  /** Set when the list opens downwards. */
  top?: number;
  /** Set when the list opens upwards: distance from the window's bottom edge. */
  bottom?: number;
}

const GAP = 4;
const EDGE_MARGIN = 8;

/** Expected list height: rows of 40 px, the search box, padding, capped at 320. */
export function expectedListHeight(rowCount: number, searchable: boolean): number {
  return Math.min(320, rowCount * 40 + (searchable ? 48 : 0) + 16);
}

/**
 * Below the button unless that would come within 8 px of the window's bottom
 * and there is more room above, then above it.
 */
export function placeList(
  button: Pick<DOMRect, "top" | "bottom" | "left" | "width">,
  windowHeight: number,
  rowCount: number,
  searchable: boolean,
): ListPlacement {
  const height = expectedListHeight(rowCount, searchable);
  const base = { left: button.left, width: button.width };
  const tooLow = button.bottom + height > windowHeight - EDGE_MARGIN;
  if (tooLow && button.top > height) return { ...base, bottom: windowHeight - button.top + GAP };
  return { ...base, top: button.bottom + GAP };
}
