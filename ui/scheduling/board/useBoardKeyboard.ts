// The week board from the keyboard: one tab stop whose place is the browser's real focus (a
// roving tabindex kept on the DOM directly, so an arrow press renders nothing), the keys of
// keyboard.ts, and a live region telling what happened.
import {
  useLayoutEffect,
  useRef,
  useState,
  type FocusEvent,
  type KeyboardEvent,
  type RefObject,
} from "react";
import type { Shift } from "../types";
import { OPEN_ROW, type DropTarget } from "./boardModel";
import { boardKeyAction, type BoardFocus, type BoardLayout } from "./keyboard";

export interface BoardKeyboardOptions {
  gridRef: RefObject<HTMLElement | null>;
  layout: BoardLayout;
  dayKeys: readonly string[];
  /** "Mon, Mar 2" per day, for what the live region says. */
  dayLabels: readonly string[];
  rowName: (row: string) => string;
  shiftById: ReadonlyMap<string, Shift>;
  onOpenCell: (day: number) => void;
  onOpenCard: (shift: Shift) => void;
  onMove: (shiftId: string, sourceRow: string, target: DropTarget) => void;
  /** Creates the copy; resolves when it is saved, rejects with the reason it was not. */
  onPaste?: (shift: Shift, target: DropTarget) => Promise<void>;
  /** A board that draws only some rows brings a row into view and draws it; the focus follows once it is there. */
  reveal?: (row: string) => void;
}

interface Pending {
  shiftId: string;
  row: string;
  day: number;
  message: string;
}

