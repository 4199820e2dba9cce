import { Check } from "lucide-react";
import { useEffect, useId, useState, type ReactNode } from "react";
import { errorText } from "../core/dialogs/errorText";
import { DEFAULT_WORK_SETTINGS, getWorkSettings } from "../core/reference";
import {
  getShiftPolicy,
  previewShiftPolicy,
  previewWorkSettings,
  putShiftPolicy,
  putWorkSettings,
} from "./api";
import {
  CheckboxRow,
  ErrorLine,
  helpClass,
  inputClass,
  labelClass,
  primaryButton,
  Section,
  useFlash,
} from "./parts";
import { checkWorkHours, GRACE_MAX_MINUTES, LATE_MAX_MINUTES, wholeMinutes } from "./policies";
import { DEFAULT_SHIFT_POLICY, type ShiftPolicy } from "./types";
import { usePreviewedWrite } from "./usePreviewedWrite";

function NumberField({
  label,
  unit,
  help,
  value,
  onChange,
  min,
  step,
}: {
  label: string;
  unit: string;
  help: ReactNode;
  value: string;
  onChange: (text: string) => void;
  min?: number;
  step?: number;
}) {
  const id = useId();
  return (
    <div>
      <label htmlFor={id} className={labelClass}>
        {label}
      </label>
      <span className="flex items-center gap-2">
        <input
          id={id}
          type="number"
          min={min}
          step={step}
          aria-describedby={`${id}-help`}
          className={`${inputClass} w-28`}
          value={value}
          onChange={(event) => onChange(event.target.value)}
        />
        <span className="text-sm text-gray-600 dark:text-gray-400">{unit}</span>
      </span>
      <p id={`${id}-help`} className={helpClass}>
        {help}
      </p>
    </div>
  );
}

function SavedButtonText({ saving, saved, label }: { saving: boolean; saved: boolean; label: string }) {
  if (saving) return <>Saving…</>;
  if (saved)
    return (
      <>
        <Check className="h-4 w-4" aria-hidden="true" />
        Saved
      </>
    );
  return <>{label}</>;
}

