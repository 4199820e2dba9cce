// The time grid: one column per day on a 24-hour scale, shifts as blocks in lanes, moved and
// resized by dragging, saved after a confirmation. Layout and drag arithmetic live in pure modules
// and the pointer handling in useShiftDrag; this component joins them, keeps re-rendering to the
// columns a drag touches, and owns the confirmation and the save.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type PointerEvent } from "react";
import { ConfirmDialog } from "../../core/dialogs/ConfirmDialog";
import { errorText } from "../../core/dialogs/errorText";
import { subscribeZoneCache, zoneForLocation } from "../../core/time";
import { updateShift } from "../api";
import type { EditScope, Shift, UpdateShiftRequest } from "../types";
import { isLockedShift } from "../types";
import { updateConfirmMessage } from "./confirmText";
import { GUTTER_WIDTH_PX, INITIAL_SCROLL_TOP, MIN_GRID_WIDTH_PX } from "./constants";
import { DayColumn, type ColumnBlock } from "./DayColumn";
import type { DragMode, WallSpan } from "./dragMath";
import { columnsByDay, layoutColumn, type BlockPlacement, type TimedItem } from "./laneLayout";
import { DayHeaderRow, HourGutter } from "./GridScale";
import { ScopePrompt } from "./ScopePrompt";
import { useShiftDrag } from "./useShiftDrag";
import type { BlockView } from "./ShiftBlock";
import { formatWall, localDayNumber, MINUTES_PER_DAY, wallDay } from "./wallTime";
import { cachedZoneSuffix, instantToWall, wallToInstant } from "./zoned";

export interface WeekTimeGridProps {
  /** The dates to show, in order; each is used as its local calendar date. */
  days: readonly Date[];
  shifts: readonly Shift[];
  selectedShiftId?: string | null;
  onSelect: (shift: Shift) => void;
  /** When given, day headers and empty day space offer creating a shift on that date. */
  onAddShift?: (date: Date) => void;
  /** A second line on each block. */
  subtitleFor?: (shift: Shift) => string | null | undefined;
  /** Awaited after a successful save, so the owner can reload. */
  onUpdated: () => Promise<unknown> | void;
  /** Extra classes for the outer frame (its height, typically). */
  className?: string;
}

interface Entry extends TimedItem {
  view: BlockView;
  zone: string;
}

interface Pending {
  entry: Entry;
  span: WallSpan;
}

interface Preview extends WallSpan {
  key: string;
}

function shiftUpdate(shift: Shift, zone: string, span: WallSpan, scope: EditScope): UpdateShiftRequest {
  const update: UpdateShiftRequest = {
    start_at: wallToInstant(span.start, zone),
    end_at: wallToInstant(span.end, zone),
    // The record's own values; a split is left as it is, so no `segments` member.
    break_minutes: shift.break_minutes,
    scope,
  };
  if (shift.client_id !== null) update.client_id = shift.client_id;
  if (shift.service_type_id !== null) update.service_type_id = shift.service_type_id;
  if (shift.location_id !== null) update.location_id = shift.location_id;
  if (shift.notes !== null) update.notes = shift.notes;
  return update;
}

/**
 * The id when the column draws that shift, else null: a column whose props do not change is not
 * re-rendered, so selecting or dragging one block leaves the other columns alone.
 */
function holds(blocks: readonly ColumnBlock[], id: string | null): string | null {
  return id !== null && blocks.some((b) => b.view.shift.id === id) ? id : null;
}

