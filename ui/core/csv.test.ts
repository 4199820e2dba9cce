import { describe, expect, it } from "vitest";
import { csvCell, csvText } from "./csv";

describe("csv cells", () => {
  it.each([
    ["a plain name", "Ann Lee", '"Ann Lee"'],
    ["an inner quote is doubled", 'Ann "Red" Lee', '"Ann ""Red"" Lee"'],
    ["a missing value is empty", null, '""'],
    ["a number", 7.5, '"7.5"'],
    ["a formula is neutralised", "=HYPERLINK(1)", '"\'=HYPERLINK(1)"'],
    ["a plus formula", "+A1", '"\'+A1"'],
    ["a minus word", "-cmd", '"\'-cmd"'],
    ["an at sign", "@SUM(A1)", '"\'@SUM(A1)"'],
    ["a leading tab", "\tx", '"\'\tx"'],
    ["a leading carriage return", "\rx", '"\'\rx"'],
    ["a signed gap stays a number", "+2", '"+2"'],
    ["a negative number stays", "-1", '"-1"'],
    ["a negative decimal stays", "-0.5", '"-0.5"'],
    ["a comma inside is kept in the quotes", "Lee, Ann", '"Lee, Ann"'],
  ])("%s", (_label, value, expected) => {
    expect(csvCell(value)).toBe(expected);
  });

  it("joins rows with a line feed and ends without one", () => {
    expect(
      csvText(
        ["Name", "Shifts"],
        [
          ["Ann", 2],
          ["Bo", 0],
        ],
      ),
    ).toBe('"Name","Shifts"\n"Ann","2"\n"Bo","0"');
  });

  it("gives the header row alone when there are no rows", () => {
    expect(csvText(["Name"], [])).toBe('"Name"');
  });
});
