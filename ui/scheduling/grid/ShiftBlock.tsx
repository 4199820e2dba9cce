import { memo, type KeyboardEvent, type PointerEvent } from "react";
import { isLockedShift, type Shift } from "../types";
import { BLOCK_INSET_PX } from "./constants";
import { pressMode, type DragMode } from "./dragMath";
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

const RESIZE_STRIPS =
  "before:absolute before:inset-x-0 before:top-0 before:h-1.5 before:cursor-ns-resize before:content-[''] " +
  "after:absolute after:inset-x-0 after:bottom-0 after:h-1.5 after:cursor-ns-resize after:content-['']";

/** In a narrow lane the time wraps; tall blocks have room for it to wrap further. */
function timeLineClass(placement: BlockPlacement): string {
  if (placement.compact) return "block truncate";
  return placement.height < 60 ? "line-clamp-2" : "line-clamp-4";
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
    // The 6 px strips along the top and bottom edge are drawn by ::before and ::after, so the
    // press lands on the block itself and its position says which strip it was.
    const rect = event.currentTarget.getBoundingClientRect();
    onPress(shift, pressMode(event.clientY - rect.top, rect.height), event);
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
        "absolute overflow-hidden rounded-md border border-l-4 px-1.5 text-left text-xs leading-tight select-none",
        placement.compact ? "py-px" : "py-1",
        "transition-[box-shadow,transform] duration-100 focus-visible:outline-2 focus-visible:outline-offset-1 focus-visible:outline-indigo-500",
        tone.block,
        tone.edge,
        locked ? "" : RESIZE_STRIPS,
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
      <span className={`font-semibold tabular-nums ${timeLineClass(placement)}`}>{timeText}</span>
      {!placement.compact && (
        <>
          {view.subtitle && <span className="block truncate opacity-90">{view.subtitle}</span>}
          {marker && <span className="block truncate font-medium">{marker}</span>}
          {shift.series_id && <span className="block truncate opacity-75">↻ Recurring</span>}
          {shift.notes && <span className="block truncate italic opacity-75">{shift.notes}</span>}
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
