// Block colours by shift status, shared by the time grid and the week board. The service type's
// colour is deliberately not used: status is what a scheduler scans for.

export interface StatusTone {
  /** Background, border and text of the block. */
  block: string;
  /** Colour of the block's thick left edge (a border-left colour). */
  edge: string;
}

const TONES: Record<string, StatusTone> = {
  draft: {
    block:
      "bg-gray-100 border-gray-300 text-gray-800 dark:bg-gray-700/70 dark:border-gray-500 dark:text-gray-100",
    edge: "border-l-gray-400 dark:border-l-gray-400",
  },
  published: {
    block:
      "bg-blue-50 border-blue-300 text-blue-950 dark:bg-blue-950/70 dark:border-blue-700 dark:text-blue-50",
    edge: "border-l-blue-500",
  },
  in_progress: {
    block:
      "bg-amber-50 border-amber-300 text-amber-950 dark:bg-amber-950/60 dark:border-amber-700 dark:text-amber-50",
    edge: "border-l-amber-500",
  },
  completed: {
    block:
      "bg-emerald-50 border-emerald-300 text-emerald-950 dark:bg-emerald-950/60 dark:border-emerald-700 dark:text-emerald-50",
    edge: "border-l-emerald-500",
  },
  missed: {
    block:
      "bg-rose-50 border-rose-300 text-rose-950 dark:bg-rose-950/60 dark:border-rose-700 dark:text-rose-50",
    edge: "border-l-rose-500",
  },
  cancelled: {
    block:
      // Dashed, not faded: a cancelled block stays readable.
      "bg-red-50 border-red-300 border-dashed text-red-900 dark:bg-red-950/40 dark:border-red-800 dark:text-red-200",
    edge: "border-l-red-300 dark:border-l-red-800",
  },
};

/** An unknown status looks like a draft. */
export function statusTone(status: string): StatusTone {
  return TONES[status] ?? TONES.draft;
}

/** The status line of a block, when the status has one. */
export function statusMarker(status: string): string | null {
  switch (status) {
    case "in_progress":
      return "● In progress";
    case "completed":
      return "✓ Completed";
    case "missed":
      return "⚠ Missed";
    default:
      return null;
  }
}
