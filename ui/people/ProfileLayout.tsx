// The frame both profile pages share: a side column of facts beside one week of the person's
// shifts on the time grid, with the shift panel for the selected shift.
import { addDays, startOfDay } from "date-fns";
import { ArrowLeft, ChevronLeft, ChevronRight } from "lucide-react";
import { useCallback, useEffect, useMemo, useState, type ReactNode } from "react";
import { Link } from "react-router";
import { loadOrgTimeZones } from "../core/time";
import { getShift, ShiftPanel, WeekTimeGrid, type Shift } from "../scheduling/public";
import { secondaryButton } from "./parts";
import { weekDays, weekLabel, weekRange } from "./profileWeek";

export interface ProfileLayoutProps {
  back: { to: string; label: string };
  /** The side column's content. */
  side: (shiftCount: number) => ReactNode;
  loadShifts: (from: string, to: string) => Promise<Shift[]>;
  subtitleFor: (shift: Shift) => string | null;
  /** The window to open on (a local midnight), else today. */
  initialWeek?: Date | null;
  /** A shift whose panel opens at once. */
  initialShiftId?: string | null;
  /** Called after the grid or panel changed a shift. */
  onShiftsChanged?: () => void;
}

export function ProfileLayout({
  back,
  side,
  loadShifts,
  subtitleFor,
  initialWeek,
  initialShiftId,
  onShiftsChanged,
}: ProfileLayoutProps) {
  const [start, setStart] = useState(() => initialWeek ?? startOfDay(new Date()));
  const [shifts, setShifts] = useState<Shift[]>([]);
  const [selected, setSelected] = useState<Shift | null>(null);

  useEffect(() => {
    void loadOrgTimeZones();
  }, []);

  const reload = useCallback(async () => {
    const { from, to } = weekRange(start);
    try {
      setShifts(await loadShifts(from, to));
    } catch (error) {
      console.error("Failed to load shifts", error);
    }
  }, [start, loadShifts]);

  useEffect(() => {
    void reload();
  }, [reload]);

  useEffect(() => {
    if (!initialShiftId) return;
    getShift(initialShiftId).then(setSelected, (e: unknown) => console.error("Failed to load the shift", e));
  }, [initialShiftId]);

  const updated = async () => {
    setSelected(null);
    await reload();
    onShiftsChanged?.();
  };

  const days = useMemo(() => weekDays(start), [start]);
  const arrow =
    "rounded-md p-1.5 text-gray-600 hover:bg-gray-100 hover:text-gray-900 dark:text-gray-300 dark:hover:bg-gray-800 dark:hover:text-white";

  return (
    <div className="flex h-full min-h-0">
      <aside className="w-72 shrink-0 space-y-5 overflow-y-auto border-r border-gray-200 p-5 dark:border-gray-700">
        <Link
          to={back.to}
          className="inline-flex items-center gap-1 text-sm font-medium text-gray-600 hover:text-gray-900 dark:text-gray-300 dark:hover:text-white"
        >
          <ArrowLeft className="h-4 w-4" aria-hidden="true" /> {back.label}
        </Link>
        {side(shifts.length)}
      </aside>
      <div className="flex min-w-0 flex-1 flex-col">
        <div className="flex items-center gap-1 border-b border-gray-200 px-4 py-3 dark:border-gray-700">
          <button
            type="button"
            aria-label="Previous week"
            title="Previous week"
            className={arrow}
            onClick={() => setStart((s) => addDays(s, -7))}
          >
            <ChevronLeft className="h-4 w-4" />
          </button>
          <span className="min-w-48 text-center text-sm font-semibold" aria-live="polite">
            {weekLabel(start)}
          </span>
          <button
            type="button"
            aria-label="Next week"
            title="Next week"
            className={arrow}
            onClick={() => setStart((s) => addDays(s, 7))}
          >
            <ChevronRight className="h-4 w-4" />
          </button>
          <button
            type="button"
            className={secondaryButton + " ml-1 py-1"}
            onClick={() => setStart(startOfDay(new Date()))}
          >
            Today
          </button>
        </div>
        <div className="min-h-0 flex-1 p-4">
          <WeekTimeGrid
            className="h-full"
            days={days}
            shifts={shifts}
            selectedShiftId={selected?.id ?? null}
            onSelect={setSelected}
            subtitleFor={subtitleFor}
            onUpdated={updated}
          />
        </div>
      </div>
      {selected && (
        <ShiftPanel
          key={selected.id}
          shift={selected}
          onClose={() => setSelected(null)}
          onUpdated={updated}
        />
      )}
    </div>
  );
}

/** A failed read of the record: its message and the way back. */
export function ProfileProblem({ message, back }: { message: string; back: { to: string; label: string } }) {
  return (
    <div className="p-6">
      <Link
        to={back.to}
        className="inline-flex items-center gap-1 text-sm font-medium text-gray-600 hover:text-gray-900 dark:text-gray-300 dark:hover:text-white"
      >
        <ArrowLeft className="h-4 w-4" aria-hidden="true" /> {back.label}
      </Link>
      <p role="alert" className="mt-4 text-sm text-red-700 dark:text-red-300">
        {message}
      </p>
    </div>
  );
}

export function SideSection({
  title,
  icon,
  children,
}: {
  title: string;
  icon?: ReactNode;
  children: ReactNode;
}) {
  return (
    <section>
      <h2 className="mb-1.5 flex items-center gap-1 text-xs font-semibold tracking-wide text-gray-500 uppercase dark:text-gray-400">
        {icon}
        {title}
      </h2>
      {children}
    </section>
  );
}
