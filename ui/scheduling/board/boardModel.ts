// The staff board's placement of shifts into rows and day cells, its rows, and
// the plan of a drop. Times are wall-clock times in each shift's own zone.
import { formatWall, minuteOfDay, wallDateText, type WallMinutes } from "../grid/wallTime";
import type { RangeAssignment, Shift } from "../types";

export const OPEN_ROW = "open";

export interface BoardStaff {
  id: string;
  full_name: string;
  active: boolean;
  employment_type: string | null;
}

/**
 * The zone operations the board needs; the screen binds them to the
 * organisation's zone cache. Wall clocks travel as wall minutes so that no
 * arithmetic passes through the computer's own zone (whose daylight-saving
 * days would otherwise shift a shift drawn in another zone).
 */
export interface ZoneOps {
  zoneOf(shift: Shift): string;
  wall(instant: string, zone: string): WallMinutes;
  instantOf(wall: WallMinutes, zone: string): string;
  suffix(zone: string, instant: Date): string;
}

export interface Placement {
  /** Row id (staff id or OPEN_ROW) → seven cells of shifts, each sorted by start instant. */
  cells: Map<string, Shift[][]>;
  /** Staff with at least one shift this week. */
  staffWithShifts: Set<string>;
  /** Shift cards in the open row. */
  openCount: number;
}

const EMPTY_CELLS: readonly Shift[][] = Object.freeze(
  Array.from({ length: 7 }, () => Object.freeze([]) as never),
);

export function cellsOf(placement: Placement, row: string): readonly Shift[][] {
  return placement.cells.get(row) ?? EMPTY_CELLS;
}

/**
 * A shift's day is the week day whose date equals its wall-clock start date in
 * its own zone; a shift outside the week is left out. Unassigned shifts go to
 * the open row, others to the row of every assigned person.
 */
export function placeShifts(
  shifts: readonly Shift[],
  assignments: readonly RangeAssignment[],
  days: readonly string[],
  dayKeyOf: (shift: Shift) => string,
): Placement {
  const dayIndex = new Map(days.map((d, i) => [d, i]));
  const staffOf = new Map<string, string[]>();
  for (const a of assignments) {
    const list = staffOf.get(a.shift_id);
    if (list) {
      if (!list.includes(a.staff_id)) list.push(a.staff_id);
    } else staffOf.set(a.shift_id, [a.staff_id]);
  }
  const cells = new Map<string, Shift[][]>();
  const staffWithShifts = new Set<string>();
  let openCount = 0;
  const put = (row: string, day: number, shift: Shift) => {
    let rowCells = cells.get(row);
    if (!rowCells) {
      rowCells = Array.from({ length: 7 }, () => []);
      cells.set(row, rowCells);
    }
    rowCells[day].push(shift);
  };
  for (const shift of shifts) {
    const day = dayIndex.get(dayKeyOf(shift));
    if (day === undefined) continue;
    const staff = staffOf.get(shift.id);
    if (!staff) {
      put(OPEN_ROW, day, shift);
      openCount += 1;
      continue;
    }
    for (const id of staff) {
      put(id, day, shift);
      staffWithShifts.add(id);
    }
  }
  for (const rowCells of cells.values()) {
    for (const cell of rowCells) cell.sort((a, b) => Date.parse(a.start_at) - Date.parse(b.start_at));
  }
  return { cells, staffWithShifts, openCount };
}

/** A row's card lines: the cards of its fullest day, and at least one. */
export function rowLines(placement: Placement, row: string): number {
  let lines = 1;
  for (const cell of cellsOf(placement, row)) if (cell.length > lines) lines = cell.length;
  return lines;
}

/**
 * How many staff rows (in board order) to draw with new data at once: about a screenful.
 * A row is as tall as its fullest day, one line per card and at least one; the open row
 * comes first and counts too, so a long open row leaves the staff rows below it for the
 * background pass. Never more than `maxRows`.
 */
