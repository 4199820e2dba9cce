// Requests: shift swaps, open-shift claims and time off awaiting a manager's decision, as three
// tabs sharing one search. The rules live in requestsModel.ts; this screen only wires them up.
import { AlertTriangle, Check, ChevronDown, ChevronRight, Inbox, MapPin, RefreshCw, X } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { errorText } from "../core/dialogs/errorText";
import { claimFlags, type Claim } from "../core/requests/claims";
import { useRoleAccess } from "../core/stores/roleAccess";
import { sessionStore } from "../core/stores/sessionStore";
import { SearchBox } from "../people/parts";
import {
  approveClaim,
  approveSwap,
  approveTimeOff,
  declineClaim,
  declineTimeOff,
  listClaims,
  listSwapRequests,
  listTimeOff,
  rejectSwap,
} from "./api";
import { useNow } from "./hooks";
import { timeAgo } from "./model";
import { cellClass, headCellClass, mutedText, tableClass } from "./parts";
import {
  applyStatusFilter,
  approvalNotice,
  conflictText,
  emptyText,
  findFilter,
  INITIAL_FILTERS,
  kindLabel,
  requestCounts,
  rowCountText,
  searchClaims,
  searchSwaps,
  searchTimeOff,
  shiftCellText,
  statusBadge,
  STATUS_FILTERS,
  swapNeedsReview,
  timeOffDates,
  type BadgeTone,
  type RequestTab,
} from "./requestsModel";
import type { SwapRequest, TimeOffRequest } from "./types";

const TABS: { id: RequestTab; label: string }[] = [
  { id: "swaps", label: "Shift Swaps" },
  { id: "claims", label: "Open Shifts" },
  { id: "timeOff", label: "Time Off" },
];

const BADGE_CLASSES: Record<BadgeTone, string> = {
  yellow: "bg-yellow-100 text-yellow-900 dark:bg-yellow-900/50 dark:text-yellow-100",
  blue: "bg-blue-100 text-blue-800 dark:bg-blue-900/50 dark:text-blue-100",
  grey: "bg-gray-200 text-gray-800 dark:bg-gray-700 dark:text-gray-100",
  lightGrey: "bg-gray-100 text-gray-600 dark:bg-gray-800 dark:text-gray-300",
  green: "bg-green-100 text-green-800 dark:bg-green-900/50 dark:text-green-100",
  red: "bg-red-100 text-red-800 dark:bg-red-900/50 dark:text-red-100",
};

const AVATAR_CLASSES = {
  red: "bg-red-600",
  green: "bg-green-700",
  teal: "bg-teal-700",
  purple: "bg-purple-700",
} as const;

const decideButton =
  "inline-flex items-center gap-1 rounded-md px-2.5 py-1 text-xs font-medium disabled:cursor-not-allowed disabled:opacity-60";
const approveClass = `${decideButton} bg-green-700 text-white hover:bg-green-800`;
const refuseClass = `${decideButton} border border-gray-300 bg-white text-gray-700 hover:bg-gray-50 dark:border-gray-600 dark:bg-gray-800 dark:text-gray-200 dark:hover:bg-gray-700`;

interface Lists {
  swaps: SwapRequest[];
  claims: Claim[];
  timeOff: TimeOffRequest[];
}

