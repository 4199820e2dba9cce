// The schedule screen: Week (staff board), Day (time grid) and List views of
// the organisation's shifts, with the shift editor, copy week, the owner's
// checklist and the job tracker.
import { addDays, format, startOfDay } from "date-fns";
import { CalendarDays, ChevronLeft, ChevronRight, Copy, List, Plus, Rows3, Sparkles } from "lucide-react";
import { useCallback, useEffect, useMemo, useState } from "react";
import { ConfirmDialog } from "../core/dialogs/ConfirmDialog";
import { errorText } from "../core/dialogs/errorText";
import { listClients, listStaff } from "../core/reference";
import { daysOffByStaff, listTimeOff, type TimeOffRequest } from "../core/requests/timeOff";
import { useRoleAccess } from "../core/stores/roleAccess";
import { sessionStore } from "../core/stores/sessionStore";
import { loadOrgTimeZones } from "../core/time";
import { UndoMessage, type UndoableChange } from "../core/undo/UndoMessage";
import { assignStaff, createShift, listShiftSegments, unassignStaff, updateShift } from "./api";
import { isLockedShift, type EditScope, type EligibilityReason, type Shift } from "./types";
import { planDrop, type BoardStaff, type DropPlan, type DropTarget } from "./board/boardModel";
import { ReasonList } from "./board/DragReasons";
import { StaffBoard } from "./board/StaffBoard";
import { useZoneOps } from "./board/zoneOps";
import { planPaste } from "./board/paste";
import { NewShiftDialog } from "./editor/NewShiftDialog";
import { AiScheduleDialog } from "./drafting/AiScheduleDialog";
import { useDraftingAvailable } from "./drafting/parsing";
import { ScopePrompt } from "./grid/ScopePrompt";
import { WeekTimeGrid } from "./grid/WeekTimeGrid";
import { ScheduleList } from "./list/ScheduleList";
import { ShiftPanel } from "./panel/ShiftPanel";
import { CopyWeekDialog } from "./schedule/CopyWeekDialog";
import { GetStartedChecklist } from "./schedule/GetStartedChecklist";
import { JobNotice } from "./schedule/JobNotice";
import { useJobTracker } from "./schedule/jobTracker";
import { Bar } from "./schedule/Bar";
import { useScheduleData } from "./schedule/useScheduleData";

export type ScheduleView = "board" | "day" | "list";

const VIEWS: { id: ScheduleView; label: string; icon: typeof Rows3 }[] = [
  { id: "board", label: "Week", icon: Rows3 },
  { id: "day", label: "Day", icon: CalendarDays },
  { id: "list", label: "List", icon: List },
];

/** Fields every move sends back unchanged; null references are left out. */
function keptFields(shift: Shift) {
  return {
    client_id: shift.client_id ?? undefined,
    service_type_id: shift.service_type_id ?? undefined,
    location_id: shift.location_id ?? undefined,
    notes: shift.notes ?? undefined,
    break_minutes: shift.break_minutes,
  };
}

