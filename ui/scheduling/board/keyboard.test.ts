import { describe, expect, it } from "vitest";
import {
  boardKeyAction,
  type BoardAction,
  type BoardFocus,
  type BoardLayout,
  type KeyPress,
} from "./keyboard";

// Three rows; Monday of the open row holds two cards, Monday of Ana's row one, Sunday of Ben's one.
const CARDS: Record<string, string[]> = { "open/0": ["o1", "o2"], "ana/0": ["a1"], "ben/6": ["b7"] };
const LAYOUT: BoardLayout = {
  rows: ["open", "ana", "ben"],
  cards: (row, day) => CARDS[`${row}/${day}`] ?? [],
};

const press = (key: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  key,
  shiftKey: false,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  ...mods,
});
const at = (row: string, day: number, shiftId: string | null = null): BoardFocus => ({ row, day, shiftId });
const to = (row: string, day: number, shiftId: string | null = null): BoardAction => ({
  kind: "focus",
  focus: at(row, day, shiftId),
});

describe("boardKeyAction: walking the board", () => {
  it.each<[string, KeyPress, BoardFocus, BoardAction | null]>([
    ["right goes to the next day's cell", press("ArrowRight"), at("ana", 0, "a1"), to("ana", 1)],
    [
      "left on the first day stays and says so",
      press("ArrowLeft"),
      at("ana", 0),
      { kind: "edge", message: "First day of the week" },
    ],
    [
      "right on the last day stays and says so",
      press("ArrowRight"),
      at("ben", 6, "b7"),
      { kind: "edge", message: "Last day of the week" },
    ],
    ["down from a cell enters its first card", press("ArrowDown"), at("open", 0), to("open", 0, "o1")],
    ["down walks the cards of a cell", press("ArrowDown"), at("open", 0, "o1"), to("open", 0, "o2")],
    [
      "down from the last card leaves for the next row's cell",
      press("ArrowDown"),
      at("open", 0, "o2"),
      to("ana", 0),
    ],
    ["down from an empty cell goes to the next row", press("ArrowDown"), at("open", 3), to("ana", 3)],
    [
      "down on the last row's last card stays",
      press("ArrowDown"),
      at("ben", 6, "b7"),
      { kind: "edge", message: "Last row" },
    ],
    ["up from the first card goes back to its cell", press("ArrowUp"), at("open", 0, "o1"), to("open", 0)],
    ["up from a cell lands on the last card above", press("ArrowUp"), at("ana", 0), to("open", 0, "o2")],
    [
      "up from a cell over an empty one lands on that cell",
      press("ArrowUp"),
      at("ben", 0),
      to("ana", 0, "a1"),
    ],
    ["up on the first row stays", press("ArrowUp"), at("open", 4), { kind: "edge", message: "First row" }],
    ["Home and End keep the row", press("End"), at("ana", 2), to("ana", 6)],
    ["Ctrl+End goes to the last row", press("End", { ctrlKey: true }), at("open", 2, "o1"), to("ben", 2)],
    [
      "Enter on a cell adds a shift there",
      press("Enter"),
      at("ben", 3),
      { kind: "openCell", row: "ben", day: 3 },
    ],
    ["Enter on a card opens it", press("Enter"), at("ana", 0, "a1"), { kind: "openCard", shiftId: "a1" }],
    [
      "? opens the sheet (typed with Shift)",
      press("?", { shiftKey: true }),
      at("ana", 0, "a1"),
      { kind: "help" },
    ],
    ["Alt+arrows are the browser's history", press("ArrowLeft", { altKey: true }), at("ana", 3), null],
    ["letters are not the board's", press("a"), at("ana", 3), null],
  ])("%s", (_label, key, focus, action) => {
    expect(boardKeyAction(key, focus, LAYOUT)).toEqual(action);
  });
});

describe("boardKeyAction: moving, copying and pasting", () => {
  const card = at("ana", 0, "a1");
  it.each<[string, KeyPress, BoardFocus, BoardAction | null]>([
    [
      "Shift+right moves a day later",
      press("ArrowRight", { shiftKey: true }),
      card,
      { kind: "move", shiftId: "a1", from: card, to: { row: "ana", day: 1 } },
    ],
    [
      "Shift+down moves to the next row on the same day",
      press("ArrowDown", { shiftKey: true }),
      card,
      { kind: "move", shiftId: "a1", from: card, to: { row: "ben", day: 0 } },
    ],
    [
      "Shift+up from a person's row makes it open",
      press("ArrowUp", { shiftKey: true }),
      card,
      { kind: "move", shiftId: "a1", from: card, to: { row: "open", day: 0 } },
    ],
    [
      "Shift+left on the first day does not leave the week",
      press("ArrowLeft", { shiftKey: true }),
      card,
      { kind: "edge", message: "First day of the week" },
    ],
    [
      "Shift+right on the last day does not leave the week",
      press("ArrowRight", { shiftKey: true }),
      at("ben", 6, "b7"),
      { kind: "edge", message: "Last day of the week" },
    ],
    [
      "Shift+up on the open row stays",
      press("ArrowUp", { shiftKey: true }),
      at("open", 0, "o2"),
      { kind: "edge", message: "First row" },
    ],
    [
      "Shift+down on the last row stays",
      press("ArrowDown", { shiftKey: true }),
      at("ben", 6, "b7"),
      { kind: "edge", message: "Last row" },
    ],
    ["Shift+arrows on a cell move nothing", press("ArrowRight", { shiftKey: true }), at("ana", 2), null],
    ["Ctrl+C copies the focused card", press("c", { ctrlKey: true }), card, { kind: "copy", shiftId: "a1" }],
    ["Cmd+C copies as well", press("c", { metaKey: true }), card, { kind: "copy", shiftId: "a1" }],
    ["Ctrl+C on a cell copies nothing", press("c", { ctrlKey: true }), at("ana", 2), null],
    [
      "Ctrl+V on a card pastes into its cell",
      press("v", { ctrlKey: true }),
      card,
      { kind: "paste", row: "ana", day: 0 },
    ],
    [
      "Ctrl+V with Caps Lock on",
      press("V", { ctrlKey: true }),
      at("ben", 4),
      { kind: "paste", row: "ben", day: 4 },
    ],
  ])("%s", (_label, key, focus, action) => {
    expect(boardKeyAction(key, focus, LAYOUT)).toEqual(action);
  });
});
