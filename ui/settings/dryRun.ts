import type { DryRun } from "./types";

/** A preview answer; anything else means the service stored the write at once. */
export function isDryRun(answer: unknown): answer is DryRun {
  return (
    typeof answer === "object" &&
    answer !== null &&
    (answer as { dry_run?: unknown }).dry_run === true &&
    typeof (answer as { summary?: unknown }).summary === "string"
  );
}

/**
 * Members that describe the preview rather than count an effect: the sentence,
 * and the window a cost or revenue change is measured over.
 */
const CONTEXT_MEMBERS = new Set(["dry_run", "summary", "window_start", "window_days"]);

/**
 * Whether a preview reports any effect on existing work: a count or amount
 * other than 0, a non-empty list, or a true flag among its figures.
 */
export function dryRunHasEffect(preview: DryRun): boolean {
  return Object.entries(preview).some(([key, value]) => !CONTEXT_MEMBERS.has(key) && hasEffect(value));
}

function hasEffect(value: unknown): boolean {
  if (typeof value === "number") return Number.isFinite(value) && value !== 0;
  if (typeof value === "boolean") return value;
  if (Array.isArray(value)) return value.length > 0;
  if (typeof value === "object" && value !== null) return Object.values(value).some(hasEffect);
  return false;
}