export default function SchedulePage() {
  const [view, setView] = useState<ScheduleView>("board");
  const [weekStart, setWeekStart] = useState(() => startOfDay(new Date()));
  const [day, setDay] = useState(() => new Date());
  const [selected, setSelected] = useState<Shift | null>(null);
  const [refresh, setRefresh] = useState(0);
  const [undoable, setUndoable] = useState<UndoableChange | null>(null);
  const clearUndoable = useCallback(() => setUndoable(null), []);
  const [newShiftDate, setNewShiftDate] = useState<Date | null>(null);
  const [copyOpen, setCopyOpen] = useState(false);
  const [draftingOpen, setDraftingOpen] = useState(false);
  const drafting = useDraftingAvailable();
  const [staff, setStaff] = useState<BoardStaff[]>([]);
  const [clientNames, setClientNames] = useState<ReadonlyMap<string, string>>(new Map());
  const [pending, setPending] = useState<(DropPlan & { reasons: readonly EligibilityReason[] }) | null>(null);
  const [savingId, setSavingId] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [warning, setWarning] = useState<string | null>(null);
  const [timeOff, setTimeOff] = useState<TimeOffRequest[]>([]);
  const canViewRequests = useRoleAccess().can("requests.view");

  const anchor = useMemo(() => (view === "day" ? startOfDay(day) : weekStart), [view, day, weekStart]);
  const { shifts, assignments, splitIds, reload } = useScheduleData(anchor);
  const jobs = useJobTracker(reload);
  const zones = useZoneOps();

  useEffect(() => {
    loadOrgTimeZones().catch((e: unknown) => console.error("Failed to load time zones", e));
    listStaff()
      .then((list) =>
        setStaff(
          list.map((s) => ({
            id: s.id,
            full_name: s.full_name,
            active: s.active,
            employment_type: s.employment_type ?? null,
          })),
        ),
      )
      .catch((e: unknown) => console.error("Failed to load staff", e));
    listClients()
      .then((list) => setClientNames(new Map(list.map((c) => [c.id, c.full_name]))))
      .catch((e: unknown) => console.error("Failed to load clients", e));
  }, []);

  useEffect(() => {
    if (!canViewRequests) return;
    listTimeOff("approved")
      .then(setTimeOff)
      .catch((e: unknown) => console.error("Failed to load time off", e));
  }, [canViewRequests, refresh]);
  const daysOff = useMemo(
    () =>
      daysOffByStaff(
        timeOff,
        Array.from({ length: 7 }, (_, i) => format(addDays(weekStart, i), "yyyy-MM-dd")),
      ),
    [timeOff, weekStart],
  );

  // The panel shows the freshly loaded record after every reload.
  useEffect(() => {
    setSelected((current) => (current ? (shifts.find((s) => s.id === current.id) ?? current) : current));
  }, [shifts]);

  const changed = useCallback(async () => {
    setRefresh((n) => n + 1);
    await reload();
  }, [reload]);

  const openNewShift = useCallback((date: Date) => setNewShiftDate(date), []);
  const selectShift = useCallback((shift: Shift) => setSelected(shift), []);

  const staffName = useCallback((id: string) => staff.find((s) => s.id === id)?.full_name, [staff]);

  const onDrop = useCallback(
    (shiftId: string, sourceRow: string, target: DropTarget, reasons?: readonly EligibilityReason[]) => {
      const shift = shifts.find((s) => s.id === shiftId);
      if (!shift || isLockedShift(shift) || savingId !== null) return;
      const plan = planDrop(shift, sourceRow, target, zones, staffName);
      if (plan) setPending({ ...plan, reasons: plan.toStaff ? (reasons ?? []) : [] });
    },
    [shifts, savingId, zones, staffName],
  );

  const applyDrop = async (plan: DropPlan, scope: EditScope) => {
    setPending(null);
    setError(null);
    setWarning(null);
    setSavingId(plan.shift.id);
    try {
      if (plan.moved) {
        await updateShift(plan.shift.id, {
          start_at: plan.startAt,
          end_at: plan.endAt,
          ...keptFields(plan.shift),
          scope,
        });
      }
      if (plan.toStaff) {
        const answer = await assignStaff(plan.shift.id, plan.toStaff);
        if (answer.missing_skills.length > 0) {
          setWarning("Assigned, but missing skills: " + answer.missing_skills.join(", "));
        }
      }
      if (plan.fromStaff && plan.fromStaff !== plan.toStaff) {
        await unassignStaff(plan.shift.id, plan.fromStaff);
      }
      await changed();
    } catch (e) {
      setError(errorText(e, "Failed to update shift"));
    } finally {
      setSavingId(null);
    }
  };

  // Ctrl+V on the board: a draft copy in the target cell. A failure shows in the bar and is
  // passed on so the board can say so.
  const pasteShift = useCallback(
    async (shift: Shift, target: DropTarget) => {
      setError(null);
      setWarning(null);
      try {
        const segments = splitIds.has(shift.id) ? await listShiftSegments(shift.id) : [];
        const plan = planPaste(shift, segments, target, zones, sessionStore.getState().orgId ?? "");
        const created = await createShift(plan.request);
        if (plan.staffId) {
          const answer = await assignStaff(created.id, plan.staffId);
          if (answer.missing_skills.length > 0) {
            setWarning("Assigned, but missing skills: " + answer.missing_skills.join(", "));
          }
        }
        await changed();
      } catch (e) {
        const text = errorText(e, "Failed to paste shift");
        setError(text);
        throw new Error(text, { cause: e });
      }
    },
    [splitIds, zones, changed],
  );

  const weekDays = useMemo(() => [startOfDay(day)], [day]);

  return (
    <div className="flex h-full min-h-0">
      <div className="flex min-w-0 flex-1 flex-col">
        <header className="flex flex-wrap items-center gap-3 border-b border-gray-200 px-4 py-3 dark:border-gray-700">
          <div
            className="inline-flex rounded-lg border border-gray-200 bg-gray-100 p-0.5 dark:border-gray-700 dark:bg-gray-800"
            role="tablist"
            aria-label="View"
          >
            {VIEWS.map(({ id, label, icon: Icon }) => (
              <button
                key={id}
                type="button"
                role="tab"
                aria-selected={view === id}
                onClick={() => setView(id)}
                className={
                  "flex items-center gap-1.5 rounded-md px-3 py-1.5 text-sm font-medium transition-colors " +
                  (view === id
                    ? "bg-white text-gray-900 shadow-sm dark:bg-gray-700 dark:text-white"
                    : "text-gray-600 hover:text-gray-900 dark:text-gray-400 dark:hover:text-white")
                }
              >
                <Icon className="h-4 w-4" />
                {label}
              </button>
            ))}
          </div>
          {view === "board" && (
            <Stepper
              label={`${format(weekStart, "MMM d")} – ${format(addDays(weekStart, 6), "MMM d, yyyy")}`}
              previous="Previous week"
              next="Next week"
              onPrevious={() => setWeekStart((w) => addDays(w, -7))}
              onNext={() => setWeekStart((w) => addDays(w, 7))}
              onToday={() => setWeekStart(startOfDay(new Date()))}
            />
          )}
          {view === "day" && (
            <Stepper
              label={format(day, "EEEE, MMM d, yyyy")}
              previous="Previous day"
              next="Next day"
              onPrevious={() => setDay((d) => addDays(d, -1))}
              onNext={() => setDay((d) => addDays(d, 1))}
              onToday={() => setDay(new Date())}
            />
          )}
          <div className="ml-auto flex items-center gap-2">
            {view === "board" && (
              <button type="button" onClick={() => setCopyOpen(true)} className={secondaryButton}>
                <Copy className="h-4 w-4" />
                Copy last week
              </button>
            )}
            {drafting && (
              <button type="button" onClick={() => setDraftingOpen(true)} className={secondaryButton}>
                <Sparkles className="h-4 w-4" />
                AI Schedule
              </button>
            )}
            <button type="button" onClick={() => setNewShiftDate(new Date())} className={primaryButton}>
              <Plus className="h-4 w-4" />
              New Shift
            </button>
          </div>
        </header>

        <GetStartedChecklist refresh={refresh} onNewShift={() => setNewShiftDate(new Date())} />

        {undoable && (
          <UndoMessage
            key={undoable.changeSetId}
            change={undoable}
            onUndone={() => void changed()}
            onGone={clearUndoable}
          />
        )}

        {(error || warning) && (
          <div className="space-y-2 px-4 pt-3">
            {error && <Bar tone="error" text={error} onDismiss={() => setError(null)} />}
            {warning && <Bar tone="warning" text={warning} onDismiss={() => setWarning(null)} />}
          </div>
        )}

        {view === "board" && (
          <StaffBoard
            weekStart={weekStart}
            shifts={shifts}
            assignments={assignments}
            splitIds={splitIds}
            staff={staff}
            clientNames={clientNames}
            zones={zones}
            daysOff={daysOff}
            selectedId={selected?.id ?? null}
            savingId={savingId}
            onSelect={selectShift}
            onAddShift={openNewShift}
            onDrop={onDrop}
            onPaste={pasteShift}
          />
        )}
        {view === "day" && (
          <div className="min-h-0 flex-1 p-4">
            <WeekTimeGrid
              className="h-full"
              days={weekDays}
              shifts={shifts}
              selectedShiftId={selected?.id ?? null}
              onSelect={selectShift}
              onAddShift={openNewShift}
              onUpdated={changed}
            />
          </div>
        )}
        {view === "list" && <ScheduleList refresh={refresh} onOpenShift={selectShift} />}
      </div>

      {selected && (
        <ShiftPanel
          key={selected.id}
          shift={selected}
          onClose={() => setSelected(null)}
          onUpdated={changed}
        />
      )}

      {pending &&
        (pending.needsScope ? (
          <ScopePrompt
            action="edit"
            onSelect={(scope) => void applyDrop(pending, scope)}
            onCancel={() => setPending(null)}
          />
        ) : (
          <ConfirmDialog
            title="Update shift?"
            message={
              pending.reasons.length > 0 ? (
                <>
                  {pending.message}
                  <ReasonList reasons={pending.reasons} className="mt-2 text-sm" />
                </>
              ) : (
                pending.message
              )
            }
            confirmLabel="Update shift"
            onConfirm={() => void applyDrop(pending, "this_only")}
            onCancel={() => setPending(null)}
          />
        ))}

      {newShiftDate && (
        <NewShiftDialog
          defaultDate={newShiftDate}
          onCancel={() => setNewShiftDate(null)}
          onSaved={() => {
            setNewShiftDate(null);
            void changed();
          }}
          onSeriesQueued={jobs.track}
        />
      )}
      {draftingOpen && (
        <AiScheduleDialog
          onCancel={() => setDraftingOpen(false)}
          onCreated={() => {
            setDraftingOpen(false);
            void changed();
          }}
          onSeriesQueued={jobs.track}
        />
      )}
      {copyOpen && (
        <CopyWeekDialog
          weekStart={weekStart}
          onClose={(copied, copiedUndoable) => {
            setCopyOpen(false);
            if (copiedUndoable) setUndoable(copiedUndoable);
            if (copied) void changed();
          }}
        />
      )}
      <JobNotice running={jobs.running} result={jobs.result} />
    </div>
  );
}

