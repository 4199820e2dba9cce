// The List view: a paged table of the shifts of a date range with filters,
// selection (including every matching row) and bulk actions.
import { addDays, format } from "date-fns";
import { ChevronLeft, ChevronRight, Download, Repeat, Search, Trash2, X } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { ConfirmDialog } from "../../core/dialogs/ConfirmDialog";
import { featureFlags } from "../../core/reference";
import { useRoleAccess } from "../../core/stores/roleAccess";
import { newChangeSetId, UNDO_HINT } from "../../core/undo/changeSets";
import { UndoMessage, type UndoableChange } from "../../core/undo/UndoMessage";
import { formatSignedDuration, shiftVariance, zoneForLocation, zoneSuffix } from "../../core/time";
import { approveShifts, exportShifts, getShift, listShiftDetails, publishShift, removeShift } from "../api";
import { statusTone } from "../grid/statusStyles";
import { formatWall } from "../grid/wallTime";
import { instantToWall } from "../grid/zoned";
import {
  SHIFT_STATUS_LABELS,
  SHIFT_STATUSES,
  type ApprovalType,
  type Shift,
  type ShiftDetail,
  type ShiftStatus,
} from "../types";
import {
  draftIds,
  EMPTY_SELECTION,
  effectiveIds,
  effectiveSelection,
  exportFileName,
  exportIds,
  filterRows,
  filtersActive,
  headerCheck,
  nameOptions,
  offersAllMatching,
  pageCount,
  pageRows,
  PAGE_SIZE,
  plural,
  startingFilters,
  toggleApproval,
  toggleHeader,
  toggleRow,
  toggleStatus,
  type ListFilters,
  type Selection,
} from "./listModel";
import { saveTextFile } from "../../core/download";

export interface ScheduleListProps {
  /** The screen's refresh counter: the list reloads when it changes. */
  refresh: number;
  onOpenShift: (shift: Shift) => void;
}

const grouped = (n: number) => n.toLocaleString();

