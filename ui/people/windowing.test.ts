import { describe, expect, it } from "vitest";
import { rowWindow } from "./windowing";

describe("rowWindow", () => {
  it.each([
    ["top of a long list", 2000, 0, 560, 0, { first: 0, last: 16, before: 0, after: 1984 * 56 }],
    [
      "scrolled into the middle",
      2000,
      56 * 100,
      560,
      0,
      { first: 94, last: 116, before: 94 * 56, after: 1884 * 56 },
    ],
    [
      "a header above the rows shifts the window",
      2000,
      56 * 10 + 30,
      560,
      30,
      { first: 4, last: 26, before: 4 * 56, after: 1974 * 56 },
    ],
    ["a short list is drawn whole", 3, 0, 560, 0, { first: 0, last: 3, before: 0, after: 0 }],
    [
      "scrolled past the end after the list shrank",
      5,
      56 * 500,
      560,
      0,
      { first: 5, last: 5, before: 5 * 56, after: 0 },
    ],
    ["an empty list", 0, 0, 560, 0, { first: 0, last: 0, before: 0, after: 0 }],
  ])("%s", (_label, count, top, height, offset, expected) => {
    expect(rowWindow(count, 56, top, height, offset)).toEqual(expected);
  });
});