export default function SwapRequestsPage() {
  const orgId = sessionStore((s) => s.orgId);
  const access = useRoleAccess();
  const [lists, setLists] = useState<Lists>({ swaps: [], claims: [], timeOff: [] });
  const [loaded, setLoaded] = useState(false);
  const [refreshing, setRefreshing] = useState(false);
  const [tab, setTab] = useState<RequestTab>("swaps");
  const [filters, setFilters] = useState(INITIAL_FILTERS);
  const [search, setSearch] = useState("");
  const [deciding, setDeciding] = useState<ReadonlySet<string>>(new Set());
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const inFlight = useRef(0);
  const now = useNow(60_000);

  const load = useCallback(async () => {
    if (!orgId) return;
    inFlight.current += 1;
    setRefreshing(true);
    try {
      const [swaps, claims, timeOff] = await Promise.all([listSwapRequests(), listClaims(), listTimeOff()]);
      setLists({ swaps, claims, timeOff });
    } catch (e) {
      // A failed load keeps the lists shown.
      console.error("Failed to load requests", e);
    } finally {
      inFlight.current -= 1;
      if (inFlight.current === 0) setRefreshing(false);
      setLoaded(true);
    }
  }, [orgId]);

  useEffect(() => {
    void load();
  }, [load]);

  const counts = useMemo(() => requestCounts(lists.swaps, lists.claims, lists.timeOff), [lists]);
  const filter = findFilter(tab, filters[tab]);

  const tabRows = useMemo(() => {
    switch (tab) {
      case "swaps":
        return { all: lists.swaps, searched: searchSwaps(lists.swaps, search) };
      case "claims":
        return { all: lists.claims, searched: searchClaims(lists.claims, search) };
      case "timeOff":
        return { all: lists.timeOff, searched: searchTimeOff(lists.timeOff, search) };
    }
  }, [tab, lists, search]);
  const shown = applyStatusFilter<{ id: string; status: string }>(tabRows.searched, filter);

  const decide = async (id: string, action: () => Promise<void>) => {
    setError(null);
    setDeciding((set) => new Set(set).add(id));
    try {
      await action();
    } finally {
      setDeciding((set) => {
        const next = new Set(set);
        next.delete(id);
        return next;
      });
    }
  };

  const decideSwap = (swap: SwapRequest, approve: boolean) =>
    decide(swap.id, async () => {
      try {
        await (approve ? approveSwap(swap.id) : rejectSwap(swap.id));
        const status = approve ? "approved" : "rejected";
        setLists((l) => ({ ...l, swaps: l.swaps.map((s) => (s.id === swap.id ? { ...s, status } : s)) }));
      } catch (e) {
        setError(errorText(e, approve ? "Failed to approve" : "Failed to reject"));
      }
    });

  const decideClaim = (claim: Claim, approve: boolean) =>
    decide(claim.id, async () => {
      try {
        await (approve ? approveClaim(claim.id) : declineClaim(claim.id));
      } catch (e) {
        setError(errorText(e, "Failed to update claim"));
      }
      await load();
    });

  const decideTimeOff = (request: TimeOffRequest, approve: boolean) =>
    decide(request.id, async () => {
      setNotice(null);
      try {
        if (approve) {
          const answer = await approveTimeOff(request.id, null);
          setNotice(approvalNotice(answer.conflicting_shifts.length));
        } else {
          await declineTimeOff(request.id, null);
        }
      } catch (e) {
        setError(errorText(e, "Failed to update request"));
      }
      await load();
    });

  const empty = emptyText(tab, filter.id);
  const noun = tab === "claims" ? "claim" : "request";

  return (
    <div className="flex h-full min-h-0 flex-col">
      <header className="flex items-center justify-between gap-3 px-6 pt-5 pb-3">
        <h1 className="flex items-center gap-2 text-xl font-semibold text-gray-900 dark:text-gray-100">
          Requests
          {counts.total > 0 && (
            <span
              className="rounded-full bg-blue-600 px-2 py-0.5 text-xs font-semibold text-white"
              aria-label={`${counts.total} awaiting a decision`}
            >
              {counts.total}
            </span>
          )}
        </h1>
        <button
          type="button"
          onClick={() => void load()}
          disabled={refreshing}
          className="inline-flex items-center gap-1.5 rounded-md border border-gray-300 bg-white px-3 py-1.5 text-sm font-medium text-gray-700 shadow-sm hover:bg-gray-50 disabled:cursor-not-allowed disabled:opacity-60 dark:border-gray-600 dark:bg-gray-800 dark:text-gray-200 dark:hover:bg-gray-700"
        >
          <RefreshCw className={`h-4 w-4 ${refreshing ? "animate-spin" : ""}`} aria-hidden="true" />
          Refresh
        </button>
      </header>

      <div
        role="tablist"
        aria-label="Request kinds"
        className="flex gap-1 border-b border-gray-200 px-6 dark:border-gray-700"
      >
        {TABS.map(({ id, label }) => {
          const count = counts[id];
          const selected = tab === id;
          return (
            <button
              key={id}
              type="button"
              role="tab"
              aria-selected={selected}
              onClick={() => setTab(id)}
              className={`-mb-px inline-flex items-center gap-1.5 border-b-2 px-3 py-2 text-sm font-medium ${
                selected
                  ? "border-blue-600 text-blue-700 dark:border-blue-400 dark:text-blue-300"
                  : "border-transparent text-gray-600 hover:text-gray-900 dark:text-gray-300 dark:hover:text-white"
              }`}
            >
              {label}
              {count > 0 && (
                <span className="rounded-full bg-gray-200 px-1.5 text-xs text-gray-800 dark:bg-gray-700 dark:text-gray-100">
                  {count}
                </span>
              )}
            </button>
          );
        })}
      </div>

      <div className="flex flex-wrap items-center gap-3 px-6 py-3">
        <SearchBox value={search} onChange={setSearch} placeholder="Search by name, location…" />
        <div role="group" aria-label="Status" className="flex flex-wrap gap-1.5">
          {STATUS_FILTERS[tab].map((chip, index) => {
            const chosen = chip.id === filter.id;
            const count = applyStatusFilter<{ status: string }>(tabRows.all, chip).length;
            return (
              <button
                key={chip.id}
                type="button"
                aria-pressed={chosen}
                onClick={() => setFilters((f) => ({ ...f, [tab]: chip.id }))}
                className={`rounded-full border px-3 py-1 text-xs font-medium ${
                  chosen
                    ? index === 0
                      ? "border-blue-600 bg-blue-600 text-white"
                      : "border-gray-900 bg-gray-900 text-white dark:border-gray-100 dark:bg-gray-100 dark:text-gray-900"
                    : "border-gray-300 bg-white text-gray-700 hover:bg-gray-50 dark:border-gray-600 dark:bg-gray-800 dark:text-gray-200"
                }`}
              >
                {chip.label}
                {count > 0 && <span className="ml-1 opacity-80">{count}</span>}
              </button>
            );
          })}
        </div>
        <span className="ml-auto text-sm text-gray-600 dark:text-gray-300">
          {rowCountText(shown.length, noun)}
        </span>
      </div>

      {(error || notice) && (
        <div className="space-y-2 px-6 pb-3">
          {error && (
            <Banner tone="error" onClose={() => setError(null)}>
              {error}
            </Banner>
          )}
          {notice && (
            <Banner tone="notice" onClose={() => setNotice(null)}>
              {notice}
            </Banner>
          )}
        </div>
      )}

      <div
        className="min-h-0 flex-1 overflow-auto px-6 pb-6"
        role="tabpanel"
        aria-label={TABS.find((t) => t.id === tab)?.label}
      >
        {!loaded ? (
          <p className="py-12 text-center text-gray-600 dark:text-gray-300">Loading…</p>
        ) : shown.length === 0 ? (
          <div className="flex flex-col items-center gap-2 py-12 text-center text-gray-600 dark:text-gray-300">
            <Inbox className="h-8 w-8 text-gray-400" aria-hidden="true" />
            <p className="font-medium text-gray-900 dark:text-gray-100">{empty.title}</p>
            <p className="text-sm">{empty.hint}</p>
          </div>
        ) : tab === "swaps" ? (
          <SwapTable
            rows={shown as SwapRequest[]}
            now={now}
            canDecide={access.can("swaps.manage")}
            deciding={deciding}
            onDecide={(swap, approve) => void decideSwap(swap, approve)}
          />
        ) : tab === "claims" ? (
          <ClaimTable
            rows={shown as Claim[]}
            now={now}
            canDecide={access.can("claims.manage")}
            deciding={deciding}
            onDecide={(claim, approve) => void decideClaim(claim, approve)}
          />
        ) : (
          <TimeOffTable
            rows={shown as TimeOffRequest[]}
            now={now}
            canDecide={access.can("time_off.manage")}
            deciding={deciding}
            onDecide={(request, approve) => void decideTimeOff(request, approve)}
          />
        )}
      </div>
    </div>
  );
}