export function ScheduleList({ refresh, onOpenShift }: ScheduleListProps) {
  const { canEdit } = useRoleAccess();
  const clientsEnabled = featureFlags((s) => s.clientsEnabled);
  const [from, setFrom] = useState(() => format(new Date(), "yyyy-MM-dd"));
  const [to, setTo] = useState(() => format(addDays(new Date(), 90), "yyyy-MM-dd"));
  const [rows, setRows] = useState<ShiftDetail[]>([]);
  const [loading, setLoading] = useState(false);
  const [filters, setFilters] = useState<ListFilters>(startingFilters);
  const [page, setPage] = useState(1);
  const [selection, setSelection] = useState<Selection>(EMPTY_SELECTION);
  const [busy, setBusy] = useState(false);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [undoable, setUndoable] = useState<UndoableChange | null>(null);
  const clearUndoable = useCallback(() => setUndoable(null), []);
  const rangeKey = `${from}|${to}`;
  const currentRange = useRef(rangeKey);

  const load = useCallback(async () => {
    const key = `${from}|${to}`;
    if (!from || !to) return;
    setLoading(true);
    try {
      const answer = await listShiftDetails(
        new Date(`${from}T00:00:00`).toISOString(),
        new Date(`${to}T23:59:59`).toISOString(),
      );
      if (currentRange.current === key) setRows(answer);
    } catch (e) {
      console.error("Failed to load shifts", e);
    } finally {
      if (currentRange.current === key) setLoading(false);
    }
  }, [from, to]);

  useEffect(() => {
    currentRange.current = rangeKey;
    void load();
  }, [load, rangeKey, refresh]);

  // Any change of what is shown starts again on page 1 with nothing selected.
  const changeFilters = (patch: Partial<ListFilters>) => {
    setFilters((f) => ({ ...f, ...patch }));
    setPage(1);
    setSelection(EMPTY_SELECTION);
  };
  const changeRange = (which: "from" | "to", value: string) => {
    if (which === "from") setFrom(value);
    else setTo(value);
    setPage(1);
    setSelection(EMPTY_SELECTION);
  };

  const filtered = useMemo(() => filterRows(rows, filters), [rows, filters]);
  const pages = pageCount(filtered.length);
  const current = Math.min(page, pages);
  const shown = pageRows(filtered, current);
  const selectedRows = effectiveSelection(selection, filtered);
  const selectedCount = selectedRows.length;
  const drafts = draftIds(selectedRows);
  const check = headerCheck(selection, shown);
  const options = useMemo(
    () => ({
      location: nameOptions(rows, "location_name"),
      client: nameOptions(rows, "client_name"),
      serviceType: nameOptions(rows, "service_type_name"),
    }),
    [rows],
  );

  const headerBox = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (headerBox.current) headerBox.current.indeterminate = check === "some";
  }, [check]);

  // The calls of one bulk action share one change set, so one "Undo" puts them all back.
  const bulk = async (
    work: (ids: string[], changeSet: string) => Promise<unknown>,
    done: (n: number) => string,
  ) => {
    setBusy(true);
    const ids = effectiveIds(selection, filtered);
    const changeSet = newChangeSetId();
    try {
      await work(ids, changeSet);
      setSelection(EMPTY_SELECTION);
      setBusy(false);
      setUndoable({ text: done(ids.length), changeSetId: changeSet, shownAt: Date.now() });
      await load();
    } catch (e) {
      // The selection stays so the user can try again.
      console.error("Bulk action failed", e);
      setBusy(false);
    }
  };

  const approve = (types: ApprovalType[]) =>
    bulk(
      (ids, changeSet) => Promise.all(types.map((t) => approveShifts(ids, t, true, changeSet))),
      (n) => `Approved ${types.join(" and ")} for ${n} ${plural(n, "shift")}.`,
    );

  const doExport = async () => {
    const ids = exportIds(selection, filtered);
    if (ids.length === 0) return;
    try {
      const csv = await exportShifts(ids);
      saveTextFile(csv, exportFileName(new Date()), "text/csv");
    } catch (e) {
      console.error("Export failed", e);
    }
  };

  const open = async (id: string) => {
    try {
      onOpenShift(await getShift(id));
    } catch (e) {
      console.error("Failed to open shift", e);
    }
  };

  const chip = (on: boolean) =>
    "rounded-full border px-2.5 py-1 text-xs font-medium transition-colors " +
    (on
      ? "border-blue-600 bg-blue-600 text-white"
      : "border-gray-300 bg-white text-gray-700 hover:bg-gray-50 dark:border-gray-600 dark:bg-gray-800 dark:text-gray-300 dark:hover:bg-gray-700");
  const select =
    "rounded-md border border-gray-300 bg-white px-2 py-1 text-xs dark:border-gray-600 dark:bg-gray-800";
  const barButton =
    "inline-flex items-center gap-1 rounded-md border border-gray-300 bg-white px-2.5 py-1 text-xs font-medium text-gray-700 hover:bg-gray-50 disabled:opacity-50 dark:border-gray-600 dark:bg-gray-800 dark:text-gray-200 dark:hover:bg-gray-700";

  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <div className="space-y-2 border-b border-gray-200 px-4 py-3 dark:border-gray-700">
        <div className="flex flex-wrap items-center gap-2">
          <label className="relative">
            <span className="sr-only">Search shifts</span>
            <Search className="pointer-events-none absolute top-1/2 left-2 h-4 w-4 -translate-y-1/2 text-gray-400" />
            <input
              value={filters.search}
              onChange={(e) => changeFilters({ search: e.target.value })}
              placeholder="Search shifts…"
              className="w-60 rounded-md border border-gray-300 bg-white py-1.5 pr-7 pl-8 text-sm outline-none focus:border-blue-500 focus:ring-2 focus:ring-blue-500/20 dark:border-gray-600 dark:bg-gray-800"
            />
            {filters.search && (
              <button
                type="button"
                aria-label="Clear search"
                onClick={() => changeFilters({ search: "" })}
                className="absolute top-1/2 right-1.5 -translate-y-1/2 rounded p-0.5 text-gray-400 hover:text-gray-700"
              >
                <X className="h-3.5 w-3.5" />
              </button>
            )}
          </label>
          <label className="flex items-center gap-1.5 text-sm">
            From
            <input
              type="date"
              value={from}
              onChange={(e) => changeRange("from", e.target.value)}
              className={select + " text-sm"}
            />
          </label>
          <label className="flex items-center gap-1.5 text-sm">
            to
            <input
              type="date"
              value={to}
              onChange={(e) => changeRange("to", e.target.value)}
              className={select + " text-sm"}
            />
          </label>
          <span className="ml-auto text-sm text-gray-500 dark:text-gray-400" aria-live="polite">
            {loading ? "Loading…" : `${grouped(filtered.length)} ${plural(filtered.length, "shift")}`}
          </span>
        </div>
        <div className="flex flex-wrap items-center gap-1.5">
          {SHIFT_STATUSES.map((status) => (
            <button
              key={status}
              type="button"
              aria-pressed={filters.statuses.has(status)}
              onClick={() => changeFilters({ statuses: toggleStatus(filters.statuses, status) })}
              className={chip(filters.statuses.has(status))}
            >
              {SHIFT_STATUS_LABELS[status]}
            </button>
          ))}
          <span className="mx-1 h-5 w-px bg-gray-200 dark:bg-gray-700" />
          {options.location.length > 0 && (
            <select
              aria-label="Location"
              value={filters.location}
              onChange={(e) => changeFilters({ location: e.target.value })}
              className={select}
            >
              <option value="">All locations</option>
              {options.location.map((n) => (
                <option key={n}>{n}</option>
              ))}
            </select>
          )}
          {clientsEnabled && options.client.length > 0 && (
            <select
              aria-label="Client"
              value={filters.client}
              onChange={(e) => changeFilters({ client: e.target.value })}
              className={select}
            >
              <option value="">All clients</option>
              {options.client.map((n) => (
                <option key={n}>{n}</option>
              ))}
            </select>
          )}
          {options.serviceType.length > 0 && (
            <select
              aria-label="Service type"
              value={filters.serviceType}
              onChange={(e) => changeFilters({ serviceType: e.target.value })}
              className={select}
            >
              <option value="">All service types</option>
              {options.serviceType.map((n) => (
                <option key={n}>{n}</option>
              ))}
            </select>
          )}
          <span className="mx-1 h-5 w-px bg-gray-200 dark:bg-gray-700" />
          <button
            type="button"
            aria-pressed={filters.payroll === true}
            className={chip(filters.payroll === true)}
            onClick={() => changeFilters({ payroll: toggleApproval(filters.payroll, true) })}
          >
            Payroll approved
          </button>
          <button
            type="button"
            aria-pressed={filters.payroll === false}
            className={chip(filters.payroll === false)}
            onClick={() => changeFilters({ payroll: toggleApproval(filters.payroll, false) })}
          >
            Payroll pending
          </button>
          <button
            type="button"
            aria-pressed={filters.billing === true}
            className={chip(filters.billing === true)}
            onClick={() => changeFilters({ billing: toggleApproval(filters.billing, true) })}
          >
            Billing approved
          </button>
          <button
            type="button"
            aria-pressed={filters.billing === false}
            className={chip(filters.billing === false)}
            onClick={() => changeFilters({ billing: toggleApproval(filters.billing, false) })}
          >
            Billing pending
          </button>
          {filtersActive(filters) && (
            <button
              type="button"
              onClick={() => changeFilters(startingFilters())}
              className="ml-1 text-xs font-medium text-blue-600 hover:underline dark:text-blue-400"
            >
              Clear
            </button>
          )}
        </div>
      </div>

      {undoable && (
        <UndoMessage
          key={undoable.changeSetId}
          change={undoable}
          onUndone={() => void load()}
          onGone={clearUndoable}
        />
      )}

      {selectedCount > 0 && (
        <div
          role="toolbar"
          aria-label="Selected shifts"
          className="flex flex-wrap items-center gap-2 border-b border-blue-200 bg-blue-50 px-4 py-2 dark:border-blue-900 dark:bg-blue-950/40"
        >
          <span className="rounded-full bg-blue-600 px-2 py-0.5 text-xs font-semibold text-white">
            {selectedCount > 99 ? "99+" : selectedCount}
          </span>
          <span className="text-sm font-medium">
            {selectedCount} {plural(selectedCount, "shift")} selected
          </span>
          <div className="ml-2 flex flex-wrap gap-1.5">
            {canEdit && (
              <>
                <button
                  type="button"
                  disabled={busy}
                  className={barButton}
                  onClick={() => void approve(["payroll"])}
                >
                  Payroll
                </button>
                <button
                  type="button"
                  disabled={busy}
                  className={barButton}
                  onClick={() => void approve(["billing"])}
                >
                  Billing
                </button>
                <button
                  type="button"
                  disabled={busy}
                  className={barButton}
                  onClick={() => void approve(["payroll", "billing"])}
                >
                  Approve both
                </button>
              </>
            )}
            <button type="button" disabled={busy} className={barButton} onClick={() => void doExport()}>
              <Download className="h-3.5 w-3.5" />
              Export
            </button>
            {canEdit && drafts.length > 0 && (
              <button
                type="button"
                disabled={busy}
                className={barButton}
                onClick={() =>
                  void bulk(
                    (_ids, changeSet) =>
                      Promise.all(drafts.map((id) => publishShift(id, "this_only", changeSet))),
                    () => `Published ${drafts.length} ${plural(drafts.length, "draft")}.`,
                  )
                }
              >
                Publish {drafts.length} {plural(drafts.length, "draft")}
              </button>
            )}
            {canEdit && (
              <button
                type="button"
                disabled={busy}
                className={barButton + " text-red-700 dark:text-red-300"}
                onClick={() => setConfirmDelete(true)}
              >
                <Trash2 className="h-3.5 w-3.5" />
                Delete {selectedCount}
              </button>
            )}
          </div>
          <button
            type="button"
            aria-label="Clear selection"
            disabled={busy}
            onClick={() => setSelection(EMPTY_SELECTION)}
            className="ml-auto rounded p-1 text-gray-500 hover:bg-white/70 hover:text-gray-900 dark:hover:bg-gray-800"
          >
            <X className="h-4 w-4" />
          </button>
        </div>
      )}

      {(offersAllMatching(selection, shown, filtered.length) || selection.allMatching) && (
        <div className="flex items-center justify-center gap-2 bg-gray-50 px-4 py-1.5 text-sm dark:bg-gray-800/60">
          {selection.allMatching ? (
            <>
              All {grouped(filtered.length)} shifts are selected.
              <button
                type="button"
                className="font-medium text-blue-600 hover:underline dark:text-blue-400"
                onClick={() => setSelection(EMPTY_SELECTION)}
              >
                Clear selection
              </button>
            </>
          ) : (
            <>
              All {shown.length} shifts on this page are selected.
              <button
                type="button"
                className="font-medium text-blue-600 hover:underline dark:text-blue-400"
                onClick={() => setSelection((s) => ({ ...s, allMatching: true }))}
              >
                Select all {grouped(filtered.length)} shifts matching your filters
              </button>
            </>
          )}
        </div>
      )}

      <div className="min-h-0 flex-1 overflow-auto">
        <table className="w-full min-w-[760px] border-separate border-spacing-0 text-sm">
          <thead className="sticky top-0 z-10 bg-gray-50 text-left text-xs font-medium text-gray-500 dark:bg-gray-800 dark:text-gray-400">
            <tr>
              <th className="w-10 border-b border-gray-200 px-3 py-2 dark:border-gray-700">
                <input
                  ref={headerBox}
                  type="checkbox"
                  aria-label="Select page"
                  checked={check === "all"}
                  onChange={() => setSelection((s) => toggleHeader(s, shown))}
                  className="h-4 w-4 accent-blue-600"
                />
              </th>
              {[
                "Date",
                "Time",
                "Worked",
                "Status",
                ...(clientsEnabled ? ["Client"] : []),
                "Service type",
                "Location",
                "Staff",
                "Payroll",
                "Billing",
              ].map((h) => (
                <th key={h} className="border-b border-gray-200 px-3 py-2 font-medium dark:border-gray-700">
                  {h}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {shown.map((row) => (
              <ListRow
                key={row.shift_id}
                row={row}
                selected={selection.allMatching || selection.ids.has(row.shift_id)}
                clientsEnabled={clientsEnabled}
                onToggle={() => setSelection((s) => toggleRow(s, row.shift_id))}
                onOpen={() => void open(row.shift_id)}
              />
            ))}
          </tbody>
        </table>
      </div>

      <footer className="flex items-center gap-3 border-t border-gray-200 px-4 py-2 text-sm dark:border-gray-700">
        <span className="text-gray-600 dark:text-gray-400">
          {filtered.length === 0
            ? "No results"
            : `Showing ${grouped((current - 1) * PAGE_SIZE + 1)}–${grouped(Math.min(current * PAGE_SIZE, filtered.length))} of ${grouped(filtered.length)}`}
        </span>
        <div className="ml-auto flex items-center gap-1">
          <button
            type="button"
            aria-label="Previous page"
            disabled={current <= 1}
            onClick={() => setPage(current - 1)}
            className="rounded p-1 hover:bg-gray-100 disabled:opacity-40 dark:hover:bg-gray-800"
          >
            <ChevronLeft className="h-4 w-4" />
          </button>
          <span>
            Page {current} of {pages}
          </span>
          <button
            type="button"
            aria-label="Next page"
            disabled={current >= pages}
            onClick={() => setPage(current + 1)}
            className="rounded p-1 hover:bg-gray-100 disabled:opacity-40 dark:hover:bg-gray-800"
          >
            <ChevronRight className="h-4 w-4" />
          </button>
        </div>
      </footer>

      {selectedCount === 0 && filtered.length > 0 && (
        <button
          type="button"
          onClick={() => void doExport()}
          className="fixed right-6 bottom-16 z-30 inline-flex items-center gap-2 rounded-full bg-blue-600 px-4 py-2.5 text-sm font-medium text-white shadow-lg hover:bg-blue-700"
        >
          <Download className="h-4 w-4" />
          Export {grouped(filtered.length)} {plural(filtered.length, "shift")}
        </button>
      )}

      {confirmDelete && (
        <ConfirmDialog
          title={`Delete ${selectedCount} ${plural(selectedCount, "shift")}?`}
          message={`Recurring shifts will only cancel this occurrence. ${UNDO_HINT}`}
          confirmLabel={busy ? "Deleting…" : "Delete"}
          danger
          onConfirm={() => {
            setConfirmDelete(false);
            void bulk(
              (ids, changeSet) =>
                Promise.all(ids.map((id) => removeShift(id, "this_only", null, "cancel", changeSet))),
              (n) => `Cancelled ${n} ${plural(n, "shift")}.`,
            );
          }}
          onCancel={() => setConfirmDelete(false)}
        />
      )}
    </div>
  );
}

const VARIANCE_CLASS: Record<string, string> = {
  on_time: "bg-green-100 text-green-800 dark:bg-green-900/50 dark:text-green-200",
  long: "bg-amber-100 text-amber-800 dark:bg-amber-900/50 dark:text-amber-200",
  short: "bg-orange-100 text-orange-800 dark:bg-orange-900/50 dark:text-orange-200",
  open: "bg-blue-100 text-blue-800 dark:bg-blue-900/50 dark:text-blue-200",
};

function WorkedCell({ row }: { row: ShiftDetail }) {
  const v = shiftVariance(row.start_at, row.end_at, row.actual_start_at, row.actual_end_at);
  if (v.kind === "none") return <span className="text-gray-400">—</span>;
  const text =
    v.kind === "on_time"
      ? "On time"
      : v.kind === "open"
        ? "Clocked in"
        : `${v.kind === "long" ? "Long" : "Short"} ${formatSignedDuration(v.varianceMin ?? 0)}`;
  const tip =
    v.actualMin !== null
      ? `Worked ${(v.actualMin / 60).toFixed(2)}h vs ${(v.scheduledMin / 60).toFixed(2)}h scheduled`
      : "Clocked in, not yet clocked out";
  return (
    <span
      title={tip}
      className={"rounded-full px-2 py-0.5 text-xs font-medium whitespace-nowrap " + VARIANCE_CLASS[v.kind]}
    >
      {text}
    </span>
  );
}

function StaffCell({ row }: { row: ShiftDetail }) {
  const names = row.staff_names ? row.staff_names.split(", ").filter((n) => n !== "") : [];
  if (names.length === 0) {
    return row.open_for_pickup ? (
      <span className="rounded bg-amber-100 px-1.5 py-0.5 text-xs font-semibold text-amber-800 dark:bg-amber-900/50 dark:text-amber-200">
        OPEN
      </span>
    ) : (
      <span className="text-xs text-gray-500 dark:text-gray-400">Unassigned</span>
    );
  }
  return (
    <div className="flex items-center -space-x-1.5">
      {names.slice(0, 4).map((name, i) => (
        <span
          key={i}
          title={name}
          className="flex h-6 w-6 items-center justify-center rounded-full border-2 border-white bg-indigo-500 text-[11px] font-semibold text-white dark:border-gray-900"
        >
          {name.charAt(0).toUpperCase()}
        </span>
      ))}
      {names.length > 4 && (
        <span className="pl-2.5 text-xs text-gray-500 dark:text-gray-400">+{names.length - 4}</span>
      )}
    </div>
  );
}

function ListRow(props: {
  row: ShiftDetail;
  selected: boolean;
  clientsEnabled: boolean;
  onToggle: () => void;
  onOpen: () => void;
}) {
  const { row } = props;
  const zone = zoneForLocation(row.location_id);
  const start = instantToWall(row.start_at, zone);
  const end = instantToWall(row.end_at, zone);
  const known = (SHIFT_STATUSES as readonly string[]).includes(row.status);
  const cell = "border-b border-gray-100 px-3 py-2 dark:border-gray-800";
  return (
    <tr
      onClick={props.onOpen}
      className={
        "cursor-pointer hover:bg-gray-50 dark:hover:bg-gray-800/60 " +
        (props.selected ? "bg-blue-50/60 dark:bg-blue-950/30" : "")
      }
    >
      <td className={cell} onClick={(e) => e.stopPropagation()}>
        <input
          type="checkbox"
          aria-label="Select shift"
          checked={props.selected}
          onChange={props.onToggle}
          className="h-4 w-4 accent-blue-600"
        />
      </td>
      <td className={cell + " whitespace-nowrap"}>
        {formatWall(start, "EEE, MMM d")}
        {row.series_id && (
          <span title="Recurring" className="ml-1 inline-block align-middle text-violet-600">
            <Repeat className="h-3.5 w-3.5" />
          </span>
        )}
      </td>
      <td className={cell + " whitespace-nowrap"}>
        {formatWall(start, "h:mm a")} – {formatWall(end, "h:mm a")}
        {zoneSuffix(zone, new Date(row.start_at))}
      </td>
      <td className={cell}>
        <WorkedCell row={row} />
      </td>
      <td className={cell}>
        <span
          className={
            "rounded-full border px-2 py-0.5 text-xs font-medium whitespace-nowrap " +
            statusTone(row.status).block
          }
        >
          {known ? SHIFT_STATUS_LABELS[row.status as ShiftStatus] : row.status}
        </span>
      </td>
      {props.clientsEnabled && <td className={cell}>{row.client_name || "—"}</td>}
      <td className={cell}>{row.service_type_name || "—"}</td>
      <td className={cell}>{row.location_name || "—"}</td>
      <td className={cell}>
        <StaffCell row={row} />
      </td>
      <td className={cell}>
        {row.payroll_approved ? <span className="text-green-700 dark:text-green-400">Approved</span> : "—"}
      </td>
      <td className={cell}>
        {row.billing_approved ? <span className="text-green-700 dark:text-green-400">Approved</span> : "—"}
      </td>
    </tr>
  );
}
