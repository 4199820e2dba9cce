// What a key does on the week board. The board is a column of rows (the open row first, then
// people), seven day cells across, and in each cell its cards top to bottom. Plain arrows walk
// that layout without wrapping; Shift+arrows move the focused card through the drop path.

/** Where the roving focus is: a day cell, or one of its cards. */
export interface BoardFocus {
  row: string;
  /** 0–6 within the shown week. */
  day: number;
  shiftId: string | null;
}

export interface BoardLayout {
  rows: readonly string[];
  /** Shift ids of one cell, top to bottom. */
  cards: (row: string, day: number) => readonly string[];
}

export interface KeyPress {
  key: string;
  shiftKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
}

export type BoardAction =
  | { kind: "focus"; focus: BoardFocus }
  | { kind: "openCell"; row: string; day: number }
  | { kind: "openCard"; shiftId: string }
  | { kind: "move"; shiftId: string; from: BoardFocus; to: { row: string; day: number } }
  | { kind: "copy"; shiftId: string }
  | { kind: "paste"; row: string; day: number }
  | { kind: "help" }
  /** The key is the board's but leads nowhere (an edge): it is swallowed and told. */
  | { kind: "edge"; message: string };

export const DAYS = 7;

const cell = (row: string, day: number): BoardFocus => ({ row, day, shiftId: null });

function vertical(focus: BoardFocus, layout: BoardLayout, step: 1 | -1): BoardAction {
  const rowIndex = layout.rows.indexOf(focus.row);
  const cards = layout.cards(focus.row, focus.day);
  const at = focus.shiftId === null ? -1 : cards.indexOf(focus.shiftId);
  if (step === 1) {
    if (at + 1 < cards.length) return { kind: "focus", focus: { ...focus, shiftId: cards[at + 1] } };
    if (rowIndex + 1 < layout.rows.length)
      return { kind: "focus", focus: cell(layout.rows[rowIndex + 1], focus.day) };
    return { kind: "edge", message: "Last row" };
  }
  if (at > 0) return { kind: "focus", focus: { ...focus, shiftId: cards[at - 1] } };
  if (at === 0) return { kind: "focus", focus: cell(focus.row, focus.day) };
  if (rowIndex > 0) {
    const above = layout.rows[rowIndex - 1];
    const aboveCards = layout.cards(above, focus.day);
    return {
      kind: "focus",
      focus: {
        row: above,
        day: focus.day,
        shiftId: aboveCards.length > 0 ? aboveCards[aboveCards.length - 1] : null,
      },
    };
  }
  return { kind: "edge", message: "First row" };
}

function horizontal(focus: BoardFocus, step: 1 | -1): BoardAction {
  const day = focus.day + step;
  if (day < 0) return { kind: "edge", message: "First day of the week" };
  if (day >= DAYS) return { kind: "edge", message: "Last day of the week" };
  return { kind: "focus", focus: cell(focus.row, day) };
}

function move(focus: BoardFocus, layout: BoardLayout, key: string): BoardAction | null {
  if (focus.shiftId === null) return null;
  const rowIndex = layout.rows.indexOf(focus.row);
  let to: { row: string; day: number };
  switch (key) {
    case "ArrowLeft":
      if (focus.day === 0) return { kind: "edge", message: "First day of the week" };
      to = { row: focus.row, day: focus.day - 1 };
      break;
    case "ArrowRight":
      if (focus.day === DAYS - 1) return { kind: "edge", message: "Last day of the week" };
      to = { row: focus.row, day: focus.day + 1 };
      break;
    case "ArrowUp":
      if (rowIndex <= 0) return { kind: "edge", message: "First row" };
      to = { row: layout.rows[rowIndex - 1], day: focus.day };
      break;
    case "ArrowDown":
      if (rowIndex < 0 || rowIndex + 1 >= layout.rows.length) return { kind: "edge", message: "Last row" };
      to = { row: layout.rows[rowIndex + 1], day: focus.day };
      break;
    default:
      return null;
  }
  return { kind: "move", shiftId: focus.shiftId, from: focus, to };
}

/** The board's answer to a key, or null when the key is not the board's (it then does its default). */
export function boardKeyAction(press: KeyPress, focus: BoardFocus, layout: BoardLayout): BoardAction | null {
  // Alt+arrows belong to the browser's history; other Alt and Meta combinations to the system.
  if (press.altKey) return null;
  const command = press.ctrlKey || press.metaKey;
  if (command) {
    const letter = press.key.toLowerCase();
    if (letter === "c" && !press.shiftKey)
      return focus.shiftId ? { kind: "copy", shiftId: focus.shiftId } : null;
    if (letter === "v" && !press.shiftKey) return { kind: "paste", row: focus.row, day: focus.day };
    if (press.key === "Home" && layout.rows.length > 0)
      return { kind: "focus", focus: cell(layout.rows[0], focus.day) };
    if (press.key === "End" && layout.rows.length > 0)
      return { kind: "focus", focus: cell(layout.rows[layout.rows.length - 1], focus.day) };
    return null;
  }
  if (press.key === "?") return { kind: "help" };
  if (press.shiftKey) return move(focus, layout, press.key);
  switch (press.key) {
    case "ArrowRight":
      return horizontal(focus, 1);
    case "ArrowLeft":
      return horizontal(focus, -1);
    case "ArrowDown":
      return vertical(focus, layout, 1);
    case "ArrowUp":
      return vertical(focus, layout, -1);
    case "Home":
      return { kind: "focus", focus: cell(focus.row, 0) };
    case "End":
      return { kind: "focus", focus: cell(focus.row, DAYS - 1) };
    case "Enter":
      return focus.shiftId
        ? { kind: "openCard", shiftId: focus.shiftId }
        : { kind: "openCell", row: focus.row, day: focus.day };
    default:
      return null;
  }
}

/** Every key of the board, as the "?" sheet lists them. */
export const BOARD_KEYS: readonly { keys: string; does: string }[] = [
  { keys: "← → ↑ ↓", does: "Move between days, rows and the shifts of a day" },
  { keys: "Home / End", does: "First or last day of the row" },
  { keys: "Ctrl+Home / Ctrl+End", does: "First or last row" },
  { keys: "Enter", does: "Open the shift, or add a shift on the focused day" },
  { keys: "Shift+← / Shift+→", does: "Move the shift a day earlier or later" },
  { keys: "Shift+↑ / Shift+↓", does: "Move the shift to the row above or below" },
  { keys: "Ctrl+C", does: "Copy the shift" },
  { keys: "Ctrl+V", does: "Paste the copied shift as a new draft on the focused day" },
  { keys: "?", does: "Show these keys" },
  { keys: "Escape", does: "Close this sheet or a dialog" },
];
