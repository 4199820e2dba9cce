// Rate lists of the editors: grouping, the checks before saving, the organisation default shown.
import type { BillingRate } from "./types";

export interface RateGroup<T> {
  name: string;
  rates: T[];
}

/** Rates under their name, groups in the order each name first occurs. */
export function groupRates<T>(rates: readonly T[], nameOf: (rate: T) => string): RateGroup<T>[] {
  const groups = new Map<string, T[]>();
  for (const rate of rates) {
    const name = nameOf(rate);
    const group = groups.get(name);
    if (group) group.push(rate);
    else groups.set(name, [rate]);
  }
  return [...groups].map(([name, list]) => ({ name, rates: list }));
}

export function dollars(rate: number): string {
  return "$" + rate.toFixed(2);
}

/** The first failing check of the rate form, or null with the amount parsed. */
export function rateProblem(
  choice: string,
  amount: string,
  date: string,
  noChoice: string,
): { problem: string } | { rate: number } {
  if (choice === "") return { problem: noChoice };
  const rate = parseDecimal(amount);
  if (Number.isNaN(rate) || rate < 0) return { problem: "Enter a valid rate" };
  if (date === "") return { problem: "Effective date is required" };
  return { rate };
}

/** A plain decimal ("12", "12.5", ".5"); anything else is not a number. */
function parseDecimal(text: string): number {
  const trimmed = text.trim();
  return /^-?(\d+\.?\d*|\.\d+)$/.test(trimmed) ? Number(trimmed) : NaN;
}

/** Today's local date as YYYY-MM-DD. */
export function localDate(now: Date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

/** The organisation default of a service type with the latest date, even one still ahead. */
export function latestDefault(rates: readonly BillingRate[], serviceTypeId: string): BillingRate | null {
  let latest: BillingRate | null = null;
  for (const rate of rates) {
    if (rate.client_id !== null || rate.service_type_id !== serviceTypeId) continue;
    if (latest === null || rate.effective_date > latest.effective_date) latest = rate;
  }
  return latest;
}
