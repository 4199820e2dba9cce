// Who's In: every active person's clock state, live. The board asks every few seconds whether
// anything changed (an unchanged board costs a 304), and a late person's lateness ticks each second.
import { ChevronDown, Clock, History, MapPin, Monitor, Smartphone } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { EntityPeek } from "../core/peek/EntityPeek";
import { useRoleAccess } from "../core/stores/roleAccess";
import { sessionStore } from "../core/stores/sessionStore";
import { SearchBox } from "../people/parts";
import { adminClockIn, adminClockOut, listLate, listLocations, listWhosIn } from "./api";
import { ClockHistoryDialog } from "./ClockHistoryDialog";
import { useNow, usePoll } from "./hooks";
import {
  boardEmptyText,
  filterPresence,
  INITIAL_BOARD_FILTER,
  initials,
  lateByStaff,
  minutesLate,
  presenceCounts,
  presenceTime,
  timeAgo,
  titleCase,
  type BoardFilter,
  type StatusFilter,
} from "./model";
import {
  cellClass,
  Counter,
  Counters,
  headCellClass,
  mutedText,
  rowButton,
  ScreenHeader,
  tableClass,
} from "./parts";
import type { LateRow, PresenceRow } from "./types";

/** How often a shown board asks whether anything changed. */
export const BOARD_POLL_MS = 5_000;
/** How often it reloads everything, locations included. */
export const BOARD_REFRESH_MS = 60_000;

interface Location {
  id: string;
  name: string;
}

export default function WhosInPage() {
  const orgId = sessionStore((s) => s.orgId);
  const { canManageStaff, canViewReports } = useRoleAccess();
  const [rows, setRows] = useState<PresenceRow[]>([]);
  const [late, setLate] = useState<LateRow[]>([]);
  const [locations, setLocations] = useState<Location[]>([]);
  const [updatedAt, setUpdatedAt] = useState<Date | null>(null);
  const [loading, setLoading] = useState(false);
  const [filter, setFilter] = useState<BoardFilter>(INITIAL_BOARD_FILTER);
  const [menuOpen, setMenuOpen] = useState(false);
  const [history, setHistory] = useState<PresenceRow | null>(null);
  const inFlight = useRef(0);

  /** `poll`: a timed question "changed?"; otherwise a full load with the locations. */
  const load = useCallback(
    async (poll: boolean) => {
      if (!orgId) return;
      inFlight.current += 1;
      if (!poll) setLoading(true);
      try {
        const [presence, lateRows, places] = await Promise.all([
          listWhosIn(poll),
          canViewReports ? listLate(poll) : Promise.resolve<LateRow[]>([]),
          poll ? Promise.resolve(null) : listLocations(),
        ]);
        setRows(presence);
        setLate(lateRows);
        if (places !== null)
          setLocations(places.filter((l) => l.active).map((l) => ({ id: l.id, name: l.name })));
        setUpdatedAt(new Date());
      } catch (error) {
        console.error("Failed to load the who's-in board", error);
      } finally {
        inFlight.current -= 1;
        if (inFlight.current === 0) setLoading(false);
      }
    },
    [orgId, canViewReports],
  );

  useEffect(() => {
    void load(false);
  }, [load]);
  usePoll(() => void load(true), BOARD_POLL_MS, !!orgId);
  usePoll(() => void load(false), BOARD_REFRESH_MS, !!orgId);

  const lateRows = useMemo(() => lateByStaff(late), [late]);
  // Ticks each second while someone is late, else with the poll.
  const now = useNow(lateRows.size > 0 ? 1_000 : BOARD_POLL_MS);
  const counts = useMemo(() => presenceCounts(rows), [rows]);
  const shown = useMemo(() => filterPresence(rows, filter), [rows, filter]);
  const change = (patch: Partial<BoardFilter>) => setFilter((f) => ({ ...f, ...patch }));

  const punch = async (row: PresenceRow) => {
    if (!orgId) return;
    try {
      if (row.is_clocked_in) await adminClockOut({ orgId, staffId: row.staff_id, shiftId: row.shift_id });
      else await adminClockIn({ orgId, staffId: row.staff_id });
      await load(false);
    } catch (error) {
      console.error("Clocking failed", error);
    }
  };

  return (
    <div className="flex h-full min-h-0 flex-col" onClick={() => setMenuOpen(false)}>
      <ScreenHeader
        title="Who's In"
        subtitle={`Updated ${updatedAt ? timeAgo(updatedAt, now) : "never"}`}
        loading={loading}
        onRefresh={() => void load(false)}
      />
      <Counters>
        <Counter label="On site" value={counts.onSite} tone="green" />
        <Counter label="Not in" value={counts.notIn} tone="grey" />
        <Counter label="Total staff" value={counts.total} tone="blue" />
      </Counters>
      <div className="flex flex-wrap items-center gap-2 px-6 pb-3">
        <SearchBox
          value={filter.search}
          onChange={(search) => change({ search })}
          placeholder="Search staff…"
        />
        <StatusSwitch value={filter.status} onChange={(status) => change({ status })} />
        {locations.length > 0 && (
          <LocationMenu
            locations={locations}
            chosen={filter.locationName}
            open={menuOpen}
            onToggle={() => setMenuOpen((o) => !o)}
            onChoose={(locationName) => {
              change({ locationName });
              setMenuOpen(false);
            }}
          />
        )}
      </div>
      <div className="min-h-0 flex-1 overflow-auto px-6 pb-6">
        {shown.length === 0 && !loading ? (
          <p className="px-3 py-10 text-center text-gray-600 dark:text-gray-300">{boardEmptyText(filter)}</p>
        ) : (
          <table className={tableClass}>
            <thead className="sticky top-0 z-10 bg-white dark:bg-gray-900">
              <tr>
                <th className={headCellClass}>Staff member</th>
                <th className={headCellClass}>Status</th>
                <th className={headCellClass}>Time</th>
                <th className={headCellClass}>Location / Client</th>
                <th className={headCellClass}>Source</th>
                <th className={headCellClass}>
                  <span className="sr-only">Actions</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {shown.map((row) => (
                <PresenceLine
                  key={row.staff_id}
                  row={row}
                  late={lateRows.get(row.staff_id)}
                  now={now}
                  canManage={canManageStaff}
                  onPunch={() => void punch(row)}
                  onHistory={() => setHistory(row)}
                />
              ))}
            </tbody>
          </table>
        )}
      </div>
      {history && (
        <ClockHistoryDialog
          staffId={history.staff_id}
          staffName={history.full_name}
          onClose={() => setHistory(null)}
          onChanged={() => void load(false)}
        />
      )}
    </div>
  );
}

