import { describe, expect, it } from "vitest";
import { moveHighlight, placeSuggestions, searchableText } from "./suggestionPlacement";

describe("placeSuggestions", () => {
  const field = (top: number) => ({ top, bottom: top + 36, left: 20, width: 300 });
  it.each([
    ["room below: opens below, 4 px off", field(100), 900, { upward: false, top: 140, maxHeight: 256 }],
    [
      "little room below but less above: stays below, shorter",
      field(150),
      400,
      { upward: false, top: 190, maxHeight: 210 },
    ],
    [
      "little room below, more above: opens upward",
      field(700),
      800,
      { upward: true, bottom: 104, maxHeight: 256 },
    ],
    [
      "upward with little room above: as tall as fits",
      field(200),
      330,
      { upward: true, bottom: 134, maxHeight: 196 },
    ],
  ])("%s", (_label, box, viewport, expected) => {
    const placement = placeSuggestions(box, viewport);
    expect(placement).toMatchObject({ left: 20, width: 300, ...expected });
  });
});

describe("moveHighlight", () => {
  it.each([
    ["down moves on", 0, 3, "ArrowDown", 1],
    ["down from the last wraps to the first", 2, 3, "ArrowDown", 0],
    ["up from the first wraps to the last", 0, 3, "ArrowUp", 2],
    ["up moves back", 2, 3, "ArrowUp", 1],
  ] as const)("%s", (_label, index, count, key, expected) => {
    expect(moveHighlight(index, count, key)).toBe(expected);
  });
});

describe("searchableText", () => {
  it.each([
    ["two characters send nothing", "ab", null],
    ["spaces do not count", "  ab  ", null],
    ["three characters search, trimmed", " Lyo ", "Lyo"],
  ])("%s", (_label, text, expected) => {
    expect(searchableText(text)).toBe(expected);
  });
});