function Banner({
  tone,
  onClose,
  children,
}: {
  tone: "error" | "notice";
  onClose: () => void;
  children: ReactNode;
}) {
  const classes =
    tone === "error"
      ? "border-red-300 bg-red-50 text-red-800 dark:border-red-800 dark:bg-red-950/50 dark:text-red-100"
      : "border-amber-300 bg-amber-50 text-amber-900 dark:border-amber-700 dark:bg-amber-950/50 dark:text-amber-100";
  return (
    <div
      role={tone === "error" ? "alert" : "status"}
      className={`flex items-start gap-2 rounded-lg border px-3 py-2 text-sm ${classes}`}
    >
      <AlertTriangle className="mt-0.5 h-4 w-4 shrink-0" aria-hidden="true" />
      <p className="flex-1">{children}</p>
      <button
        type="button"
        aria-label="Dismiss"
        title="Dismiss"
        onClick={onClose}
        className="rounded p-0.5 opacity-70 hover:opacity-100"
      >
        <X className="h-4 w-4" aria-hidden="true" />
      </button>
    </div>
  );
}

function StatusBadge({ tab, status }: { tab: RequestTab; status: string }) {
  const badge = statusBadge(tab, status);
  return (
    <span
      className={`rounded-full px-2 py-0.5 text-xs font-medium whitespace-nowrap ${BADGE_CLASSES[badge.tone]}`}
    >
      {badge.label}
    </span>
  );
}

