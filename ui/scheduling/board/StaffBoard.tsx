// The Week view: one row per staff member plus the open row, seven day cells
// across. Rows, cells and cards are memoised and a drag changes only the cell
// under the pointer, so dragging never re-renders the board.
import { addDays, format, isSameDay } from "date-fns";
import { Columns2, Search, UserRound, Users } from "lucide-react";
import {
  memo,
  useCallback,
  useDeferredValue,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type CSSProperties,
  type DragEvent,
  type FocusEvent,
  type MouseEvent,
} from "react";
import { flushSync } from "react-dom";
import { getEligibility } from "../api";
import type { EligibilityReason, RangeAssignment, Shift } from "../types";
import {
  boardRows,
  cellsOf,
  eagerRowCount,
  isDraggable,
  OPEN_ROW,
  placeShifts,
  rowLines,
  type BoardStaff,
  type DropTarget,
  type ZoneOps,
} from "./boardModel";
import { formatWall, wallDateText } from "../grid/wallTime";
import { statusMarker, statusTone } from "../grid/statusStyles";
import { BoardKeysSheet } from "./BoardKeysSheet";
import { useBoardKeyboard } from "./useBoardKeyboard";
import { DragEligibility } from "./dragEligibility";
import { DragReasons } from "./DragReasons";
import { revealTop, rowHeights, rowOffsets, visibleRows, windowItems, WINDOW_THRESHOLD } from "./windowing";

const DRAG_TYPE = "application/json";
/** Rows drawn with the data at once (about a screenful of card lines, at most EAGER_ROWS);
 * the rest follow in background work. */
const EAGER_ROWS = 24;
const EAGER_LINES = 20;
const COLUMNS = "180px repeat(7, minmax(96px, 1fr))";

export interface CardText {
  times: string;
  /** The zone label with its leading space, or "". */
  suffix: string;
  client: string | null;
}

export interface StaffBoardProps {
  weekStart: Date;
  shifts: readonly Shift[];
  assignments: readonly RangeAssignment[];
  splitIds: ReadonlySet<string>;
  staff: readonly BoardStaff[];
  clientNames: ReadonlyMap<string, string>;
  zones: ZoneOps;
  selectedId: string | null;
  savingId: string | null;
  /** Approved days off (yyyy-MM-dd) by staff id, marked on the person's row. */
  daysOff?: ReadonlyMap<string, ReadonlySet<string>>;
  onSelect: (shift: Shift) => void;
  onAddShift: (date: Date) => void;
  /** `reasons`: why the person of the target row cannot take the shift there, as judged while dragging. */
  onDrop: (
    shiftId: string,
    sourceRow: string,
    target: DropTarget,
    reasons?: readonly EligibilityReason[],
  ) => void;
  /** Ctrl+V of a copied card: creates a draft copy in the target cell. */
  onPaste?: (shift: Shift, target: DropTarget) => Promise<void>;
}

