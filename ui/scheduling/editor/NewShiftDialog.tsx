// Creates one shift or a repeating series, with a live preview.
import { format } from "date-fns";
import { useEffect, useState } from "react";
import { errorText } from "../../core/dialogs/errorText";
import { Modal } from "../../core/dialogs/Modal";
import { Select } from "../../core/dialogs/Select";
import { featureFlags, serviceTypeColor } from "../../core/reference";
import { sessionStore } from "../../core/stores/sessionStore";
import {
  loadOrgTimeZones,
  zoneAbbreviation,
  zoneDiffersFromDevice,
  zoneForLocation,
  zonedEndToInstant,
  zonedLocalToInstant,
} from "../../core/time";
import { createSeries, createShift } from "../api";
import type { Shift } from "../types";
import {
  initialRepeatRule,
  isRepeating,
  toggleWeekDay,
  toRRule,
  usesWeekDays,
  WEEKDAYS,
  type RepeatFreq,
  type RepeatRule,
} from "./recurrence";
import { SegmentEditor } from "./SegmentEditor";
import { useShiftFormChoices } from "./useShiftFormChoices";
import {
  startingRows,
  toInstantSegments,
  toTimeSegments,
  validateSegments,
  type SegmentRow,
} from "./segments";
import { breakMinutesFrom, optional, SAME_TIMES_MESSAGE } from "./shiftForm";
import {
  Field,
  FormSection,
  inputClass,
  narrowInputClass,
  primaryButton,
  RequiredSkills,
  secondaryButton,
} from "./formParts";
import { ShiftPreview } from "./ShiftPreview";
import { DescribeShiftBox } from "../drafting/DescribeShiftBox";
import { applyDraft, type ShiftDraft } from "../drafting/drafts";
import { useDraftingAvailable } from "../drafting/parsing";

export interface NewShiftDialogProps {
  defaultDate?: Date | null;
  onSaved: (shift: Shift | null) => void;
  onCancel: () => void;
  onSeriesQueued: (jobId: string) => void;
}

const FREQ_OPTIONS: { value: RepeatFreq; label: string }[] = [
  { value: "none", label: "Does not repeat" },
  { value: "daily", label: "Daily" },
  { value: "weekly", label: "Weekly" },
  { value: "biweekly", label: "Every 2 weeks" },
  { value: "monthly", label: "Monthly" },
];

