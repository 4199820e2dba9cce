// Asks before deactivating a staff member, listing their future assignments with the choice to
// unassign them at the same time.
import { useEffect, useState } from "react";
import { ConfirmDialog } from "../core/dialogs/ConfirmDialog";
import { deactivateStaff, previewDeactivation } from "./api";
import { conflictWhen } from "./conflicts";
import type { DeactivationPreview, Staff } from "./types";

export function DeactivateDialog({
  person,
  onClose,
  onDone,
}: {
  person: Staff;
  onClose: () => void;
  onDone: () => void;
}) {
  const [preview, setPreview] = useState<DeactivationPreview | null>(null);
  const [unassign, setUnassign] = useState(false);

  useEffect(() => {
    previewDeactivation(person.id).then(setPreview, (e: unknown) =>
      console.error("Failed to list future assignments", e),
    );
  }, [person.id]);

  const future = preview?.future_shifts ?? [];
  const confirm = async () => {
    try {
      await deactivateStaff(person.id, unassign && future.length > 0);
      onDone();
    } catch (e) {
      console.error("Failed to deactivate", e);
    }
  };

  return (
    <ConfirmDialog
      title="Deactivate staff member"
      danger
      confirmLabel="Deactivate"
      onCancel={onClose}
      onConfirm={() => void confirm()}
      message={
        <>
          <p>
            {person.full_name} will be marked inactive and removed from future scheduling. This can be undone
            by editing their profile.
          </p>
          {future.length > 0 && (
            <div className="mt-3">
              {preview?.summary && (
                <p className="font-medium text-gray-800 dark:text-gray-100">{preview.summary}</p>
              )}
              <ul
                tabIndex={0}
                aria-label="Future shifts"
                className="mt-1 max-h-40 space-y-0.5 overflow-y-auto rounded text-xs focus-visible:ring-2 focus-visible:ring-blue-500 focus-visible:outline-none"
              >
                {future.map((shift) => (
                  <li key={shift.shift_id} className="truncate">
                    {conflictWhen(shift)}
                    {(shift.client_name ?? shift.location_name) &&
                      ` · ${shift.client_name ?? shift.location_name}`}
                    {shift.within_cutoff && (
                      <span className="ml-1 text-amber-700 dark:text-amber-300">(stays assigned)</span>
                    )}
                  </li>
                ))}
              </ul>
              <label className="mt-2 flex items-center gap-2 text-sm text-gray-800 dark:text-gray-100">
                <input
                  type="checkbox"
                  checked={unassign}
                  onChange={(e) => setUnassign(e.target.checked)}
                  className="h-4 w-4 rounded border-gray-300"
                />
                Unassign future shifts
              </label>
            </div>
          )}
        </>
      }
    />
  );
}
