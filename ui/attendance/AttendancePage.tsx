// Attendance: the queue of missed shifts with an outcome for each, and who is running late now.
import { AlertTriangle, CheckCircle2, MessageSquare, Trash2 } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { EntityPeek } from "../core/peek/EntityPeek";
import { useRoleAccess } from "../core/stores/roleAccess";
import { sessionStore } from "../core/stores/sessionStore";
import { SearchBox } from "../people/parts";
import { getNoShowSummary, listLate, listNoShows, removeNoShow } from "./api";
import { useNow, usePoll } from "./hooks";
import {
  filterFlags,
  flagEmptyText,
  flagPlaceLine,
  flagShiftText,
  minutesLate,
  reasonLabel,
  RESOLUTION_FILTERS,
  timeAgo,
} from "./model";
import { OutcomeDialog } from "./OutcomeDialog";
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
import type { LateRow, NoShowFlag, NoShowSummary, ResolutionFilter } from "./types";

export const ATTENDANCE_REFRESH_MS = 60_000;

const OUTCOME_BADGES: Record<string, string> = {
  pending: "bg-amber-100 text-amber-900 dark:bg-amber-900/50 dark:text-amber-100",
  unexcused: "bg-red-100 text-red-800 dark:bg-red-900/50 dark:text-red-100",
  excused: "bg-blue-100 text-blue-800 dark:bg-blue-900/50 dark:text-blue-100",
  worked: "bg-green-100 text-green-800 dark:bg-green-900/50 dark:text-green-100",
};

export default function AttendancePage() {
  const orgId = sessionStore((s) => s.orgId);
  const { canEdit } = useRoleAccess();
  const [resolution, setResolution] = useState<ResolutionFilter>("pending");
  const [flags, setFlags] = useState<NoShowFlag[]>([]);
  const [summary, setSummary] = useState<NoShowSummary | null>(null);
  const [late, setLate] = useState<LateRow[]>([]);
  const [updatedAt, setUpdatedAt] = useState<Date | null>(null);
  const [loading, setLoading] = useState(false);
  const [search, setSearch] = useState("");
  const [reviewing, setReviewing] = useState<NoShowFlag | null>(null);
  const inFlight = useRef(0);

  const load = useCallback(
    async (timed: boolean) => {
      if (!orgId) return;
      inFlight.current += 1;
      setLoading(true);
      try {
        const [list, counts, lateRows] = await Promise.all([
          listNoShows(resolution),
          getNoShowSummary(),
          listLate(timed),
        ]);
        setFlags(list);
        setSummary(counts);
        setLate(lateRows);
        setUpdatedAt(new Date());
      } catch (error) {
        console.error("Failed to load attendance", error);
      } finally {
        inFlight.current -= 1;
        if (inFlight.current === 0) setLoading(false);
      }
    },
    [orgId, resolution],
  );

  useEffect(() => {
    void load(false);
  }, [load]);
  usePoll(() => void load(true), ATTENDANCE_REFRESH_MS, !!orgId);
  const now = useNow(late.length > 0 ? 1_000 : 30_000);

  const shown = useMemo(() => filterFlags(flags, search), [flags, search]);

  const remove = async (flag: NoShowFlag) => {
    if (
      !window.confirm(
        `Remove the missed-shift flag for ${flag.staff_name}? The shift goes back to scheduled.`,
      )
    )
      return;
    try {
      await removeNoShow(flag.id);
      await load(false);
    } catch (error) {
      console.error("Failed to remove the flag", error);
    }
  };

  return (
    <div className="flex h-full min-h-0 flex-col">
      <ScreenHeader
        title="Attendance"
        subtitle={`Missed shifts · updated ${updatedAt ? timeAgo(updatedAt, now) : "never"}`}
        loading={loading}
        onRefresh={() => void load(false)}
      />
      <Counters>
        <Counter label="Needs review" value={summary?.pending ?? 0} tone="amber" />
        <Counter label="Unexcused (90d)" value={summary?.unexcused ?? 0} tone="red" />
        <Counter label="Excused (90d)" value={summary?.excused ?? 0} tone="blue" />
        <Counter label="Actually worked (90d)" value={summary?.worked ?? 0} tone="green" />
      </Counters>
      {late.length > 0 && (
        <section
          aria-label="Running late now"
          className="mx-6 mb-4 rounded-lg border border-amber-300 bg-amber-50 px-4 py-3 dark:border-amber-700 dark:bg-amber-950/40"
        >
          <p className="flex flex-wrap items-center gap-1.5 text-sm text-amber-900 dark:text-amber-100">
            <AlertTriangle className="h-4 w-4" aria-hidden="true" />
            <strong>Running late now ({late.length})</strong>
            <span>— not clocked in yet. Nothing is recorded unless the shift ends this way.</span>
          </p>
          <ul className="mt-2 flex flex-wrap gap-2">
            {late.map((row) => (
              <li
                key={`${row.shift_id}:${row.staff_id}`}
                className="inline-flex items-center gap-2 rounded-full border border-amber-300 bg-white px-3 py-1 text-sm dark:border-amber-700 dark:bg-gray-900"
              >
                <EntityPeek
                  kind="staff"
                  id={row.staff_id}
                  name={row.staff_name}
                  className="font-medium text-gray-900 dark:text-gray-100"
                />
                <span className="font-semibold text-amber-800 tabular-nums dark:text-amber-300">
                  {minutesLate(row, now)} min late
                </span>
                {(row.client_name || row.location_name) && (
                  <span className="text-gray-600 dark:text-gray-300">
                    {row.client_name || row.location_name}
                  </span>
                )}
              </li>
            ))}
          </ul>
        </section>
      )}
      <div className="flex flex-wrap items-center gap-2 px-6 pb-3">
        <SearchBox value={search} onChange={setSearch} placeholder="Search staff, site or client…" />
        <div
          role="group"
          aria-label="Outcome"
          className="inline-flex rounded-md border border-gray-300 bg-white p-0.5 dark:border-gray-600 dark:bg-gray-800"
        >
          {RESOLUTION_FILTERS.map((option) => (
            <button
              key={option.value}
              type="button"
              aria-pressed={resolution === option.value}
              onClick={() => setResolution(option.value)}
              className={`rounded px-3 py-1 text-xs font-medium ${
                resolution === option.value
                  ? "bg-blue-600 text-white"
                  : "text-gray-700 hover:bg-gray-100 dark:text-gray-200 dark:hover:bg-gray-700"
              }`}
            >
              {option.label}
            </button>
          ))}
        </div>
      </div>
      <div className="min-h-0 flex-1 overflow-auto px-6 pb-6">
        {shown.length === 0 && !loading ? (
          <div className="flex flex-col items-center gap-2 py-12 text-gray-600 dark:text-gray-300">
            <CheckCircle2 className="h-8 w-8 text-green-600 dark:text-green-400" aria-hidden="true" />
            <p>{flagEmptyText(resolution)}</p>
          </div>
        ) : (
          <table className={tableClass}>
            <thead className="sticky top-0 z-10 bg-white dark:bg-gray-900">
              <tr>
                <th className={headCellClass}>Staff member</th>
                <th className={headCellClass}>Shift</th>
                <th className={headCellClass}>Their explanation</th>
                <th className={headCellClass}>Outcome</th>
                {canEdit && (
                  <th className={headCellClass}>
                    <span className="sr-only">Actions</span>
                  </th>
                )}
              </tr>
            </thead>
            <tbody>
              {shown.map((flag) => (
                <FlagRow
                  key={flag.id}
                  flag={flag}
                  now={now}
                  canEdit={canEdit}
                  onReview={() => setReviewing(flag)}
                  onRemove={() => void remove(flag)}
                />
              ))}
            </tbody>
          </table>
        )}
      </div>
      {reviewing && (
        <OutcomeDialog
          flag={reviewing}
          onClose={() => setReviewing(null)}
          onSaved={() => {
            setReviewing(null);
            void load(false);
          }}
        />
      )}
    </div>
  );
}

