// Margin per client over the dashboard's range, losses first; a client opens into its visits.
import { ChevronDown, ChevronRight, Download } from "lucide-react";
import { Fragment, useState } from "react";
import { csvText } from "../core/csv";
import { Modal } from "../core/dialogs/Modal";
import { saveTextFile } from "../core/download";
import { getClientMargins, getClientVisitMargins, type Range } from "./api";
import { formatMoney, upcomingWhen } from "./dashboardModel";
import { byMargin, MARGIN_HEADER, marginCsvRows, marginPercent, NO_CLIENT } from "./marginModel";
import { cellClass, headCellClass, secondaryButton, tableClass } from "./parts";
import type { DateRange } from "./range";
import { periodText } from "./reportsModel";
import type { ClientMargin } from "./types";
import { useLoad } from "./useLoad";

const loss = "text-red-700 dark:text-red-400";

function Visits({ range, clientId, zone }: { range: Range; clientId: string; zone: string }) {
  const { data, loading, failed } = useLoad(
    () => getClientVisitMargins(range, clientId),
    `${range.from}|${range.to}|${clientId}`,
    "the client's visits",
  );
  if (loading) return <p className="px-3 py-2 text-xs text-gray-600 dark:text-gray-300">Loading…</p>;
  if (failed || !data || data.length === 0)
    return <p className="px-3 py-2 text-xs text-gray-600 dark:text-gray-300">No visits in this range.</p>;
  return (
    <table className="w-full text-xs">
      <thead>
        <tr className="text-left text-gray-600 dark:text-gray-300">
          <th className="px-2 py-1 font-medium">Visit</th>
          <th className="px-2 py-1 font-medium">Staff</th>
          <th className="px-2 py-1 text-right font-medium">Hours</th>
          <th className="px-2 py-1 text-right font-medium">Revenue</th>
          <th className="px-2 py-1 text-right font-medium">Cost</th>
          <th className="px-2 py-1 text-right font-medium">Margin</th>
        </tr>
      </thead>
      <tbody>
        {data.map((v) => (
          <tr key={v.shift_id} className="border-t border-gray-100 dark:border-gray-800">
            <td className="px-2 py-1">
              {upcomingWhen(v.start_at, zone)}
              <div className="text-gray-600 dark:text-gray-300">{v.service_type_name ?? "Shift"}</div>
            </td>
            <td className="px-2 py-1">{v.staff_names || "Unassigned"}</td>
            <td className="px-2 py-1 text-right tabular-nums">{v.hours.toFixed(1)}</td>
            <td className="px-2 py-1 text-right tabular-nums">{formatMoney(v.revenue)}</td>
            <td className="px-2 py-1 text-right tabular-nums">{formatMoney(v.cost)}</td>
            <td className={`px-2 py-1 text-right tabular-nums ${v.margin < 0 ? loss : ""}`}>
              {formatMoney(v.margin)}
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function ClientMarginDialog({
  range,
  dates,
  zone,
  onClose,
}: {
  range: Range;
  dates: DateRange;
  zone: string;
  onClose: () => void;
}) {
  const { data, loading, failed } = useLoad(
    () => getClientMargins(range),
    `${range.from}|${range.to}`,
    "the margin per client",
  );
  const [open, setOpen] = useState<string | null>(null);
  const rows = data ? byMargin(data) : [];
  const key = (row: ClientMargin) => row.client_id ?? "";

  const exportCsv = () =>
    saveTextFile(
      csvText(MARGIN_HEADER, marginCsvRows(rows)),
      `client-margin-${periodText(dates.from, dates.to)}.csv`,
      "text/csv",
    );

  return (
    <Modal
      title="Margin by client"
      subtitle={`${dates.from} – ${dates.to}`}
      onClose={onClose}
      footer={
        <button type="button" className={secondaryButton} onClick={exportCsv} disabled={rows.length === 0}>
          <Download className="h-4 w-4" aria-hidden="true" /> Export CSV
        </button>
      }
    >
      {loading ? (
        <p className="py-6 text-center text-sm text-gray-600 dark:text-gray-300">Loading…</p>
      ) : failed ? (
        <p className="py-6 text-center text-sm text-gray-600 dark:text-gray-300">
          Could not load the margins.
        </p>
      ) : rows.length === 0 ? (
        <p className="py-6 text-center text-sm text-gray-600 dark:text-gray-300">No data for this range</p>
      ) : (
        <table className={tableClass}>
          <thead>
            <tr>
              <th className={headCellClass}>Client</th>
              <th className={`${headCellClass} text-right`}>Visits</th>
              <th className={`${headCellClass} text-right`}>Revenue</th>
              <th className={`${headCellClass} text-right`}>Cost</th>
              <th className={`${headCellClass} text-right`}>Margin</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => {
              const expandable = row.client_id !== null;
              const expanded = expandable && open === key(row);
              const percent = marginPercent(row);
              return (
                <Fragment key={key(row)}>
                  <tr className={row.margin < 0 ? "bg-red-50 dark:bg-red-950/30" : ""}>
                    <td className={cellClass}>
                      {expandable ? (
                        <button
                          type="button"
                          aria-expanded={expanded}
                          className="inline-flex items-center gap-1 text-left font-medium text-gray-900 hover:underline dark:text-gray-100"
                          onClick={() => setOpen(expanded ? null : key(row))}
                        >
                          {expanded ? (
                            <ChevronDown className="h-4 w-4" aria-hidden="true" />
                          ) : (
                            <ChevronRight className="h-4 w-4" aria-hidden="true" />
                          )}
                          {row.client_name}
                        </button>
                      ) : (
                        <span className="pl-5 text-gray-600 italic dark:text-gray-300">{NO_CLIENT}</span>
                      )}
                    </td>
                    <td className={`${cellClass} text-right tabular-nums`}>{row.visit_count}</td>
                    <td className={`${cellClass} text-right tabular-nums`}>{formatMoney(row.revenue)}</td>
                    <td className={`${cellClass} text-right tabular-nums`}>{formatMoney(row.cost)}</td>
                    <td className={`${cellClass} text-right tabular-nums ${row.margin < 0 ? loss : ""}`}>
                      {formatMoney(row.margin)}
                      {percent !== null && (
                        <span className="ml-1 text-xs text-gray-600 dark:text-gray-300">({percent}%)</span>
                      )}
                    </td>
                  </tr>
                  {expanded && row.client_id && (
                    <tr>
                      <td colSpan={5} className="bg-gray-50 p-0 dark:bg-gray-900/60">
                        <Visits range={range} clientId={row.client_id} zone={zone} />
                      </td>
                    </tr>
                  )}
                </Fragment>
              );
            })}
          </tbody>
        </table>
      )}
    </Modal>
  );
}
