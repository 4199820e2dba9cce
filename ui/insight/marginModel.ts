// The margin per client: order, labels and the CSV of the client margin dialog.
import type { CsvValue } from "../core/csv";
import type { ClientMargin } from "./types";

export const NO_CLIENT = "No client";

/** Lowest margin first, so losses lead; ties by name. */
export function byMargin(rows: readonly ClientMargin[]): ClientMargin[] {
  return [...rows].sort(
    (a, b) => a.margin - b.margin || (a.client_name ?? "").localeCompare(b.client_name ?? ""),
  );
}

/** Margin as a share of revenue, whole percent; null without revenue. */
export function marginPercent(row: Pick<ClientMargin, "revenue" | "margin">): number | null {
  return row.revenue > 0 ? Math.round((row.margin / row.revenue) * 100) : null;
}

export const MARGIN_HEADER = ["Client", "Visits", "Hours", "Revenue", "Cost", "Margin"] as const;

export function marginCsvRows(rows: readonly ClientMargin[]): CsvValue[][] {
  return byMargin(rows).map((r) => [
    r.client_name ?? NO_CLIENT,
    r.visit_count,
    r.hours.toFixed(2),
    r.revenue.toFixed(2),
    r.cost.toFixed(2),
    r.margin.toFixed(2),
  ]);
}