function WorkHoursSection() {
  const [weekly, setWeekly] = useState(String(DEFAULT_WORK_SETTINGS.weekly_hours_limit));
  const [multiplier, setMultiplier] = useState(String(DEFAULT_WORK_SETTINGS.overtime_multiplier));
  const [breaks, setBreaks] = useState(DEFAULT_WORK_SETTINGS.breaks_enabled);
  const [saving, setSaving] = useState(false);
  const [saved, flashSaved] = useFlash(2500);
  const [error, setError] = useState<string | null>(null);
  const { run, dialog } = usePreviewedWrite();

  useEffect(() => {
    getWorkSettings().then(
      (settings) => {
        setWeekly(String(settings.weekly_hours_limit));
        setMultiplier(String(settings.overtime_multiplier));
        setBreaks(settings.breaks_enabled);
      },
      (failure: unknown) => console.error("Could not read the work settings:", failure),
    );
  }, []);

  const save = async () => {
    const checked = checkWorkHours(weekly, multiplier, breaks);
    if (!checked.ok) {
      setError(checked.message);
      return;
    }
    setError(null);
    setSaving(true);
    try {
      const outcome = await run({
        preview: () => previewWorkSettings(checked.value),
        save: () => putWorkSettings(checked.value),
        title: "Save work hours",
        confirmLabel: "Save work hours",
      });
      if (!outcome.done) return;
      setBreaks(outcome.value.breaks_enabled);
      flashSaved();
    } catch (failure) {
      setError(errorText(failure, "Failed to save"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Section
      title="Work hours"
      help="Sets the standard weekly hours threshold used to flag staff approaching or exceeding overtime when making recommendations."
    >
      <div className="grid gap-4 sm:grid-cols-2">
        <NumberField
          label="Weekly hours limit"
          unit="hrs/wk"
          min={1}
          step={0.5}
          value={weekly}
          onChange={setWeekly}
          help="Staff working beyond this are flagged as overtime risk"
        />
        <NumberField
          label="Overtime multiplier"
          unit="×"
          min={1}
          step={0.05}
          value={multiplier}
          onChange={setMultiplier}
          help="Rate multiplier for hours over the weekly limit (e.g. 1.5 = time-and-a-half)"
        />
      </div>
      <div className="mt-3">
        <CheckboxRow
          label="Enable break tracking"
          help="When on, each shift can carry a paid break allowance and staff can start/end a break from the mobile app while clocked in."
          checked={breaks}
          onChange={setBreaks}
        />
      </div>
      <div className="mt-3 flex items-center gap-3">
        <button type="button" className={primaryButton} disabled={saving} onClick={() => void save()}>
          <SavedButtonText saving={saving} saved={saved} label="Save work hours" />
        </button>
      </div>
      {error && <ErrorLine>{error}</ErrorLine>}
      {dialog}
    </Section>
  );
}

type MinuteField =
  | "cancel_cutoff_minutes"
  | "edit_cutoff_minutes"
  | "reassign_cutoff_minutes"
  | "no_show_grace_after_end_minutes"
  | "late_threshold_minutes";

const MINUTE_LIMITS: Record<MinuteField, number> = {
  cancel_cutoff_minutes: Infinity,
  edit_cutoff_minutes: Infinity,
  reassign_cutoff_minutes: Infinity,
  no_show_grace_after_end_minutes: GRACE_MAX_MINUTES,
  late_threshold_minutes: LATE_MAX_MINUTES,
};

function minuteTexts(policy: ShiftPolicy): Record<MinuteField, string> {
  const texts = {} as Record<MinuteField, string>;
  for (const field of Object.keys(MINUTE_LIMITS) as MinuteField[]) texts[field] = String(policy[field]);
  return texts;
}

/** The policy the fields say: each minute field read whole and clamped to its range. */
function readPolicy(policy: ShiftPolicy, texts: Record<MinuteField, string>): ShiftPolicy {
  const read = { ...policy };
  for (const field of Object.keys(MINUTE_LIMITS) as MinuteField[])
    read[field] = wholeMinutes(texts[field], MINUTE_LIMITS[field]);
  return read;
}

function ShiftPolicySection() {
  const [policy, setPolicy] = useState<ShiftPolicy>(DEFAULT_SHIFT_POLICY);
  // Minutes are typed as text and read on save, so "-5" can be typed on its way to 0.
  const [texts, setTexts] = useState(() => minuteTexts(DEFAULT_SHIFT_POLICY));
  const [saving, setSaving] = useState(false);
  const [saved, flashSaved] = useFlash(2500);
  const [error, setError] = useState<string | null>(null);
  const { run, dialog } = usePreviewedWrite();
  const set = (patch: Partial<ShiftPolicy>) => setPolicy((held) => ({ ...held, ...patch }));

  useEffect(() => {
    getShiftPolicy().then(
      (stored) => {
        setPolicy(stored);
        setTexts(minuteTexts(stored));
      },
      (failure: unknown) => console.error("Could not read the shift policy:", failure),
    );
  }, []);

  const save = async () => {
    setError(null);
    setSaving(true);
    const sent = readPolicy(policy, texts);
    setPolicy(sent);
    setTexts(minuteTexts(sent));
    try {
      const outcome = await run({
        preview: () => previewShiftPolicy(sent),
        save: () => putShiftPolicy(sent),
        title: "Save shift policy",
        confirmLabel: "Save policy",
      });
      if (outcome.done) flashSaved();
    } catch (failure) {
      setError(errorText(failure, "Failed to save"));
    } finally {
      setSaving(false);
    }
  };

  const minutes = (field: MinuteField) => ({
    value: texts[field],
    onChange: (text: string) => setTexts((held) => ({ ...held, [field]: text })),
  });

  const cutoff = (label: string, field: MinuteField, what: string) => (
    <NumberField
      label={label}
      unit="min"
      min={0}
      {...minutes(field)}
      help={`Block ${what} within N min of start`}
    />
  );

  return (
    <Section
      title="Shift Operation Policy"
      help={
        <>
          Set a time window before a shift starts during which cancellations, edits, or staff changes are
          blocked. Set to <strong>0</strong> to disable a gate.
        </>
      }
    >
      <div className="grid gap-4 sm:grid-cols-3">
        {cutoff("Cancel cutoff", "cancel_cutoff_minutes", "cancellations")}
        {cutoff("Edit cutoff", "edit_cutoff_minutes", "edits")}
        {cutoff("Reassign cutoff", "reassign_cutoff_minutes", "staff changes")}
      </div>
      <div className="mt-4">
        <CheckboxRow
          label="Auto-approve open-shift claims (first come, first served)"
          help="The first eligible staff member to claim an open shift gets it instantly. When off, a manager reviews every claim. Claims that would push someone into overtime always require manager review."
          checked={policy.open_shift_auto_approve}
          onChange={(value) => set({ open_shift_auto_approve: value })}
        />
        <CheckboxRow
          label="Flag missed shifts automatically"
          help={
            <>
              A shift with no clock activity by the grace period below is marked <strong>Missed</strong> and
              sent to Attendance for review. Turn this off to flag no-shows by hand only.
            </>
          }
          checked={policy.no_show_auto_flag}
          onChange={(value) => set({ no_show_auto_flag: value })}
        />
      </div>
      <div className="mt-3 grid gap-4 sm:grid-cols-2">
        {policy.no_show_auto_flag && (
          <NumberField
            label="Grace period after shift ends"
            unit="min"
            min={0}
            {...minutes("no_show_grace_after_end_minutes")}
            help={
              <>
                Measured from the shift&apos;s <strong>end</strong> — until then, someone who hasn&apos;t
                clocked in is late, not missing.
              </>
            }
          />
        )}
        <NumberField
          label="Late after"
          unit="min"
          min={0}
          {...minutes("late_threshold_minutes")}
          help={
            <>
              Minutes past the start with no clock-in before a shift shows as <strong>Late</strong> on the
              schedule and in the app. Nothing is recorded — it clears the moment they clock in.
            </>
          }
        />
      </div>
      <div className="mt-4">
        <button type="button" className={primaryButton} disabled={saving} onClick={() => void save()}>
          <SavedButtonText saving={saving} saved={saved} label="Save policy" />
        </button>
      </div>
      {error && <ErrorLine>{error}</ErrorLine>}
      {dialog}
    </Section>
  );
}

export function SchedulingTab() {
  return (
    <div className="space-y-6">
      <WorkHoursSection />
      <ShiftPolicySection />
    </div>
  );
}
