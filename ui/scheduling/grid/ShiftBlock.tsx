import { memo, type KeyboardEvent, type PointerEvent } from "react";
import { isLockedShift, type Shift } from "../types";
import { BLOCK_INSET_PX, RESIZE_HANDLE_PX } from "./constants";
import type { DragMode } from "./dragMath";
import type { BlockPlacement } from "./laneLayout";
import { statusMarker, statusTone } from "./statusStyles";
import { formatWall, type WallMinutes } from "./wallTime";

export interface BlockView {
  shift: Shift;
  start: WallMinutes;
  end: WallMinutes;
  /** " EST" and the like when the shift's zone differs from the computer's, else "". */
  zoneSuffix: string;
  subtitle: string | null;
}

interface ShiftBlockProps {
  view: BlockView;
  placement: BlockPlacement;
  selected: boolean;
  saving: boolean;
  dragging: boolean;
  /** A save is running somewhere on the grid: no block takes a press. */
  busy: boolean;
  onPress: (shift: Shift, mode: DragMode, event: PointerEvent<HTMLElement>) => void;
  onActivate: (shift: Shift) => void;
}

export function blockTimeText(view: Pick<BlockView, "start" | "end" | "zoneSuffix">): string {
  return `${formatWall(view.start, "h:mm a")} – ${formatWall(view.end, "h:mm a")}${view.zoneSuffix}`;
}

function ShiftBlockImpl({
  view,
  placement,
  selected,
  saving,
  dragging,
  busy,
  onPress,
  onActivate,
}: ShiftBlockProps) {
  const { shift } = view;
  const locked = isLockedShift(shift);
  const inert = locked || busy;
  const tone = statusTone(shift.status);
  const marker = statusMarker(shift.status);
  const timeText = blockTimeText(view);

  const handlePointerDown = (event: PointerEvent<HTMLElement>) => {
    if (inert) return;
    const mode = (event.target as HTMLElement).dataset.dragMode as DragMode | undefined;
    onPress(shift, mode ?? "move", event);
  };
  const handleKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    if (inert || (event.key !== "Enter" && event.key !== " ")) return;
    event.preventDefault();
    onActivate(shift);
  };

  return (
    <div
      role="button"
      tabIndex={locked ? -1 : 0}
      aria-label={timeText}
      title={[timeText, view.subtitle, marker, shift.series_id ? "↻ Recurring" : null, shift.notes]
        .filter(Boolean)
        .join("\n")}
      aria-disabled={inert || undefined}
      aria-pressed={selected}
      data-shift-id={shift.id}
      onPointerDown={handlePointerDown}
      onKeyDown={handleKeyDown}
      // A double click on a block must not reach the column (which would add a shift).
      onDoubleClick={(event) => event.stopPropagation()}
      className={[
        "group absolute flex overflow-hidden rounded-md border text-left text-xs leading-tight select-none",
        "transition-[box-shadow,transform] duration-100 focus-visible:outline-2 focus-visible:outline-offset-1 focus-visible:outline-indigo-500",
        tone.block,
        locked ? "cursor-default" : busy ? "cursor-progress" : "cursor-grab active:cursor-grabbing",
        selected ? "ring-2 ring-indigo-500 ring-offset-1 ring-offset-white dark:ring-offset-gray-900" : "",
        saving ? "animate-pulse" : "",
        dragging ? "z-30 scale-[1.01] shadow-xl shadow-gray-900/20 dark:shadow-black/50" : "z-10 shadow-sm",
      ].join(" ")}
      style={{
        top: placement.top,
        height: placement.height,
        left: `calc(${placement.leftPercent}% + ${BLOCK_INSET_PX}px)`,
        width: `calc(${placement.widthPercent}% - ${2 * BLOCK_INSET_PX}px)`,
        touchAction: "none",
        // Each block is sized from outside: its contents never change the layout around it,
        // which keeps a drag from re-laying out the other blocks.
        contain: "strict",
      }}
    >
      <span aria-hidden className={`w-1 shrink-0 ${tone.accent}`} />
      <span className={`min-w-0 flex-1 px-1.5 ${placement.compact ? "py-px" : "py-1"}`}>
        <span
          className={`block font-semibold tabular-nums ${placement.compact ? "truncate" : "line-clamp-2"}`}
        >
          {timeText}
        </span>
        {!placement.compact && (
          <>
            {view.subtitle && <span className="block truncate opacity-90">{view.subtitle}</span>}
            {marker && <span className="block truncate font-medium">{marker}</span>}
            {shift.series_id && <span className="block truncate opacity-75">↻ Recurring</span>}
            {shift.notes && <span className="block truncate italic opacity-75">{shift.notes}</span>}
          </>
        )}
      </span>
      {!locked && (
        <>
          <span
            aria-hidden
            data-drag-mode="resize-start"
            className="absolute inset-x-0 top-0 cursor-ns-resize"
            style={{ height: RESIZE_HANDLE_PX }}
          />
          <span
            aria-hidden
            data-drag-mode="resize-end"
            className="absolute inset-x-0 bottom-0 cursor-ns-resize after:absolute after:bottom-0.5 after:left-1/2 after:h-0.5 after:w-6 after:-translate-x-1/2 after:rounded-full after:bg-current after:opacity-0 group-hover:after:opacity-30"
            style={{ height: RESIZE_HANDLE_PX }}
          />
        </>
      )}
    </div>
  );
}

function samePlacement(a: BlockPlacement, b: BlockPlacement): boolean {
  return (
    a.top === b.top &&
    a.height === b.height &&
    a.leftPercent === b.leftPercent &&
    a.widthPercent === b.widthPercent &&
    a.compact === b.compact
  );
}

/** Re-renders only when what it draws changes, so a drag repaints the moved block and its neighbours. */
export const ShiftBlock = memo(
  ShiftBlockImpl,
  (a, b) =>
    a.view === b.view &&
    samePlacement(a.placement, b.placement) &&
    a.selected === b.selected &&
    a.saving === b.saving &&
    a.dragging === b.dragging &&
    a.busy === b.busy &&
    a.onPress === b.onPress &&
    a.onActivate === b.onActivate,
);
