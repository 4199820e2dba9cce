// Copies the previous seven days' manually created shifts into the shown week as drafts.
import { addDays, format } from "date-fns";
import { CheckCircle2 } from "lucide-react";
import { useState } from "react";
import { errorText } from "../../core/dialogs/errorText";
import { Modal } from "../../core/dialogs/Modal";
import { UNDO_HINT } from "../../core/undo/changeSets";
import type { UndoableChange } from "../../core/undo/UndoMessage";
import { copyWeek } from "../api";
import type { CopyWeekResult } from "../types";
import { copyWeekSummary, weekRangeText } from "./copyWeekText";

export function CopyWeekDialog({
  weekStart,
  onClose,
}: {
  weekStart: Date;
  /** `undoable`: the message (with "Undo") the screen shows once the dialog has closed. */
  onClose: (copied: boolean, undoable?: UndoableChange) => void;
}) {
  const source = addDays(weekStart, -7);
  const targetText = weekRangeText(weekStart);
  const sourceText = weekRangeText(source);
  const [copyAssignments, setCopyAssignments] = useState(true);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [result, setResult] = useState<CopyWeekResult | null>(null);
  const [copiedAt, setCopiedAt] = useState(0);

  const submit = async () => {
    setBusy(true);
    setError(null);
    try {
      setResult(
        await copyWeek({
          source_week_start: format(source, "yyyy-MM-dd"),
          target_week_start: format(weekStart, "yyyy-MM-dd"),
          copy_assignments: copyAssignments,
        }),
      );
      setCopiedAt(Date.now());
    } catch (e) {
      setError(errorText(e, "Failed to copy week"));
    } finally {
      setBusy(false);
    }
  };

  const summary = result ? copyWeekSummary(result, targetText) : null;
  const close = () => {
    if (!result || !summary) return onClose(false);
    const undoable =
      result.change_set_id && result.shifts_created > 0
        ? { text: summary.headline, changeSetId: result.change_set_id, shownAt: copiedAt }
        : undefined;
    onClose(true, undoable);
  };
  const buttonBase = "rounded-md px-3 py-1.5 text-sm font-medium disabled:opacity-60";
  const primary = buttonBase + " bg-blue-600 text-white hover:bg-blue-700";
  const secondary =
    buttonBase +
    " border border-gray-300 bg-white text-gray-700 hover:bg-gray-50 dark:border-gray-600 dark:bg-gray-800 dark:text-gray-200 dark:hover:bg-gray-700";

  return (
    <Modal
      title="Copy last week"
      width="md"
      onClose={close}
      footer={
        summary ? (
          <button type="button" className={primary} onClick={close}>
            Done
          </button>
        ) : (
          <>
            <button type="button" className={secondary} onClick={() => onClose(false)}>
              Cancel
            </button>
            <button type="button" className={primary} disabled={busy} onClick={() => void submit()}>
              {busy ? "Copying…" : "Copy shifts"}
            </button>
          </>
        )
      }
    >
      {summary ? (
        <div className="space-y-3 text-sm">
          <p className="flex items-start gap-2 font-medium">
            <CheckCircle2 className="mt-0.5 h-4 w-4 shrink-0 text-green-600" />
            {summary.headline}
          </p>
          <ul className="list-disc space-y-1 pl-6 text-gray-700 dark:text-gray-300">
            {summary.lines.map((line) => (
              <li key={line}>{line}</li>
            ))}
          </ul>
          {result !== null && result.shifts_created > 0 && result.change_set_id && (
            <p className="text-gray-600 dark:text-gray-400">{UNDO_HINT}</p>
          )}
        </div>
      ) : (
        <div className="space-y-4 text-sm">
          <p className="text-gray-700 dark:text-gray-300">
            Copy shifts from {sourceText} into {targetText} as drafts. Recurring-series shifts are left out
            (the series already covers them), and re-copying never creates duplicates.
          </p>
          <label className="flex items-start gap-2">
            <input
              type="checkbox"
              checked={copyAssignments}
              onChange={(e) => setCopyAssignments(e.target.checked)}
              className="mt-0.5 h-4 w-4 accent-blue-600"
            />
            <span>
              <span className="font-medium">Copy staff assignments</span>
              <span className="block text-xs text-gray-500 dark:text-gray-400">
                Same people again, skipping anyone inactive, on approved time off, or already booked.
              </span>
            </span>
          </label>
          {error && (
            <p role="alert" className="text-sm text-red-600 dark:text-red-400">
              {error}
            </p>
          )}
        </div>
      )}
    </Modal>
  );
}
