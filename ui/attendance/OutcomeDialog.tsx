// The outcome of a missed shift: unexcused, excused or worked, with an optional note.
import { useState } from "react";
import { Modal } from "../core/dialogs/Modal";
import { resolveNoShow } from "./api";
import { flagShiftText, OUTCOMES, reasonLabel } from "./model";
import { primaryButton, secondaryButton } from "./parts";
import type { NoShowFlag, Outcome } from "./types";

function initialOutcome(flag: NoShowFlag): Outcome | null {
  return OUTCOMES.some((o) => o.value === flag.resolution) ? (flag.resolution as Outcome) : null;
}

export function OutcomeDialog({
  flag,
  onClose,
  onSaved,
}: {
  flag: NoShowFlag;
  onClose: () => void;
  onSaved: () => void;
}) {
  const [outcome, setOutcome] = useState<Outcome | null>(() => initialOutcome(flag));
  const [note, setNote] = useState(flag.resolution_note ?? "");
  const [saving, setSaving] = useState(false);

  const save = async () => {
    if (outcome === null) return;
    setSaving(true);
    try {
      await resolveNoShow(flag.id, outcome, note);
      onSaved();
    } catch (error) {
      console.error("Failed to save the outcome", error);
      setSaving(false);
    }
  };

  return (
    <Modal
      title="Missed shift"
      subtitle={`${flag.staff_name} · ${flagShiftText(flag)}`}
      onClose={onClose}
      closeOnEscape={false}
      footer={
        <>
          <button type="button" className={secondaryButton} onClick={onClose}>
            Cancel
          </button>
          <button
            type="button"
            className={primaryButton}
            disabled={outcome === null || saving}
            onClick={() => void save()}
          >
            {saving ? "Saving…" : "Save outcome"}
          </button>
        </>
      }
    >
      {flag.staff_responded_at && (
        <div className="mb-4 rounded-md border border-blue-200 bg-blue-50 px-3 py-2 dark:border-blue-800 dark:bg-blue-950/40">
          <div className="text-xs font-semibold text-blue-900 uppercase dark:text-blue-100">
            Their explanation
          </div>
          <div className="mt-0.5 text-sm font-medium text-gray-900 dark:text-gray-100">
            {reasonLabel(flag.staff_reason_code)}
          </div>
          {flag.staff_reason && (
            <p className="mt-0.5 text-sm text-gray-700 dark:text-gray-200">{flag.staff_reason}</p>
          )}
        </div>
      )}
      <div role="radiogroup" aria-label="Outcome" className="space-y-2">
        {OUTCOMES.map((option) => {
          const chosen = outcome === option.value;
          return (
            <button
              key={option.value}
              type="button"
              role="radio"
              aria-checked={chosen}
              onClick={() => setOutcome(option.value)}
              className={`block w-full rounded-lg border px-4 py-3 text-left ${
                chosen
                  ? "border-blue-600 bg-blue-50 ring-1 ring-blue-600 dark:border-blue-400 dark:bg-blue-950/50 dark:ring-blue-400"
                  : "border-gray-300 hover:bg-gray-50 dark:border-gray-600 dark:hover:bg-gray-700/60"
              }`}
            >
              <span className="block text-sm font-semibold text-gray-900 dark:text-gray-100">
                {option.label}
              </span>
              <span className="mt-0.5 block text-xs text-gray-600 dark:text-gray-300">{option.hint}</span>
            </button>
          );
        })}
      </div>
      <label className="mt-4 block text-sm font-medium text-gray-800 dark:text-gray-100">
        Note (optional)
        <textarea
          rows={2}
          value={note}
          onChange={(e) => setNote(e.target.value)}
          placeholder="What was agreed, who was told…"
          className="mt-1 block w-full rounded-md border border-gray-300 bg-white px-3 py-2 text-sm font-normal text-gray-900 placeholder:text-gray-500 dark:border-gray-600 dark:bg-gray-900 dark:text-gray-100 dark:placeholder:text-gray-400"
        />
      </label>
    </Modal>
  );
}