function Avatar({ name, tone }: { name: string; tone: keyof typeof AVATAR_CLASSES }) {
  return (
    <span
      aria-hidden="true"
      className={`inline-flex h-7 w-7 shrink-0 items-center justify-center rounded-full text-xs font-semibold text-white ${AVATAR_CLASSES[tone]}`}
    >
      {name.charAt(0).toUpperCase()}
    </span>
  );
}

function Person({
  name,
  tone,
  below,
}: {
  name: string;
  tone: keyof typeof AVATAR_CLASSES;
  below?: ReactNode;
}) {
  return (
    <div className="flex items-start gap-2">
      <Avatar name={name} tone={tone} />
      <div className="min-w-0">
        <div className="font-medium text-gray-900 dark:text-gray-100">{name}</div>
        {below}
      </div>
    </div>
  );
}

const quoted = (text: string | null) =>
  text ? <div className={`${mutedText} max-w-64 truncate italic`}>“{text}”</div> : null;

function ShiftCell(props: {
  startAt: string;
  endAt: string;
  zone: string;
  location: string | null;
  serviceType: string | null;
  color: string | null;
}) {
  const text = shiftCellText(props.startAt, props.endAt, props.zone);
  return (
    <div>
      <div className="font-medium text-gray-900 dark:text-gray-100">{text.day}</div>
      <div className={mutedText}>{text.times}</div>
      {props.location && (
        <div className={`${mutedText} flex items-center gap-1`}>
          <MapPin className="h-3 w-3" aria-hidden="true" />
          {props.location}
        </div>
      )}
      {props.serviceType && (
        <div className={`${mutedText} flex items-center gap-1`}>
          <span
            aria-hidden="true"
            className="h-2 w-2 rounded-full"
            style={{ background: props.color ?? "#B0AEB5" }}
          />
          {props.serviceType}
        </div>
      )}
    </div>
  );
}

