// Who changed what, over a chosen range, with each record before and after.
import { ChevronDown, ChevronRight, Download } from "lucide-react";
import { Fragment, useMemo, useState } from "react";
import { csvText } from "../core/csv";
import { saveTextFile } from "../core/download";
import { errorText } from "../core/dialogs/errorText";
import { undoChangeSet } from "../core/undo/changeSets";
import { listAuditLog } from "./api";
import {
  actionBadge,
  AUDIT_ACTIONS,
  AUDIT_CSV_HEADER,
  AUDIT_CSV_NAME,
  auditCsvRows,
  entryCountText,
  isExpandable,
  undoOffers,
  undoTitle,
  shownTimestamp,
  SYSTEM_ACTOR,
  type BadgeColour,
} from "./auditModel";
import {
  cellClass,
  DateField,
  headCellClass,
  inputClass,
  primaryButton,
  secondaryButton,
  tableClass,
} from "./parts";
import { deviceDate, deviceRange, isDate, monthOf, weekOf } from "./range";
import type { AuditEntry } from "./types";

const BADGES: Record<BadgeColour, string> = {
  red: "bg-red-100 text-red-800 dark:bg-red-950 dark:text-red-200",
  yellow: "bg-yellow-100 text-yellow-800 dark:bg-yellow-950 dark:text-yellow-200",
  green: "bg-green-100 text-green-800 dark:bg-green-950 dark:text-green-200",
  blue: "bg-blue-100 text-blue-800 dark:bg-blue-950 dark:text-blue-200",
  grey: "bg-gray-100 text-gray-800 dark:bg-gray-800 dark:text-gray-200",
};

function Badge({ action }: { action: string }) {
  const { label, colour } = actionBadge(action);
  return <span className={`rounded-full px-2 py-0.5 text-xs font-medium ${BADGES[colour]}`}>{label}</span>;
}

function DataBlock({ title, data }: { title: string; data: Record<string, unknown> }) {
  return (
    <div className="min-w-0 flex-1">
      <h3 className="mb-1 text-xs font-semibold text-gray-700 uppercase dark:text-gray-200">{title}</h3>
      {/* A long record scrolls inside its block: reachable from the keyboard. */}
      <pre
        tabIndex={0}
        aria-label={title}
        className="max-h-64 overflow-auto rounded-md bg-gray-50 p-2 font-mono text-xs text-gray-900 dark:bg-gray-950 dark:text-gray-100"
      >
        {JSON.stringify(data, null, 2)}
      </pre>
    </div>
  );
}

