import { describe, expect, it } from "vitest";
import { DOC_SECTIONS } from "./content";
import { markWords, queryWords, searchSections } from "./search";
import type { DocSection } from "./types";

const section = (id: string, title: string, text: string): DocSection => ({
  id,
  title,
  summary: "",
  body: [{ kind: "p", text }],
});

const FIXTURE = [
  section("a", "Late vs missed", "Missed after the grace period of 15 minutes."),
  section("b", "Café rules", "Résumé of the rules: −25 when unavailable."),
  section("c", "Grace notes", "Nothing about durations here."),
];

describe("searchSections", () => {
  it.each([
    ["an empty query keeps every section", "   ", ["a", "b", "c"]],
    ["one word in any case", "GRACE", ["a", "c"]],
    ["all words must occur", "grace period", ["a"]],
    ["words may sit in different texts of a section", "late minutes", ["a"]],
    ["accents on the page are found without them", "cafe resume", ["b"]],
    ["accents in the query find plain text", "grâce", ["a", "c"]],
    ["a hyphen finds the minus sign", "-25", ["b"]],
    ["the minus sign finds itself", "−25", ["b"]],
    ["a word found nowhere hides everything", "grace holiday", []],
  ])("%s", (_label, query, ids) => {
    expect(searchSections(FIXTURE, query).map((s) => s.id)).toEqual(ids);
  });

  it("finds the grace period where the docs state it", () => {
    const titles = searchSections(DOC_SECTIONS, "grace").map((s) => s.title);
    expect(titles).toContain("Late vs missed shifts");
    expect(titles).not.toContain("Break tracking");
  });

  it("finds the factor table's negative effects by a typed hyphen", () => {
    expect(searchSections(DOC_SECTIONS, "-200").map((s) => s.title)).toEqual([
      "Staff recommendation algorithm",
    ]);
  });
});

describe("markWords", () => {
  const marked = (text: string, query: string) =>
    markWords(text, queryWords(query))
      .map((piece) => (piece.mark ? `[${piece.text}]` : piece.text))
      .join("");

  it.each([
    ["every occurrence is marked", "grace and Grace", "grace", "[grace] and [Grace]"],
    ["the page's accents are kept inside the mark", "Résumé here", "resume", "[Résumé] here"],
    ["a minus sign is marked by a hyphen query", "effect −25 now", "-25", "effect [−25] now"],
    ["overlapping words merge into one mark", "overtime", "overt time", "[overtime]"],
    ["no hit leaves the text whole", "nothing", "grace", "nothing"],
    ["an empty query marks nothing", "grace", "", "grace"],
  ])("%s", (_label, text, query, expected) => {
    expect(marked(text, query)).toBe(expected);
  });
});