function Actions<T>({
  row,
  show,
  busy,
  refuse,
  onDecide,
}: {
  row: T;
  show: boolean;
  busy: boolean;
  refuse: string;
  onDecide: (row: T, approve: boolean) => void;
}) {
  if (!show) return <span className="text-gray-500">—</span>;
  return (
    <span className="inline-flex gap-1.5" onClick={(e) => e.stopPropagation()}>
      <button type="button" className={refuseClass} disabled={busy} onClick={() => onDecide(row, false)}>
        {refuse}
      </button>
      <button type="button" className={approveClass} disabled={busy} onClick={() => onDecide(row, true)}>
        Approve
      </button>
    </span>
  );
}

interface TableProps<T> {
  rows: T[];
  now: Date;
  canDecide: boolean;
  deciding: ReadonlySet<string>;
  onDecide: (row: T, approve: boolean) => void;
}

function Head({ columns }: { columns: string[] }) {
  return (
    <thead className="sticky top-0 z-10 bg-white dark:bg-gray-900">
      <tr>
        {columns.map((c) => (
          <th key={c} className={headCellClass}>
            {c}
          </th>
        ))}
      </tr>
    </thead>
  );
}

function SwapTable({ rows, now, canDecide, deciding, onDecide }: TableProps<SwapRequest>) {
  const [open, setOpen] = useState<ReadonlySet<string>>(new Set());
  const toggle = (id: string) =>
    setOpen((set) => {
      const next = new Set(set);
      if (!next.delete(id)) next.add(id);
      return next;
    });
  return (
    <table className={tableClass}>
      <Head columns={["Requested by", "Covering", "Shift", "Status", "Submitted", "Actions"]} />
      <tbody>
        {rows.map((swap) => {
          const expanded = open.has(swap.id);
          const hasNote = !!swap.note;
          return [
            <tr
              key={swap.id}
              onClick={hasNote ? () => toggle(swap.id) : undefined}
              className={hasNote ? "cursor-pointer hover:bg-gray-50 dark:hover:bg-gray-800/60" : ""}
            >
              <td className={cellClass}>
                <Person name={swap.requester_name} tone="red" />
              </td>
              <td className={cellClass}>
                {swap.target_name ? (
                  <div className="flex items-center gap-2">
                    <Avatar name={swap.target_name} tone="green" />
                    <span className="font-medium text-gray-900 dark:text-gray-100">{swap.target_name}</span>
                    {swap.status === "accepted_by_staff" && (
                      <span title="Staff accepted" role="img" aria-label="Staff accepted">
                        <Check className="h-4 w-4 text-green-700 dark:text-green-400" aria-hidden="true" />
                      </span>
                    )}
                  </div>
                ) : (
                  <span className="text-gray-600 italic dark:text-gray-300">Unassigned</span>
                )}
              </td>
              <td className={cellClass}>
                <ShiftCell
                  startAt={swap.shift_start_at}
                  endAt={swap.shift_end_at}
                  zone={swap.timezone}
                  location={swap.location_name}
                  serviceType={swap.service_type_name}
                  color={swap.service_type_color}
                />
              </td>
              <td className={cellClass}>
                <StatusBadge tab="swaps" status={swap.status} />
              </td>
              <td className={`${cellClass} whitespace-nowrap text-gray-700 dark:text-gray-200`}>
                <span className="inline-flex items-center gap-1">
                  {timeAgo(swap.created_at, now)}
                  {hasNote &&
                    (expanded ? (
                      <ChevronDown className="h-4 w-4" aria-label="Hide note" />
                    ) : (
                      <ChevronRight className="h-4 w-4" aria-label="Show note" />
                    ))}
                </span>
              </td>
              <td className={cellClass}>
                <Actions
                  row={swap}
                  show={canDecide && swapNeedsReview(swap)}
                  busy={deciding.has(swap.id)}
                  refuse="Reject"
                  onDecide={onDecide}
                />
              </td>
            </tr>,
            expanded && hasNote && (
              <tr key={`${swap.id}-note`}>
                <td colSpan={6} className={`${cellClass} bg-gray-50 dark:bg-gray-800/60`}>
                  <span className="text-xs font-semibold text-gray-700 uppercase dark:text-gray-200">
                    Note
                  </span>{" "}
                  <span className="text-gray-800 italic dark:text-gray-100">“{swap.note}”</span>
                </td>
              </tr>
            ),
          ];
        })}
      </tbody>
    </table>
  );
}

