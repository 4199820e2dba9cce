import type { BulkAdjustment, NewBillingRate } from "./types";

export type Checked<T> = { ok: true; value: T } | { ok: false; message: string };

/** A decimal number typed by a person; NaN when the text is not one. */
export function readDecimal(text: string): number {
  const trimmed = text.trim().replace(/^\u2212/, "-");
  return trimmed === "" ? NaN : Number(trimmed);
}

export function checkBulkAdjustment(
  skillId: string,
  deltaText: string,
  date: string,
): Checked<BulkAdjustment> {
  if (skillId === "") return { ok: false, message: "Select a skill" };
  const delta = readDecimal(deltaText);
  if (!Number.isFinite(delta) || delta === 0)
    return { ok: false, message: "Enter a non-zero adjustment (e.g. +2.50 or -1.00)" };
  if (date === "") return { ok: false, message: "Effective date is required" };
  return { ok: true, value: { skill_id: skillId, delta, effective_date: date } };
}

/** "+$2.50 applied to 3 staff members"; "$-1.00 applied to 1 staff member". */
export function bulkResultText(delta: number, updated: number): string {
  if (updated <= 0) return "No staff found with an existing rate for that skill";
  const people = updated === 1 ? "staff member" : "staff members";
  return `${delta > 0 ? "+" : ""}$${delta.toFixed(2)} applied to ${updated} ${people}`;
}

export function checkBillingRate(
  serviceTypeId: string,
  clientId: string,
  rateText: string,
  date: string,
): Checked<NewBillingRate> {
  if (serviceTypeId === "") return { ok: false, message: "Pick a service type." };
  const rate = readDecimal(rateText);
  if (!Number.isFinite(rate) || rate < 0) return { ok: false, message: "Enter a valid hourly rate." };
  return {
    ok: true,
    value: { service_type_id: serviceTypeId, client_id: clientId || null, rate, effective_date: date },
  };
}

/** "$18.50/hr" */
export function payRateText(rate: number): string {
  return `$${rate.toFixed(2)}/hr`;
}

const usd = new Intl.NumberFormat(undefined, { style: "currency", currency: "USD" });

/** The amount in the device's format for US dollars, then "/hr". */
export function billingRateText(rate: number): string {
  return `${usd.format(rate)}/hr`;
}
