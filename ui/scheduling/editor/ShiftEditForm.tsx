// The shift panel's form for a shift's own fields.
import { useState } from "react";
import { Select } from "../../core/dialogs/Select";
import { serviceTypeColor, type Client, type Location, type ServiceType } from "../../core/reference";
import { zoneForLocation, zonedEndToInstant, zonedLocalToInstant } from "../../core/time";
import { updateShift } from "../api";
import { ScopePrompt } from "../grid/ScopePrompt";
import { wallDateText, wallTimeText } from "../grid/wallTime";
import { instantToWall } from "../grid/zoned";
import type { EditScope, Segment, Shift } from "../types";
import { Field, inputClass, primaryButton, RequiredSkills, secondaryButton } from "./formParts";
import { SegmentEditor } from "./SegmentEditor";
import { startingRows, toInstantSegments, validateSegments, type SegmentRow } from "./segments";
import { breakMinutesFrom, optional, SAME_TIMES_MESSAGE } from "./shiftForm";

export interface EditValues {
  date: string;
  start: string;
  end: string;
  clientId: string;
  serviceTypeId: string;
  locationId: string;
  notes: string;
  breakText: string;
  split: boolean;
  rows: SegmentRow[];
}

/** The form's starting values: the shift's wall-clock times in its own zone. */
export function editValuesOf(shift: Shift, segments: readonly Segment[]): EditValues {
  const zone = zoneForLocation(shift.location_id);
  const start = instantToWall(shift.start_at, zone);
  return {
    date: wallDateText(start),
    start: wallTimeText(start),
    end: wallTimeText(instantToWall(shift.end_at, zone)),
    clientId: shift.client_id ?? "",
    serviceTypeId: shift.service_type_id ?? "",
    locationId: shift.location_id ?? "",
    notes: shift.notes ?? "",
    breakText: shift.break_minutes === null ? "" : String(shift.break_minutes),
    split: segments.length > 0,
    rows: segments.map((s) => ({
      serviceTypeId: s.service_type_id,
      end: wallTimeText(instantToWall(s.end_at, zone)),
    })),
  };
}

export interface ShiftEditFormProps {
  shift: Shift;
  segments: readonly Segment[];
  clients: readonly Client[];
  serviceTypes: readonly ServiceType[];
  locations: readonly Location[];
  clientsEnabled: boolean;
  breaksEnabled: boolean;
  onCancel: () => void;
  onSaved: () => Promise<void> | void;
}

