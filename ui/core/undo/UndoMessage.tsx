// The success message of a bulk action: its text with "Undo" for a minute, then it goes.
// Undoing shows the service's text when it refuses (a shift changed since, say), which stays
// until it is dismissed.
import { CheckCircle2, X } from "lucide-react";
import { useEffect, useState } from "react";
import { errorText } from "../dialogs/errorText";
import { undoChangeSet, undoOffered, undoRemainingMs } from "./changeSets";

export interface UndoableChange {
  /** The success message, e.g. "Published 3 drafts." */
  text: string;
  changeSetId: string;
  /** Date.now() when the action completed. */
  shownAt: number;
}

export function UndoMessage({
  change,
  onUndone,
  onGone,
}: {
  change: UndoableChange;
  /** After a successful undo: reload what the screen shows. */
  onUndone: () => void;
  /** The message has nothing more to say. */
  onGone: () => void;
}) {
  const [phase, setPhase] = useState<"offered" | "undoing" | "undone" | "refused">("offered");
  const [error, setError] = useState("");

  // The offer ends a minute after the action; an undo under way or its answer stays.
  useEffect(() => {
    if (phase !== "offered") return;
    const left = undoRemainingMs(change.shownAt, Date.now());
    if (left === 0) {
      onGone();
      return;
    }
    const timer = setTimeout(onGone, left);
    return () => clearTimeout(timer);
  }, [change.shownAt, phase, onGone]);

  useEffect(() => {
    if (phase !== "undone") return;
    const timer = setTimeout(onGone, 5_000);
    return () => clearTimeout(timer);
  }, [phase, onGone]);

  const undo = async () => {
    if (!undoOffered(change.shownAt, Date.now())) return;
    setPhase("undoing");
    try {
      await undoChangeSet(change.changeSetId);
      setPhase("undone");
      onUndone();
    } catch (e) {
      setError(errorText(e, "Failed to undo"));
      setPhase("refused");
    }
  };

  if (phase === "refused") {
    return (
      <div
        role="alert"
        className="flex items-start gap-2 border-b border-red-200 bg-red-50 px-4 py-2 text-sm text-red-800 dark:border-red-900 dark:bg-red-950/40 dark:text-red-200"
      >
        <span className="flex-1">{error}</span>
        <button
          type="button"
          aria-label="Dismiss"
          onClick={onGone}
          className="rounded p-0.5 hover:bg-red-100 dark:hover:bg-red-900/60"
        >
          <X className="h-4 w-4" />
        </button>
      </div>
    );
  }
  return (
    <div
      role="status"
      className="flex items-center gap-2 border-b border-green-200 bg-green-50 px-4 py-2 text-sm text-green-900 dark:border-green-900 dark:bg-green-950/40 dark:text-green-100"
    >
      <CheckCircle2 className="h-4 w-4 shrink-0 text-green-600 dark:text-green-400" aria-hidden="true" />
      <span className="flex-1">{phase === "undone" ? "Undone." : change.text}</span>
      {phase !== "undone" && (
        <button
          type="button"
          disabled={phase === "undoing"}
          onClick={() => void undo()}
          className="rounded-md border border-green-300 bg-white px-2.5 py-1 text-xs font-semibold text-green-800 hover:bg-green-100 disabled:opacity-60 dark:border-green-800 dark:bg-gray-900 dark:text-green-200 dark:hover:bg-green-900/50"
        >
          {phase === "undoing" ? "Undoing…" : "Undo"}
        </button>
      )}
    </div>
  );
}
