// The reasons a person cannot take a dragged shift, drawn beside the cell under the pointer, and
// the same list for the drop confirmation and the panel's candidates.
import { useSyncExternalStore } from "react";
import type { EligibilityReason } from "../types";
import { reasonTone, worstTone, type DragEligibility } from "./dragEligibility";

const TEXT_TONES = {
  red: "text-red-700 dark:text-red-300",
  amber: "text-amber-800 dark:text-amber-300",
} as const;

const BOX_TONES = {
  red: "border-red-300 bg-red-50 dark:border-red-800 dark:bg-red-950",
  amber: "border-amber-300 bg-amber-50 dark:border-amber-700 dark:bg-amber-950",
} as const;

export function ReasonList({
  reasons,
  className = "",
}: {
  reasons: readonly EligibilityReason[];
  className?: string;
}) {
  return (
    <ul className={`space-y-0.5 text-xs ${className}`}>
      {reasons.map((reason) => (
        <li
          key={reason.code + reason.text}
          className={TEXT_TONES[reasonTone(reason.code)]}
          data-reason={reason.code}
        >
          {reason.text}
        </li>
      ))}
    </ul>
  );
}

/** Follows the drag's store; only this small box re-renders while the pointer moves. */
export function DragReasons({ drag }: { drag: DragEligibility }) {
  const hovered = useSyncExternalStore(drag.subscribe, drag.snapshot);
  if (!hovered?.reasons || hovered.reasons.length === 0) return null;
  const tone = worstTone(hovered.reasons) ?? "amber";
  return (
    <div
      role="status"
      aria-label="Why this person cannot take the shift"
      className={`pointer-events-none fixed z-30 max-w-64 rounded-md border px-2 py-1.5 shadow-md ${BOX_TONES[tone]}`}
      style={{
        left: hovered.rect.left,
        top: hovered.rect.bottom + 2,
        minWidth: Math.min(hovered.rect.width, 256),
      }}
    >
      <ReasonList reasons={hovered.reasons} />
    </div>
  );
}