export default function AuditLogPage() {
  const [dates, setDates] = useState(() => monthOf(deviceDate()));
  const [action, setAction] = useState("");
  const [table, setTable] = useState("");
  const [entries, setEntries] = useState<AuditEntry[]>([]);
  const offers = useMemo(() => undoOffers(entries), [entries]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [completed, setCompleted] = useState(false);
  const [expanded, setExpanded] = useState<Set<string>>(new Set());
  const [undoing, setUndoing] = useState<string | null>(null);
  const [undoError, setUndoError] = useState<string | null>(null);

  const load = async () => {
    setError(null);
    setUndoError(null);
    setEntries([]);
    setExpanded(new Set());
    setLoading(true);
    try {
      const range = isDate(dates.from) && isDate(dates.to) ? deviceRange(dates) : { from: "", to: "" };
      setEntries(await listAuditLog({ ...range, action, tableName: table }));
      setCompleted(true);
    } catch (failure) {
      setError(errorText(failure, "Could not load the audit log"));
    } finally {
      setLoading(false);
    }
  };

  // Undoes the whole bulk change the entry belongs to, then reads the log again.
  const undo = async (changeSetId: string) => {
    setUndoing(changeSetId);
    setUndoError(null);
    try {
      await undoChangeSet(changeSetId);
      await load();
    } catch (failure) {
      setUndoError(errorText(failure, "Failed to undo"));
    } finally {
      setUndoing(null);
    }
  };

  const toggle = (id: string) =>
    setExpanded((set) => {
      const next = new Set(set);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  return (
    <div className="px-6 pt-5 pb-8">
      <div className="mb-4 flex flex-wrap items-center justify-between gap-3">
        <h1 className="text-xl font-semibold text-gray-900 dark:text-gray-100">Audit Log</h1>
        {entries.length > 0 && (
          <button
            type="button"
            className={secondaryButton}
            onClick={() =>
              saveTextFile(csvText(AUDIT_CSV_HEADER, auditCsvRows(entries)), AUDIT_CSV_NAME, "text/csv")
            }
          >
            <Download className="h-4 w-4" aria-hidden="true" /> Export CSV
          </button>
        )}
      </div>

      <form
        className="mb-5 flex flex-wrap items-end gap-3 rounded-lg border border-gray-200 p-4 dark:border-gray-700"
        onSubmit={(event) => {
          event.preventDefault();
          void load();
        }}
      >
        <label className="flex flex-col text-xs font-medium text-gray-700 dark:text-gray-200">
          From
          <DateField label="From" value={dates.from} onChange={(from) => setDates((d) => ({ ...d, from }))} />
        </label>
        <label className="flex flex-col text-xs font-medium text-gray-700 dark:text-gray-200">
          To
          <DateField label="To" value={dates.to} onChange={(to) => setDates((d) => ({ ...d, to }))} />
        </label>
        <label className="flex flex-col text-xs font-medium text-gray-700 dark:text-gray-200">
          Action
          <select className={inputClass} value={action} onChange={(e) => setAction(e.target.value)}>
            <option value="">All actions</option>
            {AUDIT_ACTIONS.map((a) => (
              <option key={a.action} value={a.action}>
                {a.label}
              </option>
            ))}
          </select>
        </label>
        <label className="flex flex-col text-xs font-medium text-gray-700 dark:text-gray-200">
          Table
          <select className={inputClass} value={table} onChange={(e) => setTable(e.target.value)}>
            <option value="">All tables</option>
            <option value="shifts">shifts</option>
          </select>
        </label>
        <div className="flex gap-3 pb-1.5 text-sm">
          <button
            type="button"
            className="font-medium text-blue-700 hover:underline dark:text-blue-300"
            onClick={() => setDates(weekOf(deviceDate()))}
          >
            This week
          </button>
          <button
            type="button"
            className="font-medium text-blue-700 hover:underline dark:text-blue-300"
            onClick={() => setDates(monthOf(deviceDate()))}
          >
            This month
          </button>
        </div>
        <button type="submit" className={primaryButton} disabled={loading}>
          {loading ? "Loading…" : "Load"}
        </button>
      </form>

      {error && (
        <p
          role="alert"
          className="mb-4 rounded-md border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-800 dark:border-red-900 dark:bg-red-950/40 dark:text-red-200"
        >
          Error: {error}
        </p>
      )}

      {undoError && (
        <p
          role="alert"
          className="mb-4 rounded-md border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-800 dark:border-red-900 dark:bg-red-950/40 dark:text-red-200"
        >
          {undoError}
        </p>
      )}

      {entries.length > 0 ? (
        <section aria-label="Results" className="rounded-lg border border-gray-200 dark:border-gray-700">
          <div className="flex items-baseline gap-2 border-b border-gray-200 px-4 py-3 dark:border-gray-700">
            <h2 className="font-semibold text-gray-900 dark:text-gray-100">Results</h2>
            <span className="text-sm text-gray-600 dark:text-gray-300">{entryCountText(entries.length)}</span>
          </div>
          <div className="overflow-x-auto">
            <table className={tableClass}>
              <thead>
                <tr>
                  <th className={`${headCellClass} w-8`}>
                    <span className="sr-only">Details</span>
                  </th>
                  <th className={headCellClass}>Timestamp</th>
                  <th className={headCellClass}>Actor</th>
                  <th className={headCellClass}>Action</th>
                  <th className={headCellClass}>Table</th>
                  <th className={headCellClass}>Record ID</th>
                  <th className={headCellClass}>
                    <span className="sr-only">Undo</span>
                  </th>
                </tr>
              </thead>
              <tbody>
                {entries.map((entry) => {
                  const canOpen = isExpandable(entry);
                  const open = canOpen && expanded.has(entry.id);
                  const offer = offers.get(entry.id);
                  return (
                    <Fragment key={entry.id}>
                      <tr
                        className={canOpen ? "cursor-pointer hover:bg-gray-50 dark:hover:bg-gray-800/60" : ""}
                        onClick={canOpen ? () => toggle(entry.id) : undefined}
                      >
                        <td className={cellClass}>
                          {canOpen && (
                            <button
                              type="button"
                              aria-expanded={open}
                              aria-label={open ? "Hide details" : "Show details"}
                              className="text-gray-600 dark:text-gray-300"
                              onClick={(event) => {
                                event.stopPropagation();
                                toggle(entry.id);
                              }}
                            >
                              {open ? (
                                <ChevronDown className="h-4 w-4" aria-hidden="true" />
                              ) : (
                                <ChevronRight className="h-4 w-4" aria-hidden="true" />
                              )}
                            </button>
                          )}
                        </td>
                        <td className={`${cellClass} whitespace-nowrap text-gray-900 dark:text-gray-100`}>
                          {shownTimestamp(entry)}
                        </td>
                        <td className={cellClass}>
                          {entry.actor_name ?? (
                            <span className="text-gray-600 italic dark:text-gray-300">{SYSTEM_ACTOR}</span>
                          )}
                        </td>
                        <td className={cellClass}>
                          <Badge action={entry.action} />
                        </td>
                        <td className={`${cellClass} font-mono text-xs`}>{entry.table_name}</td>
                        <td
                          className={`${cellClass} max-w-[14rem] truncate font-mono text-xs`}
                          title={entry.record_id}
                        >
                          {entry.record_id}
                        </td>
                        <td className={cellClass}>
                          {offer?.firstEntryId === entry.id ? (
                            <button
                              type="button"
                              disabled={undoing !== null}
                              title={undoTitle(offer)}
                              className="rounded-md border border-gray-300 px-2 py-0.5 text-xs font-medium text-gray-700 hover:bg-gray-50 disabled:opacity-60 dark:border-gray-600 dark:text-gray-200 dark:hover:bg-gray-800"
                              onClick={(event) => {
                                event.stopPropagation();
                                void undo(offer.changeSetId);
                              }}
                            >
                              {undoing === offer.changeSetId ? "Undoing…" : "Undo"}
                            </button>
                          ) : (
                            offer && (
                              <span className="text-xs whitespace-nowrap text-gray-600 dark:text-gray-300">
                                Same change as above
                              </span>
                            )
                          )}
                        </td>
                      </tr>
                      {open && (
                        <tr>
                          <td colSpan={7} className="border-b border-gray-100 px-4 py-3 dark:border-gray-800">
                            <div className="flex flex-col gap-3 md:flex-row">
                              {entry.old_data !== null && <DataBlock title="Before" data={entry.old_data} />}
                              {entry.new_data !== null && <DataBlock title="After" data={entry.new_data} />}
                            </div>
                          </td>
                        </tr>
                      )}
                    </Fragment>
                  );
                })}
              </tbody>
            </table>
          </div>
        </section>
      ) : (
        !loading &&
        !error && (
          <p className="py-10 text-center text-gray-600 dark:text-gray-300">
            {completed
              ? "No audit log entries found for the selected filters."
              : "Set filters and click Load to view audit history."}
          </p>
        )
      )}
    </div>
  );
}
