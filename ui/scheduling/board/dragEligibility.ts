// Who can take a dragged shift, day by day. At drag start the board asks the service once per
// week day, in parallel — for the card's own window and for the same wall-clock time on the
// other days, in the shift's zone — and keeps the answers for the drag. Moving the pointer
// only reads them, so entering a row never sends a request.
import type { Eligibility, EligibilityReason, Shift } from "../types";
import { OPEN_ROW, planDrop, type ZoneOps } from "./boardModel";

export type ReasonTone = "red" | "amber";

/** Time off and a clash with another shift are hard stops; the rest are judgement calls. */
export function reasonTone(code: string): ReasonTone {
  return code === "time_off" || code === "overlap" ? "red" : "amber";
}

/** The tone of a set of reasons: red when any is red; null for none. */
export function worstTone(reasons: readonly EligibilityReason[]): ReasonTone | null {
  if (reasons.length === 0) return null;
  return reasons.some((r) => reasonTone(r.code) === "red") ? "red" : "amber";
}

export interface DayWindow {
  /** yyyy-MM-dd of the board's day. */
  day: string;
  /** Null for the card's own day: the shift's window as stored. */
  window: { startAt: string; endAt: string } | null;
}

/** The window the shift would have on each day: its wall-clock start and length kept. */
export function dragWindows(shift: Shift, dayKeys: readonly string[], zones: ZoneOps): DayWindow[] {
  return dayKeys.map((day) => {
    // The row is unchanged, so a plan exists only when the day moves.
    const plan = planDrop(shift, OPEN_ROW, { row: OPEN_ROW, day }, zones, () => undefined);
    return { day, window: plan ? { startAt: plan.startAt, endAt: plan.endAt } : null };
  });
}

export type FetchEligibility = (
  shiftId: string,
  window?: { startAt: string; endAt: string },
) => Promise<Eligibility[]>;

export interface HoverState {
  row: string;
  day: string;
  /** Where to draw: the cell's box in the viewport. */
  rect: { left: number; top: number; bottom: number; width: number };
  /** Undefined while that day's answer is still on its way. */
  reasons: readonly EligibilityReason[] | undefined;
}

/**
 * The answers of one drag and the cell under the pointer, as a small store the reasons
 * overlay subscribes to (the board itself never re-renders during a drag).
 */
export class DragEligibility {
  private byDay = new Map<string, Map<string, Eligibility>>();
  private generation = 0;
  private hovered: HoverState | null = null;
  private listeners = new Set<() => void>();

  constructor(private readonly fetch: FetchEligibility) {}

  /** Starts a drag: one request per day, all at once; answers of an earlier drag are dropped. */
  begin(shift: Shift, dayKeys: readonly string[], zones: ZoneOps): void {
    const generation = ++this.generation;
    this.byDay = new Map();
    for (const { day, window } of dragWindows(shift, dayKeys, zones)) {
      this.fetch(shift.id, window ?? undefined).then(
        (entries) => {
          if (generation !== this.generation) return;
          this.byDay.set(day, new Map(entries.map((e) => [e.staff_id, e])));
          if (this.hovered?.day === day) this.refresh();
        },
        (error: unknown) => console.error("Failed to load eligibility", error),
      );
    }
  }

  /** The reasons a person cannot take the shift on that day; [] for the open row or anyone fit. */
  reasons(row: string, day: string): readonly EligibilityReason[] | undefined {
    if (row === OPEN_ROW) return [];
    const answers = this.byDay.get(day);
    if (!answers) return undefined;
    return answers.get(row)?.reasons ?? [];
  }

  /** The pointer entered a cell (or left the board, with null). */
  hover(cell: { row: string; day: string; rect: HoverState["rect"] } | null): void {
    if (cell === null) {
      if (this.hovered === null) return;
      this.hovered = null;
    } else {
      if (this.hovered?.row === cell.row && this.hovered.day === cell.day) return;
      this.hovered = { ...cell, reasons: this.reasons(cell.row, cell.day) };
    }
    this.emit();
  }

  end(): void {
    this.generation += 1;
    this.byDay = new Map();
    this.hover(null);
  }

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly snapshot = (): HoverState | null => this.hovered;

  private refresh(): void {
    if (!this.hovered) return;
    this.hovered = { ...this.hovered, reasons: this.reasons(this.hovered.row, this.hovered.day) };
    this.emit();
  }

  private emit(): void {
    for (const listener of this.listeners) listener();
  }
}