export function NewShiftDialog({ defaultDate, onSaved, onCancel, onSeriesQueued }: NewShiftDialogProps) {
  const clientsEnabled = featureFlags((s) => s.clientsEnabled);
  const [date, setDate] = useState(() => format(defaultDate ?? new Date(), "yyyy-MM-dd"));
  const [start, setStart] = useState("09:00");
  const [end, setEnd] = useState("17:00");
  const [clientId, setClientId] = useState("");
  const [serviceTypeId, setServiceTypeId] = useState("");
  const [locationId, setLocationId] = useState("");
  const [split, setSplit] = useState(false);
  const [rows, setRows] = useState<SegmentRow[]>([]);
  const [notes, setNotes] = useState("");
  const [breakText, setBreakText] = useState("");
  // The weekday preset follows the default date only; later date changes leave the ticked days.
  const [rule, setRule] = useState<RepeatRule>(() => initialRepeatRule(date));
  const [minStaff, setMinStaff] = useState(1);
  const [publish, setPublish] = useState(false);
  const [openForPickup, setOpenForPickup] = useState(false);

  const { clients, serviceTypes, locations, breaksEnabled } = useShiftFormChoices();
  const [zonesReady, setZonesReady] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    const log = (what: string) => (e: unknown) => console.error(`Failed to load ${what}`, e);
    loadOrgTimeZones()
      .catch(log("time zones"))
      .finally(() => setZonesReady(true));
  }, []);

  const drafting = useDraftingAvailable();
  const fillFrom = (draft: ShiftDraft) => {
    const next = applyDraft(draft, { locationId, serviceTypeId, start, end, notes, date, rule });
    setLocationId(next.locationId);
    setServiceTypeId(next.serviceTypeId);
    setStart(next.start);
    setEnd(next.end);
    setNotes(next.notes);
    setDate(next.date);
    setRule(next.rule);
  };

  const repeating = isRepeating(rule);
  const zone = zoneForLocation(locationId || null);
  const serviceType = serviceTypes.find((t) => t.id === serviceTypeId);
  const breakMinutes = breakMinutesFrom(breakText, breaksEnabled);

  const toggleSplit = (on: boolean) => {
    setSplit(on);
    if (on && rows.length === 0) setRows(startingRows(start, end));
  };

  const save = async () => {
    setError(null);
    setSaving(true);
    try {
      if (start === end) {
        setError(SAME_TIMES_MESSAGE);
        return;
      }
      const z = zoneForLocation(locationId || null);
      const startAt = zonedLocalToInstant(date, start, z);
      const endAt = zonedEndToInstant(date, start, end, z);
      if (split) {
        const problem = validateSegments(start, end, rows);
        if (problem) {
          setError(problem);
          return;
        }
      }
      const orgId = sessionStore.getState().orgId ?? "";
      const common = {
        org_id: orgId,
        client_id: optional(clientId),
        service_type_id: optional(serviceTypeId),
        location_id: optional(locationId),
        notes: optional(notes),
        break_minutes: breakMinutesFrom(breakText, breaksEnabled),
        publish,
      };
      if (!repeating) {
        const created = await createShift({
          ...common,
          start_at: startAt,
          end_at: endAt,
          open_for_pickup: openForPickup,
          segments: split
            ? toInstantSegments(date, start, end, rows, (d, t) => zonedLocalToInstant(d, t, z))
            : undefined,
        });
        onSaved(created);
      } else {
        const queued = await createSeries({
          ...common,
          rrule: toRRule(rule),
          start_time: start + ":00",
          end_time: end + ":00",
          min_staff: minStaff,
          // The first date the user chose; the series starts on or after it.
          start_date: date,
          segments: split ? toTimeSegments(start, end, rows) : undefined,
        });
        onSeriesQueued(queued.job_id);
        onSaved(null);
      }
    } catch (e) {
      setError(errorText(e, "Failed to save shift"));
    } finally {
      setSaving(false);
    }
  };

  const dayToggle = (code: (typeof WEEKDAYS)[number]["code"]) =>
    setRule((r) => ({ ...r, weekDays: toggleWeekDay(r.weekDays, code) }));

  return (
    <Modal
      title="New shift"
      subtitle={
        repeating
          ? "A recurring series — occurrences are generated in the background."
          : "A single shift — assign staff after saving."
      }
      onClose={onCancel}
      footer={
        <>
          <button type="button" className={secondaryButton} onClick={onCancel}>
            Cancel
          </button>
          <button
            type="button"
            className={primaryButton}
            disabled={saving || !zonesReady}
            onClick={() => void save()}
          >
            {saving ? "Saving…" : repeating ? "Create series" : "Create shift"}
          </button>
        </>
      }
    >
      <div className="space-y-6">
        {drafting && <DescribeShiftBox onDraft={fillFrom} />}
        <form
          className="space-y-5"
          onSubmit={(e) => {
            e.preventDefault();
            void save();
          }}
        >
          <FormSection title="Work">
            {clientsEnabled && (
              <Field label="Client">
                <Select
                  value={clientId}
                  onChange={setClientId}
                  placeholder="No client"
                  aria-label="Client"
                  options={clients.map((c) => ({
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
                      checked={split}
                      onChange={(e) => toggleSplit(e.target.checked)}
                      className="h-3.5 w-3.5 accent-blue-600"
                    />
                    Split into multiple services
                  </label>
                )}
              </div>
              {split ? (
                <>
                  <SegmentEditor
                    serviceTypes={serviceTypes}
                    start={start}
                    end={end}
                    rows={rows}
                    onChange={setRows}
                  />
                  <p className="mt-1 text-xs text-gray-500 dark:text-gray-400">
                    Each segment is billed and paid under its own service type.
                  </p>
                </>
              ) : (
                <>
                  <Select
                    value={serviceTypeId}
                    onChange={setServiceTypeId}
                    placeholder="No service type"
                    aria-label="Service type"
                    options={serviceTypes.map((t) => ({
                      value: t.id,
                      label: t.name,
                      color: serviceTypeColor(t),
                      hint:
                        t.required_skills.length > 0
                          ? `${t.required_skills.length} skill${t.required_skills.length === 1 ? "" : "s"}`
                          : undefined,
                    }))}
                  />
                  <RequiredSkills type={serviceType} />
                </>
              )}
            </div>
            {locations.length > 0 && (
              <Field label="Location">
                <Select
                  value={locationId}
                  onChange={setLocationId}
                  placeholder="No location"
                  aria-label="Location"
                  options={locations.map((l) => ({
                    value: l.id,
                    label: l.name,
                    sublabel: l.address ?? undefined,
                    hint: l.timezone ? zoneAbbreviation(l.timezone) : undefined,
                  }))}
                />
              </Field>
            )}
          </FormSection>

          <FormSection title="When">
            <div className="grid grid-cols-3 gap-3">
              <Field label="Date">
                <input
                  type="date"
                  required
                  value={date}
                  onChange={(e) => setDate(e.target.value)}
                  className={inputClass}
                />
              </Field>
              <Field label="Start">
                <input
                  type="time"
                  required
                  value={start}
                  onChange={(e) => setStart(e.target.value)}
                  className={inputClass}
                />
              </Field>
              <Field label="End">
                <input
                  type="time"
                  required
                  value={end}
                  onChange={(e) => setEnd(e.target.value)}
                  className={inputClass}
                />
              </Field>
            </div>
            {(repeating || zoneDiffersFromDevice(zone)) && (
              <p className="text-xs text-gray-500 dark:text-gray-400">
                Times are in {zone.replaceAll("_", " ")}.
              </p>
            )}
            {breaksEnabled && (
              <Field
                label="Break allowed"
                hint="Paid break staff may take during this shift. Leave blank for none."
              >
                <div className="flex items-center gap-2">
                  <input
                    type="number"
                    min={0}
                    step={5}
                    placeholder="e.g. 30"
                    value={breakText}
                    onChange={(e) => setBreakText(e.target.value)}
                    className={narrowInputClass + " w-28"}
                  />
                  <span className="text-sm text-gray-500 dark:text-gray-400">min</span>
                </div>
              </Field>
            )}
          </FormSection>

          <FormSection title="Repeat">
            <Field label="Repeats">
              <Select
                value={rule.freq}
                onChange={(v) => setRule((r) => ({ ...r, freq: v as RepeatFreq }))}
                options={FREQ_OPTIONS}
                searchable={false}
                aria-label="Repeats"
              />
            </Field>
            {usesWeekDays(rule.freq) && (
              <div>
                <span className="mb-1 block text-sm font-medium text-gray-700 dark:text-gray-300">
                  Repeat on
                </span>
                <div className="flex gap-1.5">
                  {WEEKDAYS.map((d) => {
                    const on = rule.weekDays.includes(d.code);
                    return (
                      <button
                        key={d.code}
                        type="button"
                        aria-pressed={on}
                        onClick={() => dayToggle(d.code)}
                        className={
                          "h-9 w-9 rounded-full text-xs font-medium transition-colors " +
                          (on
                            ? "bg-blue-600 text-white"
                            : "border border-gray-300 text-gray-700 hover:bg-gray-100 dark:border-gray-600 dark:text-gray-300 dark:hover:bg-gray-800")
                        }
                      >
                        {d.short}
                      </button>
                    );
                  })}
                </div>
              </div>
            )}
            {repeating && (
              <>
                <fieldset className="space-y-1.5">
                  <legend className="mb-1 text-sm font-medium text-gray-700 dark:text-gray-300">Ends</legend>
                  <label className="flex items-center gap-2 text-sm">
                    <input
                      type="radio"
                      name="ends"
                      checked={rule.endType === "never"}
                      onChange={() => setRule((r) => ({ ...r, endType: "never" }))}
                    />
                    Never
                  </label>
                  <label className="flex items-center gap-2 text-sm whitespace-nowrap">
                    <input
                      type="radio"
                      name="ends"
                      checked={rule.endType === "on_date"}
                      onChange={() => setRule((r) => ({ ...r, endType: "on_date" }))}
                    />
                    On date
                    <input
                      type="date"
                      aria-label="End date"
                      value={rule.endDate}
                      onChange={(e) =>
                        setRule((r) => ({ ...r, endType: "on_date", endDate: e.target.value }))
                      }
                      className={narrowInputClass + " w-40 py-1"}
                    />
                  </label>
                  <label className="flex items-center gap-2 text-sm whitespace-nowrap">
                    <input
                      type="radio"
                      name="ends"
                      checked={rule.endType === "after"}
                      onChange={() => setRule((r) => ({ ...r, endType: "after" }))}
                    />
                    After N occurrences
                    <input
                      type="number"
                      min={1}
                      max={365}
                      aria-label="Occurrences"
                      value={rule.endCount}
                      onChange={(e) =>
                        setRule((r) => ({
                          ...r,
                          endType: "after",
                          endCount: Math.min(365, Math.max(1, Math.round(Number(e.target.value) || 1))),
                        }))
                      }
                      className={narrowInputClass + " w-20 py-1"}
                    />
                    times
                  </label>
                </fieldset>
                <Field label="Min. staff required">
                  <input
                    type="number"
                    min={1}
                    value={minStaff}
                    onChange={(e) => setMinStaff(Math.max(1, Math.round(Number(e.target.value) || 1)))}
                    className={narrowInputClass + " w-24"}
                  />
                </Field>
              </>
            )}
          </FormSection>

          <FormSection title="Visibility">
            <label className="flex items-start gap-2 text-sm">
              <input
                type="checkbox"
                checked={publish}
                onChange={(e) => setPublish(e.target.checked)}
                className="mt-0.5 h-4 w-4 accent-blue-600"
              />
              <span>
                <span className="font-medium">Publish now</span>
                <span className="block text-xs text-gray-500 dark:text-gray-400">
                  {publish
                    ? `${repeating ? "Every occurrence" : "This shift"} is visible to staff immediately.`
                    : `Saved as a draft — staff won't see ${repeating ? "them" : "it"} until published.`}
                </span>
              </span>
            </label>
            {!repeating && (
              <label className="flex items-start gap-2 text-sm">
                <input
                  type="checkbox"
                  checked={openForPickup}
                  onChange={(e) => setOpenForPickup(e.target.checked)}
                  className="mt-0.5 h-4 w-4 accent-blue-600"
                />
                <span>
                  <span className="font-medium">Open for pickup</span>
                  <span className="block text-xs text-gray-500 dark:text-gray-400">
                    Eligible staff can claim this shift from the mobile app
                    {publish ? " as soon as it's saved." : " once it's published."}
                  </span>
                </span>
              </label>
            )}
          </FormSection>

          <FormSection title="Notes">
            <textarea
              rows={2}
              aria-label="Notes"
              placeholder="Optional notes…"
              value={notes}
              onChange={(e) => setNotes(e.target.value)}
              className={inputClass}
            />
          </FormSection>

          {error && (
            <p role="alert" className="text-sm text-red-600 dark:text-red-400">
              {error}
            </p>
          )}
        </form>

        <aside aria-label="Shift preview" className="border-t border-gray-200 pt-4 dark:border-gray-700">
          <h3 className="mb-2 text-xs font-semibold tracking-wide text-gray-500 uppercase">Shift preview</h3>
          <ShiftPreview
            date={date}
            start={start}
            end={end}
            zone={zone}
            breakMinutes={breakMinutes}
            publish={publish}
            openForPickup={openForPickup}
            rule={rule}
            minStaff={minStaff}
            notes={notes}
            split={split}
            rows={rows}
            serviceType={serviceType}
            serviceTypes={serviceTypes}
            client={clients.find((c) => c.id === clientId)}
            location={locations.find((l) => l.id === locationId)}
            clientsEnabled={clientsEnabled}
          />
        </aside>
      </div>
    </Modal>
  );
}
