import { memo, type PointerEvent } from "react";
import type { Shift } from "../types";
import { BLOCK_INSET_PX, DAY_HEIGHT, HOUR_HEIGHT } from "./constants";
import type { DragMode } from "./dragMath";
import type { BlockPlacement } from "./laneLayout";
import { ShiftBlock, type BlockView } from "./ShiftBlock";

export interface ColumnBlock {
  view: BlockView;
  placement: BlockPlacement;
}

interface DayColumnProps {
  date: Date;
  label: string;
  blocks: readonly ColumnBlock[];
  /** Where the dragged block sat before the drag, drawn as a faint outline. */
  ghost: BlockPlacement | null;
  selectedId: string | null;
  savingId: string | null;
  draggingId: string | null;
  busy: boolean;
  onPress: (shift: Shift, mode: DragMode, event: PointerEvent<HTMLElement>) => void;
  onActivate: (shift: Shift) => void;
  onAddShift?: (date: Date) => void;
}

// Hour lines as one background instead of 24 elements per column.
const HOUR_LINES = `repeating-linear-gradient(to bottom, transparent 0, transparent ${HOUR_HEIGHT - 1}px, var(--grid-line) ${HOUR_HEIGHT - 1}px, var(--grid-line) ${HOUR_HEIGHT}px)`;

function DayColumnImpl({
  date,
  label,
  blocks,
  ghost,
  selectedId,
  savingId,
  draggingId,
  busy,
  onPress,
  onActivate,
  onAddShift,
}: DayColumnProps) {
  return (
    <div
      role="group"
      aria-label={label}
      onDoubleClick={onAddShift ? () => onAddShift(date) : undefined}
      className="relative border-l border-gray-200 [--grid-line:var(--color-gray-200)] dark:border-gray-800 dark:[--grid-line:var(--color-gray-800)]"
      style={{ height: DAY_HEIGHT, backgroundImage: HOUR_LINES }}
    >
      {ghost && (
        <div
          aria-hidden
          className="pointer-events-none absolute rounded-md border-2 border-dashed border-indigo-400/70 bg-indigo-400/5"
          style={{
            top: ghost.top,
            height: ghost.height,
            left: `calc(${ghost.leftPercent}% + ${BLOCK_INSET_PX}px)`,
            width: `calc(${ghost.widthPercent}% - ${2 * BLOCK_INSET_PX}px)`,
          }}
        />
      )}
      {blocks.map(({ view, placement }) => (
        <ShiftBlock
          key={view.shift.id}
          view={view}
          placement={placement}
          selected={view.shift.id === selectedId}
          saving={view.shift.id === savingId}
          dragging={view.shift.id === draggingId}
          busy={busy}
          onPress={onPress}
          onActivate={onActivate}
        />
      ))}
    </div>
  );
}

export const DayColumn = memo(DayColumnImpl);
