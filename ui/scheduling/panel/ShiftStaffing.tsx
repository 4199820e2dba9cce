// The panel's lower sections for one shift: who is on it, open-shift pickup with its pending
// claims, the timesheet, and "Add staff" with ranked suggestions and each candidate's reasons.
import { AlertTriangle, LogIn, LogOut, Pencil, Trash2, UserX, X } from "lucide-react";
import { useCallback, useEffect, useMemo, useState } from "react";
import { adjustClockEvent, adminClockIn, adminClockOut, deleteClockEvent } from "../../core/clockAdmin";
import { errorText } from "../../core/dialogs/errorText";
import { EntityPeek } from "../../core/peek/EntityPeek";
import { approveClaim, claimFlags, declineClaim, listClaims, type Claim } from "../../core/requests/claims";
import { useRoleAccess } from "../../core/stores/roleAccess";
import { sessionStore } from "../../core/stores/sessionStore";
import { zonedLocalToInstant } from "../../core/time";
import {
  assignStaff,
  getEligibility,
  listRecommendations,
  listShiftAssignments,
  listShiftClockEvents,
  markNoShow,
  setOpenForPickup,
  unassignStaff,
} from "../api";
import { ReasonList } from "../board/DragReasons";
import { ScopePrompt } from "../grid/ScopePrompt";
import { formatWall } from "../grid/wallTime";
import { instantToWall } from "../grid/zoned";
import type {
  EditScope,
  Eligibility,
  Recommendation,
  Shift,
  ShiftAssignment,
  ShiftClockEvent,
} from "../types";
import {
  breakOverruns,
  canMarkNoShow,
  candidateBadges,
  candidateTone,
  clockStates,
  eventKindText,
  pendingClaimsText,
  pickupHint,
  searchCandidates,
  suggestions,
  type Tone,
} from "./panelModel";

const heading = "mb-2 text-xs font-semibold tracking-wide text-gray-600 uppercase dark:text-gray-300";
const smallButton =
  "inline-flex items-center gap-1 rounded border border-gray-300 px-1.5 py-0.5 text-xs text-gray-700 hover:bg-gray-50 disabled:opacity-60 dark:border-gray-600 dark:text-gray-200 dark:hover:bg-gray-800";
const muted = "text-xs text-gray-600 dark:text-gray-300";

const DISC: Record<Tone, string> = {
  red: "bg-red-600 text-white",
  green: "bg-green-700 text-white",
  blue: "bg-blue-600 text-white",
  grey: "bg-gray-500 text-white",
  amber: "bg-amber-600 text-white",
};

const BADGE: Record<Tone, string> = {
  red: "bg-red-100 text-red-800 dark:bg-red-900/50 dark:text-red-100",
  green: "bg-green-100 text-green-800 dark:bg-green-900/50 dark:text-green-100",
  blue: "bg-blue-100 text-blue-800 dark:bg-blue-900/50 dark:text-blue-100",
  grey: "bg-gray-200 text-gray-800 dark:bg-gray-700 dark:text-gray-100",
  amber: "bg-amber-100 text-amber-900 dark:bg-amber-900/50 dark:text-amber-100",
};

type ScopeQuestion = { action: "assign" | "unassign"; staffId: string; name: string; missing?: string[] };

export interface ShiftStaffingProps {
  shift: Shift;
  zone: string;
  onUpdated: () => Promise<void> | void;
}