function FlagRow({
  flag,
  now,
  canEdit,
  onReview,
  onRemove,
}: {
  flag: NoShowFlag;
  now: Date;
  canEdit: boolean;
  onReview: () => void;
  onRemove: () => void;
}) {
  const pending = flag.resolution === "pending";
  return (
    <tr className="hover:bg-gray-50 dark:hover:bg-gray-800/60">
      <td className={cellClass}>
        <EntityPeek
          kind="staff"
          id={flag.staff_id}
          name={flag.staff_name}
          className="font-medium text-gray-900 dark:text-gray-100"
        />
        <div className={mutedText}>
          Flagged {timeAgo(flag.flagged_at, now)}
          {flag.source === "manual" && " · by a manager"}
        </div>
      </td>
      <td className={cellClass}>
        <div className="text-gray-900 dark:text-gray-100">{flagShiftText(flag)}</div>
        <div className={mutedText}>{flagPlaceLine(flag)}</div>
      </td>
      <td className={`${cellClass} max-w-72`}>
        {flag.staff_responded_at ? (
          <>
            <div className="flex items-center gap-1.5 text-gray-900 dark:text-gray-100">
              <MessageSquare
                className="h-4 w-4 shrink-0 text-blue-600 dark:text-blue-400"
                aria-hidden="true"
              />
              {reasonLabel(flag.staff_reason_code)}
            </div>
            {flag.staff_reason && <div className={`${mutedText} line-clamp-2`}>{flag.staff_reason}</div>}
          </>
        ) : (
          <span className="text-gray-600 italic dark:text-gray-300">No response yet</span>
        )}
      </td>
      <td className={cellClass}>
        <span
          className={`rounded-full px-2 py-0.5 text-xs font-medium ${OUTCOME_BADGES[flag.resolution] ?? OUTCOME_BADGES.pending}`}
        >
          {pending ? "Needs review" : flag.resolution}
        </span>
        {!pending && (
          <div className={`${mutedText} mt-1`}>
            {flag.resolved_by_name ?? "—"}
            {flag.resolution_note && ` · ${flag.resolution_note}`}
          </div>
        )}
      </td>
      {canEdit && (
        <td className={`${cellClass} text-right whitespace-nowrap`}>
          <span className="inline-flex gap-1.5">
            <button type="button" className={rowButton} onClick={onReview}>
              {pending ? "Review" : "Change"}
            </button>
            <button
              type="button"
              className={rowButton}
              onClick={onRemove}
              title="Remove flag — this wasn't a no-show"
              aria-label="Remove flag — this wasn't a no-show"
            >
              <Trash2 className="h-3.5 w-3.5" aria-hidden="true" />
            </button>
          </span>
        </td>
      )}
    </tr>
  );
}