const quoted = (value: string) => '"' + value.replace(/["\\]/g, "\\$&") + '"';

export function useBoardKeyboard(options: BoardKeyboardOptions) {
  const latest = useRef(options);
  useLayoutEffect(() => {
    latest.current = options;
  });
  const focus = useRef<BoardFocus>({ row: OPEN_ROW, day: 0, shiftId: null });
  const roving = useRef<HTMLElement | null>(null);
  const pending = useRef<Pending | null>(null);
  /** A place in a row not drawn yet, focused once the row is drawn. */
  const revealing = useRef<BoardFocus | null>(null);
  const copied = useRef<Shift | null>(null);
  const liveRef = useRef<HTMLDivElement>(null);
  const [helpOpen, setHelpOpen] = useState(false);

  const announce = (text: string) => {
    const live = liveRef.current;
    if (!live) return;
    // Emptied first so the same sentence twice is read twice.
    live.textContent = "";
    requestAnimationFrame(() => {
      live.textContent = text;
    });
  };

  const cellElement = (row: string, day: number) =>
    latest.current.gridRef.current?.querySelector<HTMLElement>(
      `[data-cell-row=${quoted(row)}][data-day=${quoted(latest.current.dayKeys[day] ?? "")}]`,
    ) ?? null;

  const elementFor = (f: BoardFocus) => {
    const cell = cellElement(f.row, f.day);
    if (!cell || f.shiftId === null) return cell;
    return cell.querySelector<HTMLElement>(`[data-shift-id=${quoted(f.shiftId)}]`);
  };

  const setRoving = (element: HTMLElement) => {
    if (roving.current && roving.current !== element) roving.current.tabIndex = -1;
    element.tabIndex = 0;
    roving.current = element;
  };

  const focusOn = (target: BoardFocus) => {
    let f = target;
    let element = elementFor(f);
    // A card not drawn yet (a row still filling in) leaves the focus on its cell.
    if (!element && f.shiftId !== null) {
      f = { ...f, shiftId: null };
      element = elementFor(f);
    }
    if (!element) {
      const o = latest.current;
      if (o.reveal && o.layout.rows.includes(target.row)) {
        revealing.current = target;
        o.reveal(target.row);
      }
      return;
    }
    revealing.current = null;
    focus.current = f;
    setRoving(element);
    element.focus();
  };

  // After every render: follow a moved card to its new cell, and keep exactly one tab stop even
  // when the focused card went away (reload, filter) — then its cell, or the first cell, takes it.
  useLayoutEffect(() => {
    const revealed = revealing.current;
    if (revealed) {
      let f = revealed;
      let element = elementFor(f);
      if (!element && f.shiftId !== null) {
        f = { ...f, shiftId: null };
        element = elementFor(f);
      }
      if (element) {
        revealing.current = null;
        focus.current = f;
        setRoving(element);
        element.focus();
      }
    }
    const wanted = pending.current;
    if (wanted) {
      const element = elementFor({ row: wanted.row, day: wanted.day, shiftId: wanted.shiftId });
      if (element) {
        pending.current = null;
        focus.current = { row: wanted.row, day: wanted.day, shiftId: wanted.shiftId };
        setRoving(element);
        element.focus();
        announce(wanted.message);
        return;
      }
    }
    const lost = roving.current !== null && !roving.current.isConnected;
    let f = focus.current;
    let element = elementFor(f);
    if (!element) {
      f = { ...f, shiftId: null };
      element = elementFor(f);
    }
    if (!element) {
      const first = latest.current.layout.rows[0];
      f = { row: first ?? OPEN_ROW, day: 0, shiftId: null };
      element = elementFor(f);
    }
    if (!element) return;
    focus.current = f;
    setRoving(element);
    if (lost && (document.activeElement === document.body || document.activeElement === null))
      element.focus();
  });

  const placeOf = (target: EventTarget | null): BoardFocus | null => {
    if (!(target instanceof HTMLElement)) return null;
    const cell = target.closest<HTMLElement>("[data-day][data-cell-row]");
    if (!cell) return null;
    const day = latest.current.dayKeys.indexOf(cell.dataset.day ?? "");
    const row = cell.dataset.cellRow;
    if (day < 0 || !row) return null;
    if (target === cell) return { row, day, shiftId: null };
    if (target.dataset.shiftId) return { row, day, shiftId: target.dataset.shiftId };
    return null;
  };

  /** A click or Tab that lands on a cell or card makes it the tab stop. */
  const onFocus = (e: FocusEvent) => {
    const place = placeOf(e.target);
    if (!place) return;
    focus.current = place;
    setRoving(e.target as HTMLElement);
  };

  const onKeyDown = (e: KeyboardEvent) => {
    // Only keys pressed on a cell or a card: text fields and dialogs keep theirs.
    const place = placeOf(e.target);
    if (!place) return;
    focus.current = place;
    const o = latest.current;
    const action = boardKeyAction(e, place, o.layout);
    if (!action) return;
    e.preventDefault();
    pending.current = null;
    revealing.current = null;
    switch (action.kind) {
      case "focus":
        focusOn(action.focus);
        return;
      case "edge":
        announce(action.message);
        return;
      case "help":
        setHelpOpen(true);
        return;
      case "openCell":
        o.onOpenCell(action.day);
        return;
      case "openCard": {
        const shift = o.shiftById.get(action.shiftId);
        if (shift) o.onOpenCard(shift);
        return;
      }
      case "move":
        pending.current = {
          shiftId: action.shiftId,
          row: action.to.row,
          day: action.to.day,
          message: `Moved to ${o.dayLabels[action.to.day]}, ${o.rowName(action.to.row)}`,
        };
        o.reveal?.(action.to.row);
        o.onMove(action.shiftId, action.from.row, { row: action.to.row, day: o.dayKeys[action.to.day] });
        return;
      case "copy": {
        const shift = o.shiftById.get(action.shiftId);
        if (!shift) return;
        copied.current = shift;
        announce("Shift copied. Ctrl+V pastes it into the focused day.");
        return;
      }
      case "paste": {
        const shift = copied.current;
        if (!shift) {
          announce("Nothing copied yet: Ctrl+C copies the focused shift.");
          return;
        }
        if (!o.onPaste) return;
        const where = `${o.dayLabels[action.day]}, ${o.rowName(action.row)}`;
        announce("Pasting…");
        o.onPaste(shift, { row: action.row, day: o.dayKeys[action.day] }).then(
          () => announce(`Pasted a draft copy on ${where}`),
          (error: unknown) =>
            announce(`Not pasted: ${error instanceof Error ? error.message : String(error)}`),
        );
        return;
      }
    }
  };

  return { onKeyDown, onFocus, liveRef, helpOpen, closeHelp: () => setHelpOpen(false) };
}