const FLAG_CLASSES = {
  amber: "bg-amber-100 text-amber-900 dark:bg-amber-900/50 dark:text-amber-100",
  red: "bg-red-100 text-red-800 dark:bg-red-900/50 dark:text-red-100",
} as const;

function ClaimTable({ rows, now, canDecide, deciding, onDecide }: TableProps<Claim>) {
  return (
    <table className={tableClass}>
      <Head columns={["Staff", "Shift", "Flags", "Status", "Submitted", "Actions"]} />
      <tbody>
        {rows.map((claim) => {
          const flags = claimFlags(claim);
          return (
            <tr key={claim.id}>
              <td className={cellClass}>
                <Person name={claim.staff_name} tone="teal" below={quoted(claim.note)} />
              </td>
              <td className={cellClass}>
                <ShiftCell
                  startAt={claim.start_at}
                  endAt={claim.end_at}
                  zone={claim.timezone}
                  location={claim.location_name}
                  serviceType={claim.service_type_name}
                  color={claim.service_type_color}
                />
              </td>
              <td className={cellClass}>
                {flags.length === 0 ? (
                  <span className="text-gray-500">—</span>
                ) : (
                  <div className="flex flex-wrap gap-1">
                    {flags.map((flag) => (
                      <span
                        key={flag.label}
                        className={`rounded px-1.5 py-0.5 text-xs font-medium ${FLAG_CLASSES[flag.tone]}`}
                      >
                        {flag.label}
                      </span>
                    ))}
                  </div>
                )}
              </td>
              <td className={cellClass}>
                <StatusBadge tab="claims" status={claim.status} />
              </td>
              <td className={`${cellClass} whitespace-nowrap text-gray-700 dark:text-gray-200`}>
                {timeAgo(claim.created_at, now)}
              </td>
              <td className={cellClass}>
                <Actions
                  row={claim}
                  show={canDecide && claim.status === "pending"}
                  busy={deciding.has(claim.id)}
                  refuse="Decline"
                  onDecide={onDecide}
                />
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}

function TimeOffTable({ rows, now, canDecide, deciding, onDecide }: TableProps<TimeOffRequest>) {
  return (
    <table className={tableClass}>
      <Head columns={["Staff", "Dates", "Type", "Conflicts", "Status", "Submitted", "Actions"]} />
      <tbody>
        {rows.map((request) => {
          const conflicts = conflictText(request.conflicting_shift_count);
          return (
            <tr key={request.id}>
              <td className={cellClass}>
                <Person name={request.staff_name} tone="purple" below={quoted(request.reason)} />
              </td>
              <td className={`${cellClass} whitespace-nowrap text-gray-900 dark:text-gray-100`}>
                {timeOffDates(request.start_date, request.end_date)}
              </td>
              <td className={cellClass}>{kindLabel(request.kind)}</td>
              <td className={cellClass}>
                {conflicts ? (
                  <span className="font-medium text-amber-800 dark:text-amber-300">{conflicts}</span>
                ) : (
                  <span className="text-gray-500">—</span>
                )}
              </td>
              <td className={cellClass}>
                <StatusBadge tab="timeOff" status={request.status} />
              </td>
              <td className={`${cellClass} whitespace-nowrap text-gray-700 dark:text-gray-200`}>
                {timeAgo(request.created_at, now)}
              </td>
              <td className={cellClass}>
                <Actions
                  row={request}
                  show={canDecide && request.status === "pending"}
                  busy={deciding.has(request.id)}
                  refuse="Decline"
                  onDecide={onDecide}
                />
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}