export function StaffBoard(props: StaffBoardProps) {
  const { weekStart, shifts, assignments, splitIds, staff, clientNames, zones, selectedId, savingId } = props;
  const [filter, setFilter] = useState("");
  const [hideEmpty, setHideEmpty] = useState(false);

  const days = useMemo(() => Array.from({ length: 7 }, (_, i) => addDays(weekStart, i)), [weekStart]);
  const dayKeys = useMemo(() => days.map((d) => format(d, "yyyy-MM-dd")), [days]);
  const dayLabels = useMemo(() => days.map((d) => format(d, "EEE, MMM d")), [days]);

  // One pass over the shifts per load: wall clocks, texts and the day each falls on.
  const cardTexts = useMemo(() => {
    const texts = new Map<string, CardText>();
    const dayOf = new Map<string, string>();
    for (const shift of shifts) {
      const zone = zones.zoneOf(shift);
      const start = zones.wall(shift.start_at, zone);
      const end = zones.wall(shift.end_at, zone);
      dayOf.set(shift.id, wallDateText(start));
      const suffix = zones.suffix(zone, new Date(shift.start_at));
      texts.set(shift.id, {
        times: (formatWall(start, "h:mma") + "–" + formatWall(end, "h:mma")).toLowerCase(),
        suffix,
        client: (shift.client_id && clientNames.get(shift.client_id)) || null,
      });
    }
    return { texts, dayOf };
  }, [shifts, zones, clientNames]);

  const placement = useMemo(
    () => placeShifts(shifts, assignments, dayKeys, (s) => cardTexts.dayOf.get(s.id) ?? ""),
    [shifts, assignments, dayKeys, cardTexts],
  );
  const rows = useMemo(
    () => boardRows(staff, placement.staffWithShifts, filter, hideEmpty),
    [staff, placement, filter, hideEmpty],
  );
  // Rows past the first screenfuls render from a deferred copy of the data: React fills them in
  // interruptible background work after the visible part has been drawn.
  const current = useMemo(() => ({ placement, texts: cardTexts.texts }), [placement, cardTexts]);
  const tail = useDeferredValue(current);
  const eager = useMemo(
    () =>
      eagerRowCount(
        placement,
        rows.map((r) => r.id),
        EAGER_LINES,
        EAGER_ROWS,
      ),
    [placement, rows],
  );

  // Every pointer and drag event is handled once, here, for the whole board: cells and cards
  // carry only data attributes, so a drag touches the DOM of two cells and renders nothing.
  const latest = useRef(props);
  useLayoutEffect(() => {
    latest.current = props;
  });
  const shiftById = useMemo(() => new Map(shifts.map((s) => [s.id, s])), [shifts]);
  const hovered = useRef<HTMLElement | null>(null);
  const [drag] = useState(() => new DragEligibility(getEligibility));
  const setHovered = (cell: HTMLElement | null) => {
    if (hovered.current === cell) return;
    hovered.current?.removeAttribute("data-over");
    cell?.setAttribute("data-over", "");
    hovered.current = cell;
    const { cellRow, day } = cell?.dataset ?? {};
    drag.hover(cell && cellRow && day ? { row: cellRow, day, rect: cell.getBoundingClientRect() } : null);
  };
  const cellOf = (target: EventTarget | null) =>
    target instanceof Element ? target.closest<HTMLElement>("[data-day][data-cell-row]") : null;
  const cardOf = (target: EventTarget | null) =>
    target instanceof Element ? target.closest<HTMLElement>("[data-shift-id]") : null;
  const dateOf = (day: string) => days[dayKeys.indexOf(day)];

  // Rows holding the selected or saving shift; the others keep their props and skip rendering.
  const marked = useMemo(() => {
    const rowsWith = (id: string | null) => {
      const set = new Set<string>();
      if (!id) return set;
      let assigned = false;
      for (const a of assignments) {
        if (a.shift_id === id) {
          set.add(a.staff_id);
          assigned = true;
        }
      }
      if (!assigned) set.add(OPEN_ROW);
      return set;
    };
    return { selected: rowsWith(selectedId), saving: rowsWith(savingId) };
  }, [assignments, selectedId, savingId]);

  const gridRef = useRef<HTMLDivElement>(null);

  // A long board draws only the staff rows near the viewport, a screen above and below, and
  // the rows that must stay (the focused one, the selected or saving shift's, a drag's source);
  // gaps as tall as the rows left out keep the scroll bar and every row's place. Printing
  // draws every row.
  const [printing, setPrinting] = useState(false);
  useEffect(() => {
    // Drawn before the browser lays the page out for printing.
    const before = () => flushSync(() => setPrinting(true));
    const after = () => setPrinting(false);
    window.addEventListener("beforeprint", before);
    window.addEventListener("afterprint", after);
    return () => {
      window.removeEventListener("beforeprint", before);
      window.removeEventListener("afterprint", after);
    };
  }, []);
  const windowed = rows.length > WINDOW_THRESHOLD && !printing;
  /** The viewport in pixels from the top of the first staff row, below the sticky header. */
  const [view, setView] = useState(() => ({ top: 0, height: window.innerHeight }));
  /** Measured heights of drawn rows, by row id and card lines (a row with more lines is re-measured). */
  const [measured, setMeasured] = useState<ReadonlyMap<string, number>>(() => new Map());
  /** The row holding the focus, and the last row brought into view for the keyboard. */
  const [keptRow, setKeptRow] = useState<string | null>(null);
  const [revealedRow, setRevealedRow] = useState<string | null>(null);
  const [dragRow, setDragRow] = useState<string | null>(null);
  const startRef = useRef<HTMLDivElement>(null);
  const headerRef = useRef<HTMLDivElement>(null);
  const rowIndex = useMemo(() => new Map(rows.map((r, i) => [r.id, i])), [rows]);
  const lineCounts = useMemo(() => rows.map((r) => rowLines(placement, r.id)), [rows, placement]);
  const offsets = useMemo(
    () =>
      windowed
        ? rowOffsets(
            rowHeights(
              lineCounts,
              rows.map((r, i) => measured.get(r.id + ":" + lineCounts[i])),
            ),
          )
        : [],
    [windowed, rows, lineCounts, measured],
  );
  const items = useMemo(() => {
    if (!windowed) return null;
    const pinned: number[] = [];
    const pin = (row: string | null) => {
      const index = row === null ? undefined : rowIndex.get(row);
      if (index !== undefined) pinned.push(index);
    };
    pin(keptRow);
    pin(revealedRow);
    pin(dragRow);
    for (const row of marked.selected) pin(row);
    for (const row of marked.saving) pin(row);
    return windowItems(offsets, visibleRows(offsets, view.top, view.height, view.height), pinned);
  }, [windowed, offsets, view, keptRow, revealedRow, dragRow, marked, rowIndex]);

  /** Where the staff rows begin in the scrolled content, the header's height and the viewport. */
  const geometry = useCallback(() => {
    const grid = gridRef.current;
    const start = startRef.current;
    if (!grid || !start) return null;
    const header = headerRef.current?.offsetHeight ?? 0;
    const begin = start.getBoundingClientRect().top - grid.getBoundingClientRect().top + grid.scrollTop;
    const height = Math.max(0, (grid.clientHeight || window.innerHeight) - header);
    return { grid, header, begin, top: grid.scrollTop + header - begin, height };
  }, []);
  const readView = useCallback(() => {
    const g = geometry();
    if (!g) return;
    // In steps of a quarter screen: scrolling within a step renders nothing.
    const step = Math.max(32, g.height / 4);
    const top = Math.max(0, Math.floor(g.top / step) * step);
    setView((v) => (v.top === top && v.height === g.height ? v : { top, height: g.height }));
  }, [geometry]);
  // Whenever other rows or contents are drawn: remember the heights of the rows drawn, and
  // where the viewport is. After the paint, so the first draw of new data is not held up by a
  // layout forced to measure it.
  useEffect(() => {
    if (!windowed) return;
    let changed: Map<string, number> | null = null;
    for (const element of gridRef.current?.querySelectorAll<HTMLElement>("[data-row]") ?? []) {
      const index = rowIndex.get(element.dataset.row ?? "");
      if (index === undefined) continue;
      const key = rows[index].id + ":" + lineCounts[index];
      const height = element.getBoundingClientRect().height;
      if (height > 0 && Math.abs((measured.get(key) ?? -1) - height) >= 0.5) {
        changed ??= new Map(measured);
        changed.set(key, height);
      }
    }
    if (changed) setMeasured(changed);
    readView();
  }, [windowed, readView, rowIndex, rows, lineCounts, measured, items, tail, props.daysOff]);
  useEffect(() => {
    const grid = gridRef.current;
    if (!windowed || !grid || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(readView);
    observer.observe(grid);
    return () => observer.disconnect();
  }, [windowed, readView]);
  /** Brings a row not drawn (or out of view) into view and keeps it drawn; the keyboard then focuses it. */
  const reveal = (row: string) => {
    const index = rowIndex.get(row);
    if (!windowed || index === undefined) return;
    setRevealedRow(row);
    const g = geometry();
    const top = g && revealTop(offsets, index, g.top, g.height);
    if (g && top !== null) g.grid.scrollTop = top + g.begin - g.header;
  };

  const layout = useMemo(
    () => ({
      rows: [OPEN_ROW, ...rows.map((r) => r.id)],
      cards: (row: string, day: number) => cellsOf(placement, row)[day].map((s) => s.id),
    }),
    [rows, placement],
  );
  const { onKeyDown, onFocus, liveRef, helpOpen, closeHelp } = useBoardKeyboard({
    gridRef,
    layout,
    dayKeys,
    dayLabels,
    rowName: (row) => (row === OPEN_ROW ? "Open shifts" : (staff.find((s) => s.id === row)?.full_name ?? "")),
    shiftById,
    onOpenCell: (day) => latest.current.onAddShift(days[day]),
    onOpenCard: (shift) => latest.current.onSelect(shift),
    onMove: (shiftId, row, target) => latest.current.onDrop(shiftId, row, target),
    onPaste: props.onPaste,
    reveal,
  });
  const onBoardFocus = (e: FocusEvent) => {
    onFocus(e);
    const row = cellOf(e.target)?.dataset.cellRow;
    if (windowed && row && row !== keptRow) setKeptRow(row);
    if (row === revealedRow) setRevealedRow(null);
  };

  const onClick = (e: MouseEvent) => {
    const card = cardOf(e.target);
    // Some engines do not focus a clicked button; the board's focus follows the click anyway.
    (card ?? cellOf(e.target))?.focus({ preventScroll: true });
    const shift = shiftById.get(card?.dataset.shiftId ?? "");
    if (shift) latest.current.onSelect(shift);
  };
  const onDoubleClick = (e: MouseEvent) => {
    const cell = cellOf(e.target);
    if (cell && e.target === cell && cell.dataset.day) latest.current.onAddShift(dateOf(cell.dataset.day));
  };
  const onDragStart = (e: DragEvent) => {
    const card = cardOf(e.target);
    const row = cellOf(e.target)?.dataset.cellRow;
    if (!card || !row) return;
    e.dataTransfer.setData(DRAG_TYPE, JSON.stringify({ shiftId: card.dataset.shiftId, row }));
    e.dataTransfer.effectAllowed = "move";
    const shift = shiftById.get(card.dataset.shiftId ?? "");
    if (shift) drag.begin(shift, dayKeys, latest.current.zones);
    if (windowed) setDragRow(row);
  };
  const onDragOver = (e: DragEvent) => {
    const cell = cellOf(e.target);
    if (!cell || !e.dataTransfer.types.includes(DRAG_TYPE)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = "move";
    setHovered(cell);
  };
  const onDragLeave = (e: DragEvent) => {
    // Leaving the board altogether (into the header or outside) clears the highlight.
    if (!(e.relatedTarget instanceof Node) || !e.currentTarget.contains(e.relatedTarget)) setHovered(null);
  };
  const onDrop = (e: DragEvent) => {
    const cell = cellOf(e.target);
    const reasons = cell ? drag.reasons(cell.dataset.cellRow ?? "", cell.dataset.day ?? "") : undefined;
    setHovered(null);
    drag.end();
    setDragRow(null);
    if (!cell) return;
    e.preventDefault();
    try {
      const data = JSON.parse(e.dataTransfer.getData(DRAG_TYPE)) as { shiftId?: unknown; row?: unknown };
      if (
        typeof data.shiftId === "string" &&
        typeof data.row === "string" &&
        cell.dataset.cellRow &&
        cell.dataset.day
      ) {
        latest.current.onDrop(
          data.shiftId,
          data.row,
          { row: cell.dataset.cellRow, day: cell.dataset.day },
          reasons,
        );
      }
    } catch {
      // Something other than a shift card was dropped here.
    }
  };

  const today = new Date();
  const openCells = cellsOf(placement, OPEN_ROW);

  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <div className="flex flex-wrap items-center gap-3 px-4 py-2">
        <label className="relative">
          <span className="sr-only">Filter staff</span>
          <Search className="pointer-events-none absolute top-1/2 left-2 h-4 w-4 -translate-y-1/2 text-gray-400" />
          <input
            type="search"
            value={filter}
            onChange={(e) => setFilter(e.target.value)}
            placeholder="Filter staff…"
            className="w-56 rounded-md border border-gray-300 bg-white py-1.5 pr-2 pl-8 text-sm outline-none focus:border-blue-500 focus:ring-2 focus:ring-blue-500/20 dark:border-gray-600 dark:bg-gray-800"
          />
        </label>
        <label className="flex items-center gap-2 text-sm text-gray-700 dark:text-gray-300">
          <input
            type="checkbox"
            checked={hideEmpty}
            onChange={(e) => setHideEmpty(e.target.checked)}
            className="h-4 w-4 rounded border-gray-300 accent-blue-600"
          />
          Hide staff without shifts
        </label>
        <span className="ml-auto text-xs text-gray-500 dark:text-gray-400">
          Drag across days to move · drag between rows to reassign · ? for keys
        </span>
      </div>
      <div
        className="min-h-0 flex-1 overflow-auto px-4 pb-4"
        data-testid="staff-board"
        ref={gridRef}
        onKeyDown={onKeyDown}
        onFocus={onBoardFocus}
        onClick={onClick}
        onDoubleClick={onDoubleClick}
        onDragStart={onDragStart}
        onDragOver={onDragOver}
        onDragLeave={onDragLeave}
        onDrop={onDrop}
        onDragEnd={() => {
          setHovered(null);
          drag.end();
          setDragRow(null);
        }}
        onScroll={windowed ? readView : undefined}
      >
        <div
          className="min-w-[860px] rounded-lg border border-gray-200 dark:border-gray-700"
          role="grid"
          aria-rowcount={windowed ? rows.length + 2 : undefined}
        >
          <div
            ref={headerRef}
            className="sticky top-0 z-10 grid border-b border-gray-200 bg-gray-50/95 backdrop-blur dark:border-gray-700 dark:bg-gray-900/95"
            style={{ gridTemplateColumns: COLUMNS }}
            role="row"
            aria-rowindex={windowed ? 1 : undefined}
          >
            <div
              className="px-3 py-2 text-xs font-medium tracking-wide text-gray-500 uppercase dark:text-gray-400"
              role="columnheader"
            >
              Staff
            </div>
            {days.map((day) => (
              <div
                key={day.getTime()}
                role="columnheader"
                className="border-l border-gray-200 dark:border-gray-700"
              >
                <button
                  type="button"
                  title={"Add shift on " + format(day, "MMM d")}
                  onClick={() => latest.current.onAddShift(day)}
                  className="flex w-full items-center justify-center gap-1.5 px-2 py-2 text-sm hover:bg-gray-100 dark:hover:bg-gray-800"
                >
                  <span className="text-gray-500 dark:text-gray-400">{format(day, "EEE")}</span>
                  <span
                    className={
                      isSameDay(day, today)
                        ? "flex h-6 w-6 items-center justify-center rounded-full bg-blue-600 font-semibold text-white"
                        : "font-semibold"
                    }
                  >
                    {format(day, "d")}
                  </span>
                </button>
              </div>
            ))}
          </div>
          <BoardRow
            row={OPEN_ROW}
            cells={openCells}
            dayKeys={dayKeys}
            dayLabels={dayLabels}
            texts={cardTexts.texts}
            splitIds={splitIds}
            selectedId={marked.selected.has(OPEN_ROW) ? selectedId : null}
            savingId={marked.saving.has(OPEN_ROW) ? savingId : null}
            anySaving={savingId !== null}
            openCount={placement.openCount}
            windowed={windowed}
            ariaRowIndex={windowed ? 2 : undefined}
          />
          {(items ?? rows.map((_, index) => ({ kind: "row" as const, index }))).map((item) => {
            if (item.kind === "gap")
              return (
                <div
                  key={item.key}
                  ref={item.key === "gap-start" ? startRef : undefined}
                  role="presentation"
                  aria-hidden
                  style={{ height: item.height }}
                />
              );
            const { index } = item;
            const person = rows[index];
            return (
              <BoardRow
                key={person.id}
                row={person.id}
                cells={cellsOf(index < eager ? placement : tail.placement, person.id)}
                dayKeys={dayKeys}
                dayLabels={dayLabels}
                texts={index < eager ? cardTexts.texts : tail.texts}
                splitIds={splitIds}
                selectedId={marked.selected.has(person.id) ? selectedId : null}
                savingId={marked.saving.has(person.id) ? savingId : null}
                anySaving={savingId !== null}
                person={person}
                daysOff={props.daysOff?.get(person.id)}
                windowed={windowed}
                ariaRowIndex={windowed ? index + 3 : undefined}
              />
            );
          })}
          {rows.length === 0 && (
            <p className="px-4 py-6 text-center text-sm text-gray-500 dark:text-gray-400">
              No staff match this filter.
            </p>
          )}
        </div>
        <DragReasons drag={drag} />
      </div>
      <div ref={liveRef} aria-live="polite" role="status" className="sr-only" />
      {helpOpen && <BoardKeysSheet onClose={closeHelp} />}
    </div>
  );
}

function OpenLabel({ count }: { count: number }) {
  return (
    <div className="flex items-start gap-2">
      <Users className="mt-0.5 h-4 w-4 shrink-0 text-amber-600" />
      <div>
        <div className="text-sm font-medium">Open shifts</div>
        <div className="text-xs text-gray-500 dark:text-gray-400">{count} unassigned</div>
      </div>
    </div>
  );
}

function StaffLabel({ person }: { person: BoardStaff }) {
  return (
    <div className="flex min-w-0 items-start gap-2">
      <UserRound className="mt-0.5 h-4 w-4 shrink-0 text-gray-400" />
      <div className="min-w-0">
        <div className="truncate text-sm font-medium">
          {person.full_name}
          {!person.active && <span className="font-normal text-gray-500"> (inactive)</span>}
        </div>
        {person.employment_type && (
          <div className="truncate text-xs text-gray-500 dark:text-gray-400">{person.employment_type}</div>
        )}
      </div>
    </div>
  );
}

interface BoardRowProps {
  row: string;
  cells: readonly (readonly Shift[])[];
  dayKeys: readonly string[];
  dayLabels: readonly string[];
  texts: ReadonlyMap<string, CardText>;
  splitIds: ReadonlySet<string>;
  selectedId: string | null;
  savingId: string | null;
  anySaving: boolean;
  person?: BoardStaff;
  openCount?: number;
  daysOff?: ReadonlySet<string>;
  /** On a windowed board rows are measured, so each lays out in full (no content-visibility). */
  windowed: boolean;
  ariaRowIndex?: number;
}

const ROW_STYLE: CSSProperties = {
  gridTemplateColumns: COLUMNS,
  contentVisibility: "auto",
  containIntrinsicSize: "auto 64px",
};
const WINDOWED_ROW_STYLE: CSSProperties = { gridTemplateColumns: COLUMNS };

const BoardRow = memo(function BoardRow(props: BoardRowProps) {
  const { row, cells, dayKeys, person } = props;
  return (
    <div
      className="grid border-b border-gray-200 last:border-b-0 dark:border-gray-700"
      style={props.windowed ? WINDOWED_ROW_STYLE : ROW_STYLE}
      role="row"
      aria-rowindex={props.ariaRowIndex}
      data-row={row}
    >
      <div className="sticky left-0 z-[1] bg-white px-3 py-2 dark:bg-gray-900" role="rowheader">
        {person ? <StaffLabel person={person} /> : <OpenLabel count={props.openCount ?? 0} />}
      </div>
      {dayKeys.map((day, i) => (
        <BoardCell
          key={day}
          row={row}
          day={day}
          label={`${person ? person.full_name : "Open shifts"}, ${props.dayLabels[i]}`}
          shifts={cells[i]}
          texts={props.texts}
          splitIds={props.splitIds}
          selectedId={props.selectedId}
          savingId={props.savingId}
          anySaving={props.anySaving}
          dayOff={props.daysOff?.has(day) ?? false}
        />
      ))}
    </div>
  );
});

interface BoardCellProps {
  row: string;
  day: string;
  label: string;
  shifts: readonly Shift[];
  texts: ReadonlyMap<string, CardText>;
  splitIds: ReadonlySet<string>;
  selectedId: string | null;
  savingId: string | null;
  anySaving: boolean;
  dayOff?: boolean;
}

const BoardCell = memo(function BoardCell(props: BoardCellProps) {
  const { row, day, shifts } = props;
  return (
    <div
      role="gridcell"
      tabIndex={-1}
      data-day={day}
      data-cell-row={row}
      className="flex min-h-14 flex-col gap-1 border-l border-gray-200 p-1 outline-none focus-visible:bg-blue-50/60 focus-visible:ring-2 focus-visible:ring-blue-600 focus-visible:ring-inset dark:focus-visible:bg-blue-950/40 dark:focus-visible:ring-blue-400 data-over:bg-blue-50 data-over:ring-2 data-over:ring-blue-400 data-over:ring-inset dark:border-gray-700 dark:data-over:bg-blue-950/40"
    >
      {/* Read first when the cell takes the focus; a label would hide the cards' own text. */}
      <span className="sr-only">{props.label}</span>
      {props.dayOff && (
        <span className="rounded bg-violet-100 px-1.5 py-0.5 text-[11px] font-medium text-violet-900 dark:bg-violet-900/50 dark:text-violet-100">
          Time off
        </span>
      )}
      {shifts.map((shift) => (
        <ShiftCard
          key={shift.id}
          shift={shift}
          text={props.texts.get(shift.id)}
          split={props.splitIds.has(shift.id)}
          selected={shift.id === props.selectedId}
          saving={shift.id === props.savingId}
          draggable={isDraggable(shift, props.anySaving)}
        />
      ))}
    </div>
  );
});

interface ShiftCardProps {
  shift: Shift;
  text: CardText | undefined;
  split: boolean;
  selected: boolean;
  saving: boolean;
  draggable: boolean;
}

export const ShiftCard = memo(function ShiftCard(props: ShiftCardProps) {
  const { shift, text, split, selected, saving, draggable } = props;
  const marker = statusMarker(shift.status);
  return (
    <button
      type="button"
      tabIndex={-1}
      draggable={draggable}
      data-shift-id={shift.id}
      className={
        "w-full min-w-0 overflow-hidden rounded-md border px-1.5 py-1 text-left text-xs leading-tight shadow-xs transition-shadow hover:shadow-md " +
        statusTone(shift.status).block +
        (selected ? " ring-2 ring-blue-500 ring-offset-1 dark:ring-offset-gray-900" : "") +
        (saving ? " animate-pulse" : "") +
        (draggable ? " cursor-grab active:cursor-grabbing" : " cursor-pointer") +
        " focus-visible:outline-2 focus-visible:outline-offset-1 focus-visible:outline-blue-600 dark:focus-visible:outline-blue-400"
      }
    >
      <div className="font-medium">
        <span className="whitespace-nowrap">{text?.times}</span>
        {text?.suffix}
        {shift.series_id && " ↻"}
        {split && (
          <span title="Split into service segments">
            {" "}
            <span className="sr-only">⫲</span>
            <Columns2 aria-hidden className="inline h-3 w-3 align-[-2px]" />
          </span>
        )}
      </div>
      {text?.client && <div className="truncate opacity-80">{text.client}</div>}
      {marker && <div className="truncate opacity-80">{marker}</div>}
    </button>
  );
});
