import type { Skill } from "../core/reference";

/** Colours offered for a service type; a new type starts with the first. */
export const SERVICE_TYPE_PALETTE: readonly string[] = [
  "#7367F0",
  "#00BAD1",
  "#28C76F",
  "#FF9F43",
  "#FF4C51",
  "#0D9394",
  "#EB3D63",
  "#808390",
];

/**
 * A type's required skills are read as names and written as ids: each name maps
 * to the catalogue skill of exactly that name; names no longer in the catalogue drop out.
 */
export function skillIdsForNames(names: readonly string[], catalogue: readonly Skill[]): string[] {
  const ids: string[] = [];
  for (const name of names) {
    const skill = catalogue.find((entry) => entry.name === name);
    if (skill && !ids.includes(skill.id)) ids.push(skill.id);
  }
  return ids;
}

export function toggleId(ids: readonly string[], id: string): string[] {
  return ids.includes(id) ? ids.filter((entry) => entry !== id) : [...ids, id];
}

/** The catalogue in name order, locale-aware. */
export function sortSkills(skills: readonly Skill[]): Skill[] {
  return [...skills].sort((a, b) => a.name.localeCompare(b.name));
}
