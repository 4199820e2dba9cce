import { describe, expect, it } from "vitest";
import { skillIdsForNames, sortSkills, toggleId } from "./serviceTypes";

const catalogue = [
  { id: "s1", name: "CPR" },
  { id: "s2", name: "Driving" },
];

describe("required skills", () => {
  it.each([
    ["names map to ids", ["Driving", "CPR"], ["s2", "s1"]],
    ["a name no longer in the catalogue drops out", ["CPR", "Forklift"], ["s1"]],
    ["names match case-sensitively", ["cpr"], []],
  ])("%s", (_label, names, ids) => {
    expect(skillIdsForNames(names, catalogue)).toEqual(ids);
  });

  it("toggles a chip on and off", () => {
    expect(toggleId(["s1"], "s2")).toEqual(["s1", "s2"]);
    expect(toggleId(["s1", "s2"], "s1")).toEqual(["s2"]);
  });

  it("sorts the catalogue by name, locale-aware", () => {
    expect(
      sortSkills([
        { id: "b", name: "émail" },
        { id: "a", name: "Zeal" },
        { id: "c", name: "apple" },
      ]).map((s) => s.name),
    ).toEqual(["apple", "émail", "Zeal"]);
  });
});
