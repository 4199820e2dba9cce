// Searching the docs: every word of the query must occur in a section, in any case
// and with or without accents; "-" also finds the minus sign "−".
import type { DocBlock, DocSection } from "./types";

// Folds one character: accents dropped, lower case, the minus sign and hyphens read as "-".
function fold(char: string): string {
  if (char === "\u2212" || char === "\u2010" || char === "\u2011") return "-";
  return char.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase();
}

/** Text folded for matching, with the index in `text` each folded character came from. */
function folded(text: string): { text: string; from: number[] } {
  let out = "";
  const from: number[] = [];
  let index = 0;
  for (const char of text) {
    const part = fold(char);
    for (let i = 0; i < part.length; i++) from.push(index);
    out += part;
    index += char.length;
  }
  return { text: out, from };
}

/** The words of a query, folded; blanks between them do not count. */
export function queryWords(query: string): string[] {
  return folded(query)
    .text.split(/\s+/)
    .filter((word) => word !== "");
}

function blockTexts(block: DocBlock): string[] {
  switch (block.kind) {
    case "p":
    case "code":
      return [block.text];
    case "list":
      return block.items;
    case "table":
      return block.rows.flatMap((row) => [row.factor, row.effect, row.notes]);
  }
}

/** Every text of a section that the tab draws, the title and summary first. */
export function sectionTexts(section: DocSection): string[] {
  return [section.title, section.summary, ...section.body.flatMap(blockTexts)];
}

/** Whether every word occurs somewhere in the section (not necessarily in one text). */
export function sectionMatches(section: DocSection, words: readonly string[]): boolean {
  const all = folded(sectionTexts(section).join("\n")).text;
  return words.every((word) => all.includes(word));
}

export function searchSections(sections: readonly DocSection[], query: string): DocSection[] {
  const words = queryWords(query);
  if (words.length === 0) return [...sections];
  return sections.filter((section) => sectionMatches(section, words));
}

/** A piece of text, marked when it is (part of) a found word. */
export interface Piece {
  text: string;
  mark: boolean;
}

/** `text` cut into pieces so that every occurrence of every word is marked; overlaps merge. */
export function markWords(text: string, words: readonly string[]): Piece[] {
  if (words.length === 0 || text === "") return [{ text, mark: false }];
  const { text: plain, from } = folded(text);
  const hits: [number, number][] = [];
  for (const word of words) {
    for (let at = plain.indexOf(word); at !== -1; at = plain.indexOf(word, at + 1)) {
      const start = from[at];
      const lastChar = from[at + word.length - 1];
      // The end is after the whole original character the last folded one came from.
      const end = lastChar + (text.codePointAt(lastChar)! > 0xffff ? 2 : 1);
      hits.push([start, end]);
    }
  }
  if (hits.length === 0) return [{ text, mark: false }];
  hits.sort((a, b) => a[0] - b[0]);
  const merged: [number, number][] = [];
  for (const hit of hits) {
    const last = merged[merged.length - 1];
    if (last && hit[0] <= last[1]) last[1] = Math.max(last[1], hit[1]);
    else merged.push([...hit]);
  }
  const pieces: Piece[] = [];
  let at = 0;
  for (const [start, end] of merged) {
    if (start > at) pieces.push({ text: text.slice(at, start), mark: false });
    pieces.push({ text: text.slice(start, end), mark: true });
    at = end;
  }
  if (at < text.length) pieces.push({ text: text.slice(at), mark: false });
  return pieces;
}
