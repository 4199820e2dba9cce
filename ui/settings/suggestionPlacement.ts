export const SUGGESTIONS_MAX_HEIGHT = 256;
export const SUGGESTIONS_GAP = 4;

export interface FieldBox {
  top: number;
  bottom: number;
  left: number;
  width: number;
}

export interface SuggestionPlacement {
  left: number;
  width: number;
  /** Set when the list opens below the field. */
  top?: number;
  /** Set when the list opens above the field (distance from the viewport's bottom). */
  bottom?: number;
  maxHeight: number;
  upward: boolean;
}

/**
 * Where the floating suggestion list goes: below the field, as wide as it, at
 * most 256 pixels tall and 4 pixels off; above it when the room below is under
 * 256 pixels and the room above is larger.
 */
export function placeSuggestions(field: FieldBox, viewportHeight: number): SuggestionPlacement {
  const below = viewportHeight - field.bottom - SUGGESTIONS_GAP;
  const above = field.top - SUGGESTIONS_GAP;
  const upward = below < SUGGESTIONS_MAX_HEIGHT && above > below;
  const room = Math.max(0, upward ? above : below);
  const maxHeight = Math.min(SUGGESTIONS_MAX_HEIGHT, room);
  return upward
    ? {
        left: field.left,
        width: field.width,
        bottom: viewportHeight - field.top + SUGGESTIONS_GAP,
        maxHeight,
        upward,
      }
    : { left: field.left, width: field.width, top: field.bottom + SUGGESTIONS_GAP, maxHeight, upward };
}

/** The highlighted entry after Up or Down; both wrap around. */
export function moveHighlight(index: number, count: number, key: "ArrowDown" | "ArrowUp"): number {
  if (count === 0) return 0;
  return key === "ArrowDown" ? (index + 1) % count : (index - 1 + count) % count;
}

/** A search runs only for at least 3 characters of trimmed text. */
export function searchableText(text: string): string | null {
  const trimmed = text.trim();
  return trimmed.length >= 3 ? trimmed : null;
}
