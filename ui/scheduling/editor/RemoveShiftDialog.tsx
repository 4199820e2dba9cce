// Cancels (keeps a cancelled record) or deletes a shift, asking the scope for a series shift.
import { AlertTriangle } from "lucide-react";
import { useState } from "react";
import { Modal } from "../../core/dialogs/Modal";
import { zoneForLocation, zoneSuffix } from "../../core/time";
import { formatWall } from "../grid/wallTime";
import { instantToWall } from "../grid/zoned";
import type { EditScope, RemovalMode, Shift } from "../types";
import { dangerButton, inputClass, secondaryButton } from "./formParts";

export interface RemoveShiftDialogProps {
  shift: Shift;
  mode: RemovalMode;
  busy?: boolean;
  onConfirm: (scope: EditScope, reason: string | null) => void;
  onClose: () => void;
}

export function removalTimeText(shift: Shift): string {
  const zone = zoneForLocation(shift.location_id);
  const start = instantToWall(shift.start_at, zone);
  const end = instantToWall(shift.end_at, zone);
  return (
    formatWall(start, "EEE, MMM d 'at' h:mm a") +
    " – " +
    formatWall(end, "h:mm a") +
    zoneSuffix(zone, new Date(shift.start_at))
  );
}

export function RemoveShiftDialog({ shift, mode, busy = false, onConfirm, onClose }: RemoveShiftDialogProps) {
  const [scope, setScope] = useState<EditScope>("this_only");
  const [reason, setReason] = useState("");
  const series = shift.series_id !== null;
  const deleting = mode === "delete";
  const choices: { scope: EditScope; label: string; hint: string }[] = [
    {
      scope: "this_only",
      label: "This shift only",
      hint: `Only this occurrence is ${deleting ? "deleted" : "cancelled"}`,
    },
    {
      scope: "this_and_future",
      label: "This and following shifts",
      hint: "This occurrence and all future ones in the series",
    },
    { scope: "all_in_series", label: "All shifts in series", hint: "Every future occurrence in the series" },
  ];

  return (
    <Modal
      title={deleting ? "Delete shift" : "Cancel shift"}
      subtitle={removalTimeText(shift)}
      width="md"
      onClose={onClose}
      footer={
        <>
          <button type="button" className={secondaryButton} onClick={onClose}>
            Keep shift
          </button>
          <button
            type="button"
            className={dangerButton}
            disabled={busy}
            onClick={() =>
              onConfirm(series ? scope : "this_only", deleting || reason.trim() === "" ? null : reason)
            }
          >
            {deleting ? "Delete shift" : "Cancel shift"}
          </button>
        </>
      }
    >
      <div className="space-y-4 text-sm">
        {deleting && (
          <p className="flex gap-2 rounded-md border border-red-200 bg-red-50 p-3 text-red-800 dark:border-red-900 dark:bg-red-950/40 dark:text-red-200">
            <AlertTriangle className="mt-0.5 h-4 w-4 shrink-0" />
            <span>
              Deleting removes the shift from the schedule permanently. Shifts with business activity — clock
              events, payroll or billing approval, in progress or completed — can't be deleted
              {series && "; a series can only be deleted from after its last shift with business activity"}.
            </span>
          </p>
        )}
        {series && (
          <fieldset className="space-y-2">
            <legend className="mb-1 font-medium">Which shifts?</legend>
            {choices.map((c) => (
              <label
                key={c.scope}
                className={
                  "flex cursor-pointer items-start gap-2 rounded-md border p-2.5 " +
                  (scope === c.scope
                    ? "border-blue-500 bg-blue-50 dark:bg-blue-950/40"
                    : "border-gray-200 hover:bg-gray-50 dark:border-gray-700 dark:hover:bg-gray-800")
                }
              >
                <input
                  type="radio"
                  name="remove-scope"
                  checked={scope === c.scope}
                  onChange={() => setScope(c.scope)}
                  className="mt-0.5"
                />
                <span>
                  <span className="block font-medium">{c.label}</span>
                  <span className="block text-xs text-gray-500 dark:text-gray-400">{c.hint}</span>
                </span>
              </label>
            ))}
          </fieldset>
        )}
        {!deleting && (
          <label className="block">
            <span className="mb-1 block font-medium">
              Reason <span className="font-normal text-gray-500">(optional)</span>
            </span>
            <textarea
              rows={2}
              value={reason}
              onChange={(e) => setReason(e.target.value)}
              placeholder="E.g. Client unavailable, staff called in sick…"
              autoFocus={!series}
              className={inputClass}
            />
          </label>
        )}
      </div>
    </Modal>
  );
}