export function WeekTimeGrid({
  days,
  shifts,
  selectedShiftId = null,
  onSelect,
  onAddShift,
  subtitleFor,
  onUpdated,
  className = "h-[min(75vh,calc(100vh-12rem))] min-h-80",
}: WeekTimeGridProps) {
  const [preview, setPreview] = useState<Preview | null>(null);
  const [draggingId, setDraggingId] = useState<string | null>(null);
  const [pending, setPending] = useState<Pending | null>(null);
  const [savingId, setSavingId] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  const scrollRef = useRef<HTMLDivElement>(null);
  const columnsRef = useRef<HTMLDivElement>(null);
  const headerRef = useRef<HTMLDivElement>(null);

  // Times shown before the zones load are in UTC; redraw once they arrive.
  const [zoneVersion, setZoneVersion] = useState(0);
  useEffect(() => subscribeZoneCache(() => setZoneVersion((v) => v + 1)), []);

  const dayKey = days.map(localDayNumber).join(",");
  const dayNumbers = useMemo(() => dayKey.split(",").filter(Boolean).map(Number), [dayKey]);

  // Wall-clock times and labels are worked out once per load, not per pointer move.
  const entries = useMemo<Entry[]>(
    () =>
      shifts.map((shift) => {
        const zone = zoneForLocation(shift.location_id);
        const start = instantToWall(shift.start_at, zone);
        const end = instantToWall(shift.end_at, zone);
        const view: BlockView = {
          shift,
          start,
          end,
          zoneSuffix: cachedZoneSuffix(zone, shift.start_at),
          subtitle: subtitleFor?.(shift) || null,
        };
        return { key: shift.id, start, end, view, zone };
      }),
    // zoneVersion is not read inside: it only says the zone cache changed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [shifts, subtitleFor, zoneVersion],
  );

  // What the pointer handlers (attached once per press) need to see of the latest render.
  const latest = useRef({ entries, dayNumbers, onSelect, busy: false });
  useLayoutEffect(() => {
    latest.current = { entries, dayNumbers, onSelect, busy: savingId !== null || pending !== null };
  });

  const baseColumns = useMemo<ColumnBlock[][]>(
    () =>
      columnsByDay(entries, dayNumbers).map((column) => {
        const placements = layoutColumn(column);
        return column.map((entry, i) => ({ view: entry.view, placement: placements[i] }));
      }),
    [entries, dayNumbers],
  );

  // While dragging, only the dragged block's old and new columns are laid out again.
  const { columns, ghost } = useMemo(() => {
    if (!preview)
      return { columns: baseColumns, ghost: null as { column: number; placement: BlockPlacement } | null };
    const dragged = entries.find((e) => e.key === preview.key);
    if (!dragged) return { columns: baseColumns, ghost: null };
    const from = dayNumbers.indexOf(wallDay(dragged.start));
    const to = dayNumbers.indexOf(wallDay(preview.start));
    const moved: Entry = {
      ...dragged,
      start: preview.start,
      end: preview.end,
      view: {
        ...dragged.view,
        start: preview.start,
        end: preview.end,
        zoneSuffix: cachedZoneSuffix(dragged.zone, wallToInstant(preview.start, dragged.zone)),
      },
    };
    const next = baseColumns.slice();
    for (const index of new Set([from, to])) {
      if (index < 0) continue;
      const items = entries.map((e) => (e === dragged ? moved : e));
      const [column] = columnsByDay(items, [dayNumbers[index]]);
      const placements = layoutColumn(column);
      next[index] = column.map((entry, i) => ({ view: entry.view, placement: placements[i] }));
    }
    const original = from >= 0 ? baseColumns[from].find((b) => b.view === dragged.view) : undefined;
    return { columns: next, ghost: original ? { column: from, placement: original.placement } : null };
  }, [preview, entries, baseColumns, dayNumbers]);

  useLayoutEffect(() => {
    if (scrollRef.current) scrollRef.current.scrollTop = INITIAL_SCROLL_TOP;
  }, []);

  const onPressEntry = useShiftDrag<Entry>({
    columnsRef,
    scrollRef,
    headerRef,
    dayNumbers: () => latest.current.dayNumbers,
    busy: () => latest.current.busy,
    onPreview: (key, span) => setPreview(span ? { key, ...span } : null),
    onDragging: setDraggingId,
    onClick: (entry, mode) => {
      if (mode === "move") latest.current.onSelect(entry.view.shift);
    },
    onDrop: (entry, span) => setPending({ entry, span }),
  });

  const onPress = useCallback(
    (shift: Shift, mode: DragMode, event: PointerEvent<HTMLElement>) => {
      if (isLockedShift(shift)) return;
      const entry = latest.current.entries.find((e) => e.key === shift.id);
      if (entry) onPressEntry(entry, mode, event);
    },
    [onPressEntry],
  );

  const onActivate = useCallback((shift: Shift) => latest.current.onSelect(shift), []);

  const dropPending = () => {
    setPending(null);
    setPreview(null);
  };

  const save = async ({ entry, span }: Pending, scope: EditScope) => {
    setPending(null);
    setSavingId(entry.key);
    setError(null);
    try {
      await updateShift(entry.view.shift.id, shiftUpdate(entry.view.shift, entry.zone, span, scope));
      await onUpdated();
    } catch (failure) {
      setError(errorText(failure, "Failed to update shift"));
    } finally {
      setSavingId(null);
      setPreview(null);
    }
  };

  const template = `${GUTTER_WIDTH_PX}px repeat(${Math.max(1, dayNumbers.length)}, minmax(0, 1fr))`;
  const busy = savingId !== null;

  return (
    <div className={`flex flex-col gap-2 ${className}`}>
      {error && (
        <div
          role="alert"
          className="flex items-center gap-3 rounded-lg border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-800 dark:border-red-900 dark:bg-red-950/60 dark:text-red-200"
        >
          <span className="min-w-0 flex-1">{error}</span>
          <button
            type="button"
            onClick={() => setError(null)}
            className="rounded-md px-2 py-1 text-xs font-medium text-red-700 hover:bg-red-100 dark:text-red-200 dark:hover:bg-red-900/60"
          >
            Dismiss
          </button>
        </div>
      )}
      <div
        ref={scrollRef}
        className="relative min-h-0 flex-1 overflow-auto rounded-xl border border-gray-200 bg-white shadow-sm dark:border-gray-800 dark:bg-gray-900"
      >
        <div style={{ minWidth: MIN_GRID_WIDTH_PX }}>
          <DayHeaderRow
            ref={headerRef}
            days={days}
            dayNumbers={dayNumbers}
            template={template}
            onAddShift={onAddShift}
          />
          <div className="grid" style={{ gridTemplateColumns: template }}>
            <HourGutter />
            <div
              ref={columnsRef}
              className="grid"
              style={{
                gridColumn: `2 / span ${Math.max(1, dayNumbers.length)}`,
                gridTemplateColumns: `repeat(${Math.max(1, dayNumbers.length)}, minmax(0, 1fr))`,
              }}
            >
              {dayNumbers.map((day, i) => (
                <DayColumn
                  key={day}
                  date={days[i]}
                  label={formatWall(day * MINUTES_PER_DAY, "EEEE, MMMM d")}
                  blocks={columns[i]}
                  ghost={ghost && ghost.column === i ? ghost.placement : null}
                  selectedId={holds(columns[i], selectedShiftId)}
                  savingId={holds(columns[i], savingId)}
                  draggingId={holds(columns[i], draggingId)}
                  busy={busy}
                  onPress={onPress}
                  onActivate={onActivate}
                  onAddShift={onAddShift}
                />
              ))}
            </div>
          </div>
        </div>
      </div>
      {pending &&
        (pending.entry.view.shift.series_id ? (
          <ScopePrompt action="edit" onSelect={(scope) => void save(pending, scope)} onCancel={dropPending} />
        ) : (
          <ConfirmDialog
            title="Update shift?"
            message={updateConfirmMessage(
              pending.span,
              { start: pending.entry.start, end: pending.entry.end },
              cachedZoneSuffix(pending.entry.zone, wallToInstant(pending.span.start, pending.entry.zone)),
            )}
            confirmLabel="Update shift"
            onConfirm={() => void save(pending, "this_only")}
            onCancel={dropPending}
          />
        ))}
    </div>
  );
}
