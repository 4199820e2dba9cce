// One report at a time over a chosen range: a table, a CSV file, a printout.
import { Download, Printer } from "lucide-react";
import { lazy, Suspense, useState } from "react";
import { csvText } from "../core/csv";
import { Select } from "../core/dialogs/Select";
import { saveTextFile } from "../core/download";
import { featureFlags } from "../core/reference";
import { orgTimeZone, todayInZone, useZoneCache } from "../core/time";
import {
  getClientVisitsReport,
  getClientVolumeForecast,
  getRosterReport,
  getStaffHoursReport,
  getStaffingForecast,
  getUnfilledReport,
  getVarianceReport,
  type Range,
} from "./api";
import { chipButton, DateField, primaryButton, secondaryButton } from "./parts";
import "./print.css";
import { addDays, isDate, monthOf, weekOf, zonedRange } from "./range";
import {
  csvFileName,
  csvHeader,
  offeredReports,
  reportCsvRows,
  reportInfo,
  reportTable,
  rowCount,
  varianceCounts,
  type LoadedReport,
  type ReportType,
} from "./reportsModel";
import { ReportTableView, VarianceTiles } from "./ReportTableView";

// The accuracy chart brings the chart library; only forecasts need it.
const ForecastAccuracy = lazy(() => import("./ForecastAccuracy"));

async function runReport(type: ReportType, range: Range): Promise<LoadedReport> {
  switch (type) {
    case "staff_hours":
      return { type, rows: await getStaffHoursReport(range) };
    case "client_visits":
      return { type, rows: await getClientVisitsReport(range) };
    case "unfilled":
      return { type, rows: await getUnfilledReport(range) };
    case "roster":
      return { type, rows: await getRosterReport(range) };
    case "variance":
      return { type, rows: await getVarianceReport(range) };
    case "staffing_demand":
      return { type, forecast: await getStaffingForecast(range) };
    case "client_demand":
      return { type, forecast: await getClientVolumeForecast(range) };
  }
}

export default function ReportsPage() {
  useZoneCache();
  const zone = orgTimeZone();
  const clientsEnabled = featureFlags((s) => s.clientsEnabled);
  const [type, setType] = useState<ReportType>("staff_hours");
  const [from, setFrom] = useState(() => monthOf(todayInZone()).from);
  const [to, setTo] = useState(() => monthOf(todayInZone()).to);
  const [running, setRunning] = useState(false);
  const [loaded, setLoaded] = useState<LoadedReport | null>(null);

  const offered = offeredReports(clientsEnabled);
  const info = reportInfo(type);
  const valid = isDate(from) && isDate(to);

  const run = async () => {
    if (!valid) return;
    setLoaded(null);
    setRunning(true);
    try {
      const answer = await runReport(type, zonedRange({ from, to }, zone));
      setLoaded(answer);
    } catch (error) {
      console.error("Could not run the report", error);
    } finally {
      setRunning(false);
    }
  };

  const exportCsv = () => {
    const rows = reportCsvRows(type, loaded, zone);
    if (rows === null) return;
    saveTextFile(csvText(csvHeader(type), rows), csvFileName(type, from, to), "text/csv");
  };

  const count = rowCount(loaded);
  const shown = loaded && count > 0 ? loaded : null;
  const emptyForecast = !running && loaded !== null && count === 0 && reportInfo(loaded.type).forecast;
  const today = () => todayInZone();

  return (
    <div className="print-area px-6 pt-5 pb-8">
      <div className="mb-4 flex flex-wrap items-center justify-between gap-3">
        <h1 className="text-xl font-semibold text-gray-900 dark:text-gray-100">Reports</h1>
        {count > 0 && (
          <div className="flex gap-2">
            <button type="button" className={secondaryButton} onClick={exportCsv}>
              <Download className="h-4 w-4" aria-hidden="true" /> Export CSV
            </button>
            <button
              type="button"
              className={`${secondaryButton} print-hidden`}
              onClick={() => window.print()}
            >
              <Printer className="h-4 w-4" aria-hidden="true" /> Print
            </button>
          </div>
        )}
      </div>

      <form
        className="print-hidden mb-5 flex flex-wrap items-end gap-3 rounded-lg border border-gray-200 p-4 dark:border-gray-700"
        data-testid="report-form"
        onSubmit={(event) => {
          event.preventDefault();
          void run();
        }}
      >
        <div className="w-72">
          <span className="mb-1 block text-xs font-medium text-gray-700 dark:text-gray-200">Report type</span>
          <Select
            aria-label="Report type"
            value={type}
            onChange={(value) => setType(value as ReportType)}
            options={offered.map((r) => ({ value: r.id, label: r.label, sublabel: r.description }))}
          />
        </div>
        <label className="flex flex-col text-xs font-medium text-gray-700 dark:text-gray-200">
          From
          <DateField label="From" value={from} onChange={setFrom} />
        </label>
        <label className="flex flex-col text-xs font-medium text-gray-700 dark:text-gray-200">
          To
          <DateField label="To" value={to} onChange={setTo} />
        </label>
        <div className="flex gap-1">
          <button
            type="button"
            className={chipButton}
            onClick={() => {
              const week = weekOf(today());
              setFrom(week.from);
              setTo(week.to);
            }}
          >
            This week
          </button>
          <button
            type="button"
            className={chipButton}
            onClick={() => {
              const month = monthOf(today());
              setFrom(month.from);
              setTo(month.to);
            }}
          >
            This month
          </button>
          {info.forecast && (
            <button
              type="button"
              className={chipButton}
              onClick={() => {
                setFrom(today());
                setTo(addDays(today(), 28));
              }}
            >
              Next 4 weeks
            </button>
          )}
        </div>
        <button type="submit" className={primaryButton} disabled={running || !valid}>
          {running ? "Running…" : "Run Report"}
        </button>
      </form>

      {shown ? (
        <>
          {shown.type === "variance" && <VarianceTiles counts={varianceCounts(shown.rows)} />}
          {(shown.type === "staffing_demand" || shown.type === "client_demand") && (
            <Suspense fallback={null}>
              <ForecastAccuracy
                backtest={shown.forecast.backtest}
                unit={shown.type === "staffing_demand" ? "hrs" : "visits"}
                zone={zone}
              />
            </Suspense>
          )}
          <ReportTableView table={reportTable(shown, from, to, zone)} />
        </>
      ) : emptyForecast ? (
        <div className="rounded-lg border border-dashed border-gray-300 px-4 py-10 text-center dark:border-gray-700">
          <p className="font-medium text-gray-900 dark:text-gray-100">Not enough history to forecast yet.</p>
          <p className="mt-1 text-sm text-gray-600 dark:text-gray-300">
            A forecast needs past shifts to average. Once a few weeks have been worked, this fills in on its
            own.
          </p>
        </div>
      ) : (
        !running && (
          <p className="py-10 text-center text-gray-600 dark:text-gray-300">
            Select a report type and date range, then click Run Report.
          </p>
        )
      )}
    </div>
  );
}