export function ShiftStaffing({ shift, zone, onUpdated }: ShiftStaffingProps) {
  const access = useRoleAccess();
  const orgId = sessionStore((s) => s.orgId);
  const userId = sessionStore((s) => s.userId);
  const [assigned, setAssigned] = useState<ShiftAssignment[]>([]);
  const [events, setEvents] = useState<ShiftClockEvent[]>([]);
  const [recs, setRecs] = useState<Recommendation[]>([]);
  const [recsLoading, setRecsLoading] = useState(true);
  const [fitness, setFitness] = useState<ReadonlyMap<string, Eligibility>>(new Map());
  const [claims, setClaims] = useState<Claim[]>([]);
  const [open, setOpen] = useState(shift.open_for_pickup);
  const [search, setSearch] = useState("");
  const [deciding, setDeciding] = useState<string | null>(null);
  const [pickupError, setPickupError] = useState<string | null>(null);
  const [mismatch, setMismatch] = useState<string[] | null>(null);
  const [question, setQuestion] = useState<ScopeQuestion | null>(null);
  const [editingEvent, setEditingEvent] = useState<{ id: string; value: string } | null>(null);
  const canViewRequests = access.can("requests.view");
  const series = shift.series_id !== null;

  const loadAssigned = useCallback(
    () =>
      listShiftAssignments(shift.id)
        .then(setAssigned)
        .catch((e: unknown) => console.error("Failed to load assignments", e)),
    [shift.id],
  );
  const loadEvents = useCallback(
    () =>
      listShiftClockEvents(shift.id)
        .then(setEvents)
        .catch((e: unknown) => console.error("Failed to load clock events", e)),
    [shift.id],
  );
  const loadRecs = useCallback(async () => {
    setRecsLoading(true);
    try {
      const [list, judged] = await Promise.all([
        listRecommendations(shift.id),
        getEligibility(shift.id).catch(() => [] as Eligibility[]),
      ]);
      setRecs(list);
      setFitness(new Map(judged.map((e) => [e.staff_id, e])));
    } catch (e) {
      console.error("Failed to load recommendations", e);
    } finally {
      setRecsLoading(false);
    }
  }, [shift.id]);
  const loadClaims = useCallback(async () => {
    if (!canViewRequests) return;
    try {
      const list = await listClaims("pending");
      setClaims(list.filter((c) => c.shift_id === shift.id));
    } catch (e) {
      console.error("Failed to load claims", e);
    }
  }, [shift.id, canViewRequests]);

  useEffect(() => {
    void loadAssigned();
    void loadEvents();
    void loadRecs();
    void loadClaims();
  }, [loadAssigned, loadEvents, loadRecs, loadClaims]);

  const states = useMemo(() => clockStates(events), [events]);
  const recById = useMemo(() => new Map(recs.map((r) => [r.staff_id, r])), [recs]);
  const overruns = useMemo(() => breakOverruns(events, shift.break_minutes), [events, shift.break_minutes]);
  const picks = useMemo(() => suggestions(recs), [recs]);
  const now = new Date();

  const assign = async (staffId: string, scope: EditScope, missing?: string[]) => {
    try {
      const answer = await assignStaff(shift.id, staffId, scope);
      const report = missing ?? answer.missing_skills;
      if (report.length > 0) setMismatch(report);
      await Promise.all([loadAssigned(), loadRecs()]);
      await onUpdated();
    } catch (e) {
      console.error("Failed to assign", e);
    }
  };
  const unassign = async (staffId: string, scope: EditScope) => {
    try {
      await unassignStaff(shift.id, staffId, scope);
      await Promise.all([loadAssigned(), loadRecs()]);
      await onUpdated();
    } catch (e) {
      console.error("Failed to unassign", e);
    }
  };
  const ask = (q: ScopeQuestion) => {
    if (series) setQuestion(q);
    else if (q.action === "assign") void assign(q.staffId, "this_only", q.missing);
    else void unassign(q.staffId, "this_only");
  };

  const clock = async (staffId: string, out: boolean) => {
    if (!orgId) return;
    try {
      await (out ? adminClockOut : adminClockIn)({ orgId, staffId, shiftId: shift.id });
      await loadEvents();
      await onUpdated();
    } catch (e) {
      console.error("Failed to clock", e);
    }
  };
  const noShow = async (staffId: string, name: string) => {
    if (!window.confirm(`Mark ${name} as a no-show for this shift? It moves to Attendance for review.`))
      return;
    try {
      await markNoShow(shift.id, staffId);
      await onUpdated();
    } catch (e) {
      console.error("Failed to mark a no-show", e);
    }
  };

  const togglePickup = async (value: boolean) => {
    setPickupError(null);
    try {
      const answer = await setOpenForPickup(shift.id, value);
      setOpen(answer.open_for_pickup);
      await loadClaims();
      await onUpdated();
    } catch (e) {
      setPickupError(errorText(e, "Failed to update pickup"));
    }
  };
  const decide = async (claim: Claim, approve: boolean) => {
    setDeciding(claim.id);
    setPickupError(null);
    try {
      if (approve) {
        await approveClaim(claim.id);
        setOpen(false);
        await Promise.all([loadAssigned(), loadRecs()]);
      } else {
        await declineClaim(claim.id);
      }
      await loadClaims();
      await onUpdated();
    } catch (e) {
      setPickupError(errorText(e, "Failed to update claim"));
      await loadClaims();
    } finally {
      setDeciding(null);
    }
  };

  const saveEvent = async () => {
    if (!editingEvent || !userId) return;
    const [date, time] = editingEvent.value.split("T");
    if (!date || !time) return;
    try {
      await adjustClockEvent(editingEvent.id, zonedLocalToInstant(date, time, zone));
      setEditingEvent(null);
      await loadEvents();
    } catch (e) {
      console.error("Failed to adjust the punch", e);
    }
  };
  const removeEvent = async (id: string) => {
    try {
      await deleteClockEvent(id);
      await loadEvents();
    } catch (e) {
      console.error("Failed to delete the punch", e);
    }
  };

  const wallTime = (instant: string) => formatWall(instantToWall(instant, zone), "h:mm a");
  const searched = search.trim() !== "" ? searchCandidates(recs, search) : null;
  const showPickup = access.canEdit && shift.status !== "cancelled" && shift.status !== "completed";

  return (
    <>
      <section
        className="border-t border-gray-200 p-4 text-sm dark:border-gray-700"
        aria-label="Assigned staff"
      >
        <h3 className={heading}>Assigned staff ({assigned.length})</h3>
        {assigned.length === 0 ? (
          <p className={muted}>No staff assigned yet</p>
        ) : (
          <ul className="space-y-2">
            {assigned.map((a) => {
              const state = states.get(a.staff_id);
              const rec = recById.get(a.staff_id);
              const name = a.staff_name ?? rec?.full_name ?? a.staff_id;
              const missing = rec?.missing_skills ?? [];
              return (
                <li key={a.id} className="flex items-center gap-2">
                  <span
                    className={`inline-flex h-6 w-6 shrink-0 items-center justify-center rounded-full text-xs font-semibold ${
                      state === "in"
                        ? DISC.green
                        : "bg-gray-200 text-gray-800 dark:bg-gray-700 dark:text-gray-100"
                    }`}
                    data-clock-state={state ?? "none"}
                  >
                    {name.charAt(0).toUpperCase()}
                  </span>
                  <EntityPeek
                    kind="staff"
                    id={a.staff_id}
                    name={name}
                    className="min-w-0 flex-1 truncate font-medium"
                  />
                  {missing.length > 0 && (
                    <span
                      className="inline-flex items-center gap-0.5 text-xs text-amber-800 dark:text-amber-300"
                      title={"Missing: " + missing.join(", ")}
                    >
                      <AlertTriangle className="h-3.5 w-3.5" aria-hidden="true" />
                      {missing.length}
                    </span>
                  )}
                  {access.canEdit && (
                    <button
                      type="button"
                      className={smallButton}
                      onClick={() => void clock(a.staff_id, state === "in")}
                    >
                      {state === "in" ? (
                        <LogOut className="h-3 w-3" aria-hidden="true" />
                      ) : (
                        <LogIn className="h-3 w-3" aria-hidden="true" />
                      )}
                      {state === "in" ? "Clock out" : "Clock in"}
                    </button>
                  )}
                  {access.canEdit && canMarkNoShow(state, shift, now) && (
                    <button
                      type="button"
                      className={smallButton}
                      title="Mark as a no-show"
                      aria-label="Mark as a no-show"
                      onClick={() => void noShow(a.staff_id, name)}
                    >
                      <UserX className="h-3 w-3" aria-hidden="true" />
                    </button>
                  )}
                  <button
                    type="button"
                    className="rounded p-0.5 text-gray-500 hover:text-red-700 dark:hover:text-red-300"
                    title={`Remove ${name}`}
                    aria-label={`Remove ${name}`}
                    onClick={() => ask({ action: "unassign", staffId: a.staff_id, name })}
                  >
                    <X className="h-4 w-4" aria-hidden="true" />
                  </button>
                </li>
              );
            })}
          </ul>
        )}
      </section>

      {showPickup && (
        <section
          className="border-t border-gray-200 p-4 text-sm dark:border-gray-700"
          aria-label="Open-shift pickup"
        >
          <h3 className={heading}>Open-shift pickup</h3>
          <label className="flex items-center gap-2">
            <input
              type="checkbox"
              checked={open}
              disabled={assigned.length > 0 && !open}
              onChange={(e) => void togglePickup(e.target.checked)}
              className="h-4 w-4 accent-blue-600"
            />
            Open
          </label>
          <p className={`${muted} mt-1`}>{pickupHint(assigned.length, open, shift.status)}</p>
          {pickupError && (
            <p role="alert" className="mt-2 text-xs text-red-700 dark:text-red-300">
              {pickupError}
            </p>
          )}
          {claims.length > 0 && (
            <div className="mt-3">
              <p className="text-xs font-medium text-gray-800 dark:text-gray-100">
                {pendingClaimsText(claims.length)}
              </p>
              <ul className="mt-1.5 space-y-2">
                {claims.map((claim) => (
                  <li
                    key={claim.id}
                    className="rounded-md border border-gray-200 p-2 dark:border-gray-700"
                    aria-label={`Claim by ${claim.staff_name}`}
                  >
                    <div className="font-medium">{claim.staff_name}</div>
                    {claimFlags(claim).map((flag) => (
                      <span
                        key={flag.label}
                        className={`mr-1 inline-block rounded px-1.5 py-0.5 text-xs font-medium ${BADGE[flag.tone]}`}
                      >
                        {flag.label}
                      </span>
                    ))}
                    {claim.note && <p className={`${muted} mt-1 italic`}>"{claim.note}"</p>}
                    {access.can("claims.manage") && (
                      <div className="mt-2 flex gap-1.5">
                        <button
                          type="button"
                          disabled={deciding === claim.id}
                          onClick={() => void decide(claim, true)}
                          className="rounded bg-green-700 px-2 py-0.5 text-xs font-medium text-white hover:bg-green-800 disabled:opacity-60"
                        >
                          Approve
                        </button>
                        <button
                          type="button"
                          disabled={deciding === claim.id}
                          onClick={() => void decide(claim, false)}
                          className={smallButton}
                        >
                          Decline
                        </button>
                      </div>
                    )}
                  </li>
                ))}
              </ul>
            </div>
          )}
        </section>
      )}

      <section className="border-t border-gray-200 p-4 text-sm dark:border-gray-700" aria-label="Timesheet">
        <h3 className={heading}>Timesheet</h3>
        {overruns.length > 0 && (
          <div className="mb-2 rounded-md border border-amber-300 bg-amber-50 p-2 text-xs text-amber-900 dark:border-amber-700 dark:bg-amber-950/50 dark:text-amber-100">
            <p className="font-medium">Break over allowance ({shift.break_minutes} min):</p>
            {overruns.map((o) => (
              <p key={o.staffId}>
                {o.name} took {o.minutes} min
              </p>
            ))}
          </div>
        )}
        {events.length === 0 ? (
          <p className={muted}>No clock events yet</p>
        ) : (
          <ul className="space-y-1">
            {events.map((event) => {
              const isIn = event.event_type === "clock_in";
              const tip =
                "Original: " +
                (event.original_occurred_at ? wallTime(event.original_occurred_at) : "unknown") +
                (event.adjusted_by_name ? " · adjusted by " + event.adjusted_by_name : "");
              return (
                <li key={event.id} className="group flex items-center gap-2">
                  {isIn ? (
                    <LogIn className="h-3.5 w-3.5 text-green-700 dark:text-green-400" aria-hidden="true" />
                  ) : (
                    <LogOut className="h-3.5 w-3.5 text-gray-500" aria-hidden="true" />
                  )}
                  <span className="min-w-0 flex-1 truncate">
                    {event.staff_name} <span className={muted}>{eventKindText(event.event_type)}</span>
                  </span>
                  {editingEvent?.id === event.id ? (
                    <span className="flex items-center gap-1">
                      <input
                        type="datetime-local"
                        aria-label="New time"
                        value={editingEvent.value}
                        onChange={(e) => setEditingEvent({ id: event.id, value: e.target.value })}
                        className="w-40 rounded border border-gray-300 bg-white px-1 text-xs dark:border-gray-600 dark:bg-gray-800"
                      />
                      <button type="button" className={smallButton} onClick={() => void saveEvent()}>
                        Save
                      </button>
                      <button
                        type="button"
                        aria-label="Cancel editing"
                        className="text-gray-500"
                        onClick={() => setEditingEvent(null)}
                      >
                        <X className="h-3.5 w-3.5" aria-hidden="true" />
                      </button>
                    </span>
                  ) : (
                    <>
                      <span className="text-xs tabular-nums">{wallTime(event.occurred_at)}</span>
                      {event.is_adjusted && (
                        <span title={tip} aria-label={tip} className="text-xs">
                          ✎
                        </span>
                      )}
                      {access.canEdit && (
                        <span className="flex gap-0.5 opacity-0 group-focus-within:opacity-100 group-hover:opacity-100">
                          <button
                            type="button"
                            title="Edit time"
                            aria-label="Edit time"
                            className="rounded p-0.5 text-gray-500 hover:text-gray-900 dark:hover:text-white"
                            onClick={() =>
                              setEditingEvent({
                                id: event.id,
                                value: formatWall(
                                  instantToWall(event.occurred_at, zone),
                                  "yyyy-MM-dd'T'HH:mm",
                                ),
                              })
                            }
                          >
                            <Pencil className="h-3 w-3" aria-hidden="true" />
                          </button>
                          <button
                            type="button"
                            title="Delete event"
                            aria-label="Delete event"
                            className="rounded p-0.5 text-gray-500 hover:text-red-700 dark:hover:text-red-300"
                            onClick={() => void removeEvent(event.id)}
                          >
                            <Trash2 className="h-3 w-3" aria-hidden="true" />
                          </button>
                        </span>
                      )}
                    </>
                  )}
                </li>
              );
            })}
          </ul>
        )}
      </section>

      <section className="border-t border-gray-200 p-4 text-sm dark:border-gray-700" aria-label="Add staff">
        <h3 className={heading}>Add staff</h3>
        <input
          type="search"
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          placeholder="Search all staff…"
          aria-label="Search all staff"
          className="mb-2 block w-full rounded-md border border-gray-300 bg-white px-2 py-1.5 text-sm dark:border-gray-600 dark:bg-gray-800"
        />
        {searched !== null ? (
          searched.length === 0 ? (
            <p className={muted}>No staff match your search</p>
          ) : (
            <CandidateList rows={searched} fitness={fitness} onPick={(r) => ask(pickOf(r))} />
          )
        ) : (
          <>
            <p className="mb-1 text-xs font-medium text-gray-800 dark:text-gray-100">Recommended</p>
            {recsLoading ? (
              <p className={muted}>Loading recommendations…</p>
            ) : picks.empty ? (
              <p className={muted}>{picks.empty}</p>
            ) : (
              <CandidateList rows={picks.shown} fitness={fitness} onPick={(r) => ask(pickOf(r))} />
            )}
            {!recsLoading && picks.more && <p className={`${muted} mt-1`}>Search to see more staff</p>}
          </>
        )}
      </section>

      {question && (
        <ScopePrompt
          action={question.action}
          staffName={question.name}
          onSelect={(scope) => {
            const q = question;
            setQuestion(null);
            if (q.action === "assign") void assign(q.staffId, scope, q.missing);
            else void unassign(q.staffId, scope);
          }}
          onCancel={() => setQuestion(null)}
        />
      )}
      {mismatch && (
        <div
          role="alert"
          className="fixed right-4 bottom-4 z-50 w-80 rounded-lg border border-amber-300 bg-white p-3 text-sm shadow-lg dark:border-amber-700 dark:bg-gray-800"
        >
          <div className="flex items-start gap-2">
            <AlertTriangle className="mt-0.5 h-4 w-4 text-amber-600" aria-hidden="true" />
            <div className="flex-1">
              <div className="font-semibold text-amber-900 dark:text-amber-200">Skill mismatch</div>
              <div className="text-gray-700 dark:text-gray-300">Missing: {mismatch.join(", ")}</div>
            </div>
            <button
              type="button"
              aria-label="Dismiss"
              onClick={() => setMismatch(null)}
              className="text-gray-500"
            >
              <X className="h-4 w-4" aria-hidden="true" />
            </button>
          </div>
        </div>
      )}
    </>
  );
}