export function ShiftEditForm(props: ShiftEditFormProps) {
  const { shift, serviceTypes, clientsEnabled, breaksEnabled } = props;
  const [v, setV] = useState<EditValues>(() => editValuesOf(shift, props.segments));
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [askScope, setAskScope] = useState(false);
  const set = (patch: Partial<EditValues>) => setV((cur) => ({ ...cur, ...patch }));

  const check = (): boolean => {
    setError(null);
    if (v.start === v.end) {
      setError(SAME_TIMES_MESSAGE);
      return false;
    }
    if (v.split) {
      const problem = validateSegments(v.start, v.end, v.rows);
      if (problem) {
        setError(problem);
        return false;
      }
    }
    return true;
  };

  const submit = () => {
    if (!check()) return;
    if (shift.series_id) setAskScope(true);
    else void save("this_only");
  };

  const save = async (scope: EditScope) => {
    setAskScope(false);
    setSaving(true);
    setError(null);
    try {
      const zone = zoneForLocation(v.locationId || null);
      await updateShift(shift.id, {
        start_at: zonedLocalToInstant(v.date, v.start, zone),
        end_at: zonedEndToInstant(v.date, v.start, v.end, zone),
        client_id: optional(v.clientId),
        service_type_id: optional(v.serviceTypeId),
        location_id: optional(v.locationId),
        notes: optional(v.notes),
        break_minutes: breakMinutesFrom(v.breakText, breaksEnabled),
        segments: v.split
          ? toInstantSegments(v.date, v.start, v.end, v.rows, (d, t) => zonedLocalToInstant(d, t, zone))
          : [],
        scope,
      });
      await props.onSaved();
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      setSaving(false);
    }
  };

  const serviceType = serviceTypes.find((t) => t.id === v.serviceTypeId);

  return (
    <>
      <form
        className="space-y-4 p-4"
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
      >
        <h3 className="text-sm font-semibold">Edit shift</h3>
        {clientsEnabled && (
          <Field label="Client">
            <Select
              value={v.clientId}
              onChange={(clientId) => set({ clientId })}
              placeholder="No client"
              aria-label="Client"
              options={props.clients.map((c) => ({
                value: c.id,
                label: c.full_name,
                sublabel: c.address ?? undefined,
              }))}
            />
          </Field>
        )}
        <div>
          <div className="mb-1 flex items-center justify-between">
            <span className="text-sm font-medium text-gray-700 dark:text-gray-300">Service type</span>
            {serviceTypes.length > 1 && (
              <label className="flex items-center gap-1.5 text-xs text-gray-600 dark:text-gray-400">
                <input
                  type="checkbox"
                  checked={v.split}
                  onChange={(e) =>
                    set({
                      split: e.target.checked,
                      rows: e.target.checked && v.rows.length === 0 ? startingRows(v.start, v.end) : v.rows,
                    })
                  }
                  className="h-3.5 w-3.5 accent-blue-600"
                />
                Split
              </label>
            )}
          </div>
          {v.split ? (
            <SegmentEditor
              serviceTypes={serviceTypes}
              start={v.start}
              end={v.end}
              rows={v.rows}
              onChange={(rows) => set({ rows })}
            />
          ) : (
            <>
              <Select
                value={v.serviceTypeId}
                onChange={(serviceTypeId) => set({ serviceTypeId })}
                placeholder="No service type"
                aria-label="Service type"
                options={serviceTypes.map((t) => ({
                  value: t.id,
                  label: t.name,
                  color: serviceTypeColor(t),
                }))}
              />
              <RequiredSkills type={serviceType} />
            </>
          )}
        </div>
        {props.locations.length > 0 && (
          <Field label="Location">
            <Select
              value={v.locationId}
              onChange={(locationId) => set({ locationId })}
              placeholder="No location"
              aria-label="Location"
              options={props.locations.map((l) => ({
                value: l.id,
                label: l.name,
                sublabel: l.address ?? undefined,
              }))}
            />
          </Field>
        )}
        <Field label="Date">
          <input
            type="date"
            required
            value={v.date}
            onChange={(e) => set({ date: e.target.value })}
            className={inputClass}
          />
        </Field>
        <div className="grid grid-cols-2 gap-3">
          <Field label="Start">
            <input
              type="time"
              required
              value={v.start}
              onChange={(e) => set({ start: e.target.value })}
              className={inputClass}
            />
          </Field>
          <Field label="End">
            <input
              type="time"
              required
              value={v.end}
              onChange={(e) => set({ end: e.target.value })}
              className={inputClass}
            />
          </Field>
        </div>
        {breaksEnabled && (
          <Field label="Break allowed">
            <input
              type="number"
              min={0}
              step={5}
              placeholder="e.g. 30"
              value={v.breakText}
              onChange={(e) => set({ breakText: e.target.value })}
              className={inputClass}
            />
          </Field>
        )}
        <Field label="Notes">
          <textarea
            rows={2}
            value={v.notes}
            onChange={(e) => set({ notes: e.target.value })}
            className={inputClass}
          />
        </Field>
        {error && (
          <p role="alert" className="text-sm text-red-600 dark:text-red-400">
            {error}
          </p>
        )}
        <div className="flex justify-end gap-2">
          <button type="button" className={secondaryButton} onClick={props.onCancel}>
            Cancel
          </button>
          <button type="submit" className={primaryButton} disabled={saving}>
            {saving ? "Saving…" : "Save"}
          </button>
        </div>
      </form>
      {askScope && (
        <ScopePrompt
          action="edit"
          onSelect={(scope) => void save(scope)}
          onCancel={() => setAskScope(false)}
        />
      )}
    </>
  );
}
