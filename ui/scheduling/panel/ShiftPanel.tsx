// The side panel of one shift: its details, the edit form, publishing and removal.
// Staffing, pickup, timesheet and "Add staff" sit below the details (ShiftStaffing).
import { Ban, Pencil, Repeat, Send, Trash2, X } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { DEFAULT_SERVICE_TYPE_COLOR, featureFlags, serviceTypeColor } from "../../core/reference";
import { useRoleAccess } from "../../core/stores/roleAccess";
import { EntityPeek } from "../../core/peek/EntityPeek";
import { zoneForLocation, zoneSuffix } from "../../core/time";
import { listShiftSegments, publishShift, removeShift } from "../api";
import { ScopePrompt } from "../grid/ScopePrompt";
import { statusTone } from "../grid/statusStyles";
import { formatWall } from "../grid/wallTime";
import { instantToWall } from "../grid/zoned";
import { RemoveShiftDialog } from "../editor/RemoveShiftDialog";
import { ShiftEditForm } from "../editor/ShiftEditForm";
import { useShiftFormChoices } from "../editor/useShiftFormChoices";
import type { EditScope, RemovalMode, Segment, Shift } from "../types";
import { ShiftStaffing } from "./ShiftStaffing";

export interface ShiftPanelProps {
  shift: Shift;
  onClose: () => void;
  /** The host reloads its data and raises its refresh counter. */
  onUpdated: () => Promise<void> | void;
}

export function statusLabel(status: string): string {
  if (status === "in_progress") return "In progress";
  return status.charAt(0).toUpperCase() + status.slice(1);
}