const pickOf = (r: Recommendation): ScopeQuestion => ({
  action: "assign",
  staffId: r.staff_id,
  name: r.full_name,
  missing: r.missing_skills,
});

function CandidateList({
  rows,
  fitness,
  onPick,
}: {
  rows: readonly Recommendation[];
  fitness: ReadonlyMap<string, Eligibility>;
  onPick: (r: Recommendation) => void;
}) {
  return (
    <ul className="space-y-1">
      {rows.map((r) => {
        const reasons = fitness.get(r.staff_id)?.reasons ?? [];
        return (
          <li key={r.staff_id}>
            <button
              type="button"
              onClick={() => onPick(r)}
              className="flex w-full items-start gap-2 rounded-md px-1.5 py-1 text-left hover:bg-gray-50 dark:hover:bg-gray-800"
            >
              <span
                className={`mt-0.5 inline-flex h-6 w-6 shrink-0 items-center justify-center rounded-full text-xs font-semibold ${DISC[candidateTone(r)]}`}
              >
                {r.full_name.charAt(0).toUpperCase()}
              </span>
              <span className="min-w-0 flex-1">
                <span className="block truncate font-medium">{r.full_name}</span>
                <span className="mt-0.5 flex flex-wrap gap-1">
                  {candidateBadges(r).map((b) => (
                    <span
                      key={b.label}
                      title={b.title}
                      className={`rounded px-1 text-[11px] font-medium ${BADGE[b.tone]}`}
                    >
                      {b.label}
                    </span>
                  ))}
                </span>
                {reasons.length > 0 && <ReasonList reasons={reasons} className="mt-1" />}
              </span>
            </button>
          </li>
        );
      })}
    </ul>
  );
}