export function eagerRowCount(
  placement: Placement,
  rowIds: readonly string[],
  lineBudget: number,
  maxRows: number,
): number {
  const lines = (row: string) => rowLines(placement, row);
  let used = lines(OPEN_ROW);
  let count = 0;
  while (count < rowIds.length && count < maxRows && used < lineBudget) {
    used += lines(rowIds[count]);
    count += 1;
  }
  return count;
}

const collator = new Intl.Collator(undefined, { sensitivity: "base" });

/** Active staff and anyone with a shift this week, by name; then the filter and hide-empty apply. */
export function boardRows(
  staff: readonly BoardStaff[],
  staffWithShifts: ReadonlySet<string>,
  filter: string,
  hideEmpty: boolean,
): BoardStaff[] {
  const query = filter.trim().toLowerCase();
  return staff
    .filter((s) => s.active || staffWithShifts.has(s.id))
    .sort((a, b) => collator.compare(a.full_name, b.full_name))
    .filter((s) => !query || s.full_name.toLowerCase().includes(query))
    .filter((s) => !hideEmpty || staffWithShifts.has(s.id));
}

export interface DropTarget {
  row: string;
  /** yyyy-MM-dd of the day cell. */
  day: string;
}

export interface DropPlan {
  shift: Shift;
  moved: boolean;
  startAt: string;
  endAt: string;
  fromStaff: string | null;
  toStaff: string | null;
  /** A series shift moved to another day asks which occurrences change. */
  needsScope: boolean;
  message: string;
}

const lower = (w: WallMinutes, pattern: string) => formatWall(w, pattern).toLowerCase();

/** What a drop does, or null when it changes nothing. */
export function planDrop(
  shift: Shift,
  sourceRow: string,
  target: DropTarget,
  zones: ZoneOps,
  nameOf: (staffId: string) => string | undefined,
): DropPlan | null {
  const zone = zones.zoneOf(shift);
  const wallStart = zones.wall(shift.start_at, zone);
  const oldDay = wallDateText(wallStart);
  const moved = target.day !== oldDay;
  const rowChanged = target.row !== sourceRow;
  if (!moved && !rowChanged) return null;

  let startAt = shift.start_at;
  let endAt = shift.end_at;
  const sentences: string[] = [];
  if (moved) {
    const [y, m, d] = target.day.split("-").map(Number);
    const targetMidnight = Date.UTC(y, m - 1, d) / 60000;
    startAt = zones.instantOf(targetMidnight + minuteOfDay(wallStart), zone);
    const length = Math.round((Date.parse(shift.end_at) - Date.parse(shift.start_at)) / 60000);
    endAt = new Date(Date.parse(startAt) + length * 60000).toISOString();
    const newStart = zones.wall(startAt, zone);
    const newEnd = zones.wall(endAt, zone);
    sentences.push(
      `Move it from ${formatWall(wallStart, "EEE, MMM d")} to ${formatWall(newStart, "EEE, MMM d")} (` +
        `${lower(newStart, "h:mma")}–${lower(newEnd, "h:mma")}${zones.suffix(zone, new Date(startAt))}).`,
    );
  }
  const fromStaff = rowChanged && sourceRow !== OPEN_ROW ? sourceRow : null;
  const toStaff = rowChanged && target.row !== OPEN_ROW ? target.row : null;
  const fromName = fromStaff ? nameOf(fromStaff) : undefined;
  const toName = toStaff ? nameOf(toStaff) : undefined;
  if (fromName && toName) sentences.push(`Reassign it from ${fromName} to ${toName}.`);
  else if (toName) sentences.push(`Assign it to ${toName}.`);
  else if (fromName) sentences.push(`Unassign ${fromName} — the shift becomes open.`);

  return {
    shift,
    moved,
    startAt,
    endAt,
    fromStaff,
    toStaff,
    needsScope: moved && shift.series_id !== null,
    message: sentences.join(" "),
  };
}

/** Shifts that cannot be dragged on the board. */
export function isDraggable(shift: Shift, saving: boolean): boolean {
  return !saving && shift.status !== "completed" && shift.status !== "cancelled";
}