const primaryButton =
  "inline-flex items-center gap-1.5 rounded-md bg-blue-600 px-3 py-1.5 text-sm font-medium text-white shadow-sm hover:bg-blue-700 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-blue-600";
const secondaryButton =
  "inline-flex items-center gap-1.5 rounded-md border border-gray-300 bg-white px-3 py-1.5 text-sm font-medium text-gray-700 shadow-sm hover:bg-gray-50 dark:border-gray-600 dark:bg-gray-800 dark:text-gray-200 dark:hover:bg-gray-700";

function Stepper(props: {
  label: string;
  previous: string;
  next: string;
  onPrevious: () => void;
  onNext: () => void;
  onToday: () => void;
}) {
  const arrow = "rounded-md p-1.5 text-gray-600 hover:bg-gray-100 dark:text-gray-300 dark:hover:bg-gray-800";
  return (
    <div className="flex items-center gap-1">
      <button
        type="button"
        aria-label={props.previous}
        title={props.previous}
        onClick={props.onPrevious}
        className={arrow}
      >
        <ChevronLeft className="h-4 w-4" />
      </button>
      <span className="min-w-44 text-center text-sm font-semibold" aria-live="polite">
        {props.label}
      </span>
      <button
        type="button"
        aria-label={props.next}
        title={props.next}
        onClick={props.onNext}
        className={arrow}
      >
        <ChevronRight className="h-4 w-4" />
      </button>
      <button type="button" onClick={props.onToday} className={secondaryButton + " ml-1 py-1"}>
        Today
      </button>
    </div>
  );
}