const STATUS_OPTIONS: readonly { value: StatusFilter; label: string }[] = [
  { value: "all", label: "All" },
  { value: "in", label: "On site" },
  { value: "out", label: "Not in" },
];

function StatusSwitch({ value, onChange }: { value: StatusFilter; onChange: (v: StatusFilter) => void }) {
  return (
    <div
      className="inline-flex rounded-md border border-gray-300 bg-white p-0.5 dark:border-gray-600 dark:bg-gray-800"
      role="group"
      aria-label="Status"
    >
      {STATUS_OPTIONS.map((option) => (
        <button
          key={option.value}
          type="button"
          aria-pressed={value === option.value}
          onClick={() => onChange(option.value)}
          className={`rounded px-3 py-1 text-xs font-medium ${
            value === option.value
              ? "bg-blue-600 text-white"
              : "text-gray-700 hover:bg-gray-100 dark:text-gray-200 dark:hover:bg-gray-700"
          }`}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}

function LocationMenu({
  locations,
  chosen,
  open,
  onToggle,
  onChoose,
}: {
  locations: Location[];
  chosen: string | null;
  open: boolean;
  onToggle: () => void;
  onChoose: (name: string | null) => void;
}) {
  const item = (name: string | null, key: string) => (
    <li key={key} role="none">
      <button
        type="button"
        role="menuitem"
        onClick={() => onChoose(name)}
        className={`block w-full px-3 py-1.5 text-left text-sm hover:bg-gray-100 dark:hover:bg-gray-700 ${
          chosen === name
            ? "font-semibold text-blue-700 dark:text-blue-300"
            : "text-gray-800 dark:text-gray-100"
        }`}
      >
        {name ?? "All locations"}
      </button>
    </li>
  );
  return (
    <div className="relative" onClick={(e) => e.stopPropagation()}>
      <button
        type="button"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={onToggle}
        className="inline-flex items-center gap-1.5 rounded-md border border-gray-300 bg-white px-3 py-1.5 text-sm text-gray-800 hover:bg-gray-50 dark:border-gray-600 dark:bg-gray-800 dark:text-gray-100 dark:hover:bg-gray-700"
      >
        <MapPin className="h-4 w-4 text-gray-500 dark:text-gray-400" aria-hidden="true" />
        {chosen ?? "All locations"}
        <ChevronDown className="h-4 w-4" aria-hidden="true" />
      </button>
      {open && (
        <ul
          role="menu"
          className="absolute left-0 z-20 mt-1 max-h-72 w-56 overflow-auto rounded-md border border-gray-200 bg-white py-1 shadow-lg dark:border-gray-700 dark:bg-gray-800"
        >
          {item(null, "")}
          {locations.map((l) => item(l.name, l.id))}
        </ul>
      )}
    </div>
  );
}

function PresenceLine({
  row,
  late,
  now,
  canManage,
  onPunch,
  onHistory,
}: {
  row: PresenceRow;
  late: LateRow | undefined;
  now: Date;
  canManage: boolean;
  onPunch: () => void;
  onHistory: () => void;
}) {
  const badge = row.is_clocked_in
    ? "bg-green-700 text-white"
    : "bg-gray-200 text-gray-700 dark:bg-gray-700 dark:text-gray-200";
  const dot = row.on_break ? "bg-amber-500" : row.is_clocked_in ? "bg-green-500" : "bg-gray-400";
  const isLate = late !== undefined && !row.is_clocked_in;
  return (
    <tr className="group hover:bg-gray-50 dark:hover:bg-gray-800/60">
      <td className={cellClass}>
        <div className="flex items-center gap-3">
          <span
            aria-hidden="true"
            className={`relative flex h-9 w-9 shrink-0 items-center justify-center rounded-full text-sm font-semibold ${badge}`}
          >
            {initials(row.full_name)}
            <span
              className={`absolute -right-0.5 -bottom-0.5 h-3 w-3 rounded-full border-2 border-white dark:border-gray-900 ${dot}`}
            />
          </span>
          <div className="min-w-0">
            <EntityPeek
              kind="staff"
              id={row.staff_id}
              name={row.full_name}
              className="font-medium text-gray-900 dark:text-gray-100"
            />
            {row.employment_type && <div className={mutedText}>{titleCase(row.employment_type)}</div>}
          </div>
        </div>
      </td>
      <td className={cellClass}>
        <StatusText row={row} />
        {isLate && (
          <div className="mt-0.5 text-xs font-semibold text-amber-700 dark:text-amber-300" role="status">
            Late · {minutesLate(late, now)} min
          </div>
        )}
      </td>
      <td className={`${cellClass} tabular-nums text-gray-800 dark:text-gray-100`}>
        {presenceTime(row, now)}
      </td>
      <td className={`${cellClass} max-w-64`}>
        {row.location_name || row.client_name ? (
          <>
            {row.location_name && (
              <div className="flex items-center gap-1 truncate text-gray-800 dark:text-gray-100">
                <MapPin
                  className="h-3.5 w-3.5 shrink-0 text-gray-500 dark:text-gray-400"
                  aria-hidden="true"
                />
                <span className="truncate">{row.location_name}</span>
              </div>
            )}
            {row.client_name && (
              <div className="truncate text-xs text-gray-600 dark:text-gray-300">
                {row.client_id ? (
                  <EntityPeek kind="client" id={row.client_id} name={row.client_name} />
                ) : (
                  row.client_name
                )}
              </div>
            )}
          </>
        ) : (
          "—"
        )}
      </td>
      <td className={`${cellClass} text-gray-800 dark:text-gray-100`}>
        {row.is_clocked_in ? (
          <span className="inline-flex items-center gap-1">
            {row.device_id ? (
              <Smartphone className="h-4 w-4 text-gray-500 dark:text-gray-400" aria-hidden="true" />
            ) : (
              <Monitor className="h-4 w-4 text-gray-500 dark:text-gray-400" aria-hidden="true" />
            )}
            {row.device_id ? "Mobile" : "Manual"}
          </span>
        ) : (
          "—"
        )}
      </td>
      <td className={`${cellClass} text-right whitespace-nowrap`}>
        <span className="inline-flex gap-1.5 opacity-0 group-focus-within:opacity-100 group-hover:opacity-100">
          <button
            type="button"
            className={rowButton}
            onClick={onHistory}
            aria-label={`Clock history of ${row.full_name}`}
          >
            <History className="h-3.5 w-3.5" aria-hidden="true" />
            Clock history
          </button>
          {canManage && (
            <button
              type="button"
              className={rowButton}
              onClick={onPunch}
              aria-label={`${row.is_clocked_in ? "Clock out" : "Clock in"} ${row.full_name}`}
            >
              <Clock className="h-3.5 w-3.5" aria-hidden="true" />
              {row.is_clocked_in ? "Clock out" : "Clock in"}
            </button>
          )}
        </span>
      </td>
    </tr>
  );
}

function StatusText({ row }: { row: PresenceRow }) {
  if (row.on_break)
    return (
      <span className="inline-flex items-center gap-1.5 font-medium text-amber-700 dark:text-amber-300">
        <span className="h-2 w-2 animate-pulse rounded-full bg-amber-500" aria-hidden="true" />
        On break
      </span>
    );
  if (row.is_clocked_in)
    return (
      <span className="inline-flex items-center gap-1.5 font-medium text-green-700 dark:text-green-300">
        <span className="h-2 w-2 animate-pulse rounded-full bg-green-500" aria-hidden="true" />
        On site
      </span>
    );
  return <span className="text-gray-600 dark:text-gray-300">Not in</span>;
}
