// The editor's skill catalogue: its order, its filter, and the ids of a person's named skills.
import type { Skill } from "./types";

const collator = new Intl.Collator();

/** Sorted by name in locale order. */
export function sortSkills(skills: readonly Skill[]): Skill[] {
  return [...skills].sort((a, b) => collator.compare(a.name, b.name));
}

/** Case-insensitive substring of the name. */
export function filterSkills(skills: readonly Skill[], filter: string): Skill[] {
  const needle = filter.toLowerCase();
  return needle === "" ? [...skills] : skills.filter((s) => s.name.toLowerCase().includes(needle));
}

/** The catalogue ids whose names the person holds; names the catalogue lacks are dropped. */
export function catalogueIds(catalogue: readonly Skill[], names: readonly string[]): string[] {
  const held = new Set(names);
  return catalogue.filter((s) => held.has(s.name)).map((s) => s.id);
}