export function ShiftPanel({ shift, onClose, onUpdated }: ShiftPanelProps) {
  const access = useRoleAccess();
  const clientsEnabled = featureFlags((s) => s.clientsEnabled);
  const [segments, setSegments] = useState<Segment[]>([]);
  const { clients, serviceTypes, locations, breaksEnabled } = useShiftFormChoices();
  const [editing, setEditing] = useState(false);
  const [publishScope, setPublishScope] = useState(false);
  const [removing, setRemoving] = useState<RemovalMode | null>(null);
  const [removeError, setRemoveError] = useState<string | null>(null);

  const loadSegments = useCallback(
    () =>
      listShiftSegments(shift.id)
        .then(setSegments)
        .catch((e: unknown) => console.error("Failed to load segments", e)),
    [shift.id],
  );

  useEffect(() => {
    void loadSegments();
  }, [loadSegments]);

  const zone = zoneForLocation(shift.location_id);
  const start = instantToWall(shift.start_at, zone);
  const end = instantToWall(shift.end_at, zone);
  const suffix = zoneSuffix(zone, new Date(shift.start_at));
  const client = clients.find((c) => c.id === shift.client_id);
  const serviceType = serviceTypes.find((t) => t.id === shift.service_type_id);
  const location = locations.find((l) => l.id === shift.location_id);
  const typeById = new Map(serviceTypes.map((t) => [t.id, t]));
  const tone = statusTone(shift.status);
  const series = shift.series_id !== null;

  const publish = async (scope: EditScope) => {
    setPublishScope(false);
    try {
      await publishShift(shift.id, scope);
      await onUpdated();
    } catch (e) {
      console.error("Failed to publish shift", e);
    }
  };

  const remove = async (mode: RemovalMode, scope: EditScope, reason: string | null) => {
    setRemoving(null);
    setRemoveError(null);
    try {
      await removeShift(shift.id, scope, mode === "delete" ? null : reason, mode);
      await onUpdated();
      onClose();
    } catch (e) {
      setRemoveError(e instanceof Error ? e.message : String(e));
    }
  };

  const canCancel = shift.status !== "cancelled" && shift.status !== "completed";
  const canDelete = shift.status !== "completed" && shift.status !== "in_progress";
  const actionButton =
    "inline-flex items-center gap-1 rounded-md border px-2 py-1 text-xs font-medium transition-colors";

  return (
    <aside
      aria-label="Shift details"
      className="flex w-[340px] shrink-0 flex-col border-l border-gray-200 bg-white dark:border-gray-700 dark:bg-gray-900"
    >
      <header className="flex items-start gap-2 border-b border-gray-200 p-4 dark:border-gray-700">
        <div className="min-w-0 flex-1">
          <div className="text-sm font-semibold">{formatWall(start, "EEE, MMM d")}</div>
          <div className="text-sm text-gray-600 dark:text-gray-300">
            {formatWall(start, "h:mm a")} – {formatWall(end, "h:mm a")}
            {suffix}
          </div>
        </div>
        {access.canEdit && !editing && (
          <button
            type="button"
            onClick={() => setEditing(true)}
            title="Edit shift"
            aria-label="Edit shift"
            className="rounded p-1.5 text-gray-500 hover:bg-gray-100 hover:text-gray-900 dark:hover:bg-gray-800 dark:hover:text-white"
          >
            <Pencil className="h-4 w-4" />
          </button>
        )}
        <button
          type="button"
          onClick={onClose}
          title="Close"
          aria-label="Close"
          className="rounded p-1.5 text-gray-500 hover:bg-gray-100 hover:text-gray-900 dark:hover:bg-gray-800 dark:hover:text-white"
        >
          <X className="h-4 w-4" />
        </button>
      </header>

      <div className="flex flex-wrap items-center gap-1.5 border-b border-gray-200 px-4 py-2.5 dark:border-gray-700">
        <span className={"rounded-full border px-2 py-0.5 text-xs font-medium " + tone.block}>
          {statusLabel(shift.status)}
        </span>
        {series && (
          <span className="inline-flex items-center gap-1 rounded-full bg-violet-100 px-2 py-0.5 text-xs font-medium text-violet-800 dark:bg-violet-900/60 dark:text-violet-100">
            <Repeat className="h-3 w-3" />
            Recurring
          </span>
        )}
        {shift.open_for_pickup && (
          <span className="rounded-full bg-amber-100 px-2 py-0.5 text-xs font-medium text-amber-800 dark:bg-amber-900/60 dark:text-amber-100">
            Open for pickup
          </span>
        )}
        {!editing && (
          <div className="ml-auto flex gap-1">
            {shift.status === "draft" && (
              <button
                type="button"
                onClick={() => (series ? setPublishScope(true) : void publish("this_only"))}
                className={actionButton + " border-blue-600 bg-blue-600 text-white hover:bg-blue-700"}
              >
                <Send className="h-3 w-3" />
                Publish
              </button>
            )}
            {canCancel && (
              <button
                type="button"
                onClick={() => setRemoving("cancel")}
                className={
                  actionButton +
                  " border-gray-300 text-gray-700 hover:bg-gray-50 dark:border-gray-600 dark:text-gray-200 dark:hover:bg-gray-800"
                }
              >
                <Ban className="h-3 w-3" />
                Cancel
              </button>
            )}
            {canDelete && (
              <button
                type="button"
                onClick={() => setRemoving("delete")}
                title="Delete shift permanently"
                className={
                  actionButton +
                  " border-red-200 text-red-700 hover:bg-red-50 dark:border-red-900 dark:text-red-300 dark:hover:bg-red-950/40"
                }
              >
                <Trash2 className="h-3 w-3" />
                Delete
              </button>
            )}
          </div>
        )}
      </div>

      <div className="min-h-0 flex-1 overflow-y-auto">
        {editing ? (
          <ShiftEditForm
            shift={shift}
            segments={segments}
            clients={clients}
            serviceTypes={serviceTypes}
            locations={locations}
            clientsEnabled={clientsEnabled}
            breaksEnabled={breaksEnabled}
            onCancel={() => setEditing(false)}
            onSaved={async () => {
              await loadSegments();
              setEditing(false);
              await onUpdated();
            }}
          />
        ) : (
          <>
            <section className="space-y-3 p-4 text-sm">
              {clientsEnabled && client && (
                <div>
                  <div className="text-xs text-gray-500 dark:text-gray-400">Client</div>
                  <EntityPeek kind="client" id={client.id} name={client.full_name} className="font-medium" />
                </div>
              )}
              {segments.length > 0 ? (
                <ul className="space-y-1">
                  {segments.map((s) => {
                    const type = typeById.get(s.service_type_id);
                    return (
                      <li key={s.id} className="flex items-center gap-2">
                        <span
                          className="h-2.5 w-2.5 shrink-0 rounded-full"
                          style={{ background: type ? serviceTypeColor(type) : DEFAULT_SERVICE_TYPE_COLOR }}
                        />
                        <span className="flex-1 truncate">{type?.name ?? "Service"}</span>
                        <span className="text-xs text-gray-500 tabular-nums">
                          {formatWall(instantToWall(s.start_at, zone), "h:mm a")} –{" "}
                          {formatWall(instantToWall(s.end_at, zone), "h:mm a")}
                        </span>
                      </li>
                    );
                  })}
                </ul>
              ) : (
                serviceType && (
                  <div className="flex items-center gap-2">
                    <span
                      className="h-2.5 w-2.5 rounded-full"
                      style={{ background: serviceTypeColor(serviceType) }}
                    />
                    <span>{serviceType.name}</span>
                  </div>
                )
              )}
              {location && <div className="text-gray-700 dark:text-gray-300">{location.name}</div>}
              {serviceType && serviceType.required_skills.length > 0 && (
                <div>
                  <div className="mb-1 text-xs text-gray-500 dark:text-gray-400">Required skills</div>
                  <div className="flex flex-wrap gap-1">
                    {serviceType.required_skills.map((skill) => (
                      <span
                        key={skill}
                        className="rounded-full bg-indigo-50 px-2 py-0.5 text-xs text-indigo-700 dark:bg-indigo-900/50 dark:text-indigo-200"
                      >
                        {skill}
                      </span>
                    ))}
                  </div>
                </div>
              )}
              {shift.status === "cancelled" && shift.cancellation_reason && (
                <div>
                  <div className="text-xs text-gray-500 dark:text-gray-400">Cancellation reason</div>
                  <div>{shift.cancellation_reason}</div>
                </div>
              )}
              {shift.break_minutes !== null && <div>Paid break: {shift.break_minutes} min</div>}
              {shift.notes && (
                <div>
                  <div className="text-xs text-gray-500 dark:text-gray-400">Notes</div>
                  <div className="whitespace-pre-wrap">{shift.notes}</div>
                </div>
              )}
            </section>
            <ShiftStaffing shift={shift} zone={zone} onUpdated={onUpdated} />
          </>
        )}
      </div>

      {publishScope && (
        <ScopePrompt
          action="publish"
          onSelect={(scope) => void publish(scope)}
          onCancel={() => setPublishScope(false)}
        />
      )}
      {removing && (
        <RemoveShiftDialog
          shift={shift}
          mode={removing}
          onConfirm={(scope, reason) => void remove(removing, scope, reason)}
          onClose={() => setRemoving(null)}
        />
      )}
      {removeError && (
        <div
          role="alert"
          className="fixed right-4 bottom-20 z-50 w-80 rounded-lg border border-red-200 bg-white p-3 text-sm shadow-lg dark:border-red-900 dark:bg-gray-800"
        >
          <div className="flex items-start gap-2">
            <div className="flex-1">
              <div className="font-semibold text-red-700 dark:text-red-300">Can't delete shift</div>
              <div className="mt-0.5 text-gray-700 dark:text-gray-300">{removeError}</div>
            </div>
            <button
              type="button"
              aria-label="Dismiss"
              onClick={() => setRemoveError(null)}
              className="text-gray-400 hover:text-gray-700"
            >
              <X className="h-4 w-4" />
            </button>
          </div>
        </div>
      )}
    </aside>
  );
}
