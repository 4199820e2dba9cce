// A staff member's weekly hours: one row per day, ticked with its window or "Unavailable".
// Saving answers the person's assignments that now clash; then the dialog stays to show them.
import { useEffect, useState } from "react";
import { Modal, modalCompactInputClass } from "../core/dialogs/Modal";
import { listAvailability, putAvailability } from "./api";
import {
  DAY_NAMES,
  defaultRows,
  rowsFromWindows,
  windowsFromRows,
  type AvailabilityRow,
} from "./availability";
import { ConflictList } from "./ConflictList";
import { primaryButton, secondaryButton } from "./parts";
import type { ShiftConflict, Staff } from "./types";

export function AvailabilityDialog({ person, onClose }: { person: Staff; onClose: () => void }) {
  const [rows, setRows] = useState<AvailabilityRow[]>(defaultRows);
  const [saving, setSaving] = useState(false);
  const [conflicts, setConflicts] = useState<ShiftConflict[]>([]);

  useEffect(() => {
    listAvailability(person.id).then(
      (windows) => setRows(rowsFromWindows(windows)),
      (e: unknown) => console.error("Failed to load availability", e),
    );
  }, [person.id]);

  const change = (day: number, patch: Partial<AvailabilityRow>) =>
    setRows((old) => old.map((row) => (row.day === day ? { ...row, ...patch } : row)));

  const save = async () => {
    setSaving(true);
    try {
      const clashes = await putAvailability(person.id, windowsFromRows(rows));
      if (clashes.length === 0) onClose();
      else setConflicts(clashes);
    } catch (e) {
      console.error("Failed to save availability", e);
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal
      title="Availability"
      subtitle={person.full_name}
      width="md"
      closeOnEscape={false}
      onClose={onClose}
      footer={
        <>
          <button type="button" className={secondaryButton} onClick={onClose}>
            {conflicts.length > 0 ? "Close" : "Cancel"}
          </button>
          <button type="button" className={primaryButton} disabled={saving} onClick={() => void save()}>
            {saving ? "Saving…" : "Save availability"}
          </button>
        </>
      }
    >
      <ul className="space-y-1.5">
        {rows.map((row) => (
          <li key={row.day} className="flex h-9 items-center gap-3 text-sm">
            <label className="flex w-32 items-center gap-2 font-medium text-gray-800 dark:text-gray-100">
              <input
                type="checkbox"
                checked={row.on}
                onChange={(e) => change(row.day, { on: e.target.checked })}
                className="h-4 w-4 rounded border-gray-300"
              />
              {DAY_NAMES[row.day]}
            </label>
            {row.on ? (
              <div className="flex items-center gap-2">
                <input
                  type="time"
                  aria-label={`${DAY_NAMES[row.day]} from`}
                  value={row.start}
                  onChange={(e) => change(row.day, { start: e.target.value })}
                  className={modalCompactInputClass + " w-28"}
                />
                <span aria-hidden="true">–</span>
                <input
                  type="time"
                  aria-label={`${DAY_NAMES[row.day]} until`}
                  value={row.end}
                  onChange={(e) => change(row.day, { end: e.target.value })}
                  className={modalCompactInputClass + " w-28"}
                />
              </div>
            ) : (
              <span className="text-gray-500 dark:text-gray-400">Unavailable</span>
            )}
          </li>
        ))}
      </ul>
      {conflicts.length > 0 && (
        <section
          role="alert"
          className="mt-4 rounded-lg border border-amber-300 bg-amber-50 p-3 dark:border-amber-700 dark:bg-amber-950/40"
        >
          <h3 className="mb-2 text-sm font-semibold text-amber-900 dark:text-amber-100">
            Saved.{" "}
            {conflicts.length === 1
              ? "One assigned shift clashes"
              : `${conflicts.length} assigned shifts clash`}{" "}
            with these hours:
          </h3>
          <ConflictList staffId={person.id} conflicts={conflicts} onFollow={onClose} />
        </section>
      )}
    </Modal>
  );
}
