import { useEffect, useId, useState } from "react";
import { errorText } from "../core/dialogs/errorText";
import { getMobileSettings, previewMobileSettings, putMobileSettings } from "./api";
import {
  CheckboxRow,
  ErrorLine,
  helpClass,
  inputClass,
  labelClass,
  SavedMark,
  secondaryButton,
  Section,
  useFlash,
} from "./parts";
import { parseRadius } from "./policies";
import type { MobileSettings } from "./types";
import { usePreviewedWrite } from "./usePreviewedWrite";

const SECTIONS: { field: keyof MobileSettings; label: string; help: string }[] = [
  {
    field: "mobile_clock_enabled",
    label: "Clock",
    help: "The Clock tab, the floating clock-in pill and clock in/out on a shift. Turn this off if staff record their hours some other way — existing clock history is kept.",
  },
  {
    field: "mobile_availability_enabled",
    label: "Availability",
    help: "The weekly grid where staff declare the hours they can work. Turn this off if managers set the schedule without staff input.",
  },
  {
    field: "mobile_time_off_enabled",
    label: "Time off",
    help: "Requesting time off from the app. Managers can still approve, decline and record time off from the desktop.",
  },
];

export function MobileTab() {
  const radiusId = useId();
  const [settings, setSettings] = useState<MobileSettings | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [radius, setRadius] = useState("150");
  const [saving, setSaving] = useState(false);
  const [saved, flashSaved] = useFlash(2000);
  const [error, setError] = useState<string | null>(null);
  const { run, dialog } = usePreviewedWrite();

  useEffect(() => {
    getMobileSettings().then(
      (answer) => {
        setSettings(answer);
        setRadius(String(answer.geofence_radius_meters));
      },
      (failure: unknown) => setLoadError(errorText(failure, "Failed to load")),
    );
  }, []);

  if (!settings)
    return (
      <p
        className={
          loadError ? "text-sm text-red-600 dark:text-red-400" : "text-sm text-gray-600 dark:text-gray-400"
        }
      >
        {loadError ?? "Loading…"}
      </p>
    );

  const save = async (change: Partial<MobileSettings>) => {
    const next = { ...settings, ...change };
    setSaving(true);
    setError(null);
    try {
      const outcome = await run({
        preview: () => previewMobileSettings(next),
        save: () => putMobileSettings(next),
        title: "Change mobile settings",
        confirmLabel: "Save",
      });
      if (!outcome.done) return;
      setSettings(outcome.value);
      setRadius(String(outcome.value.geofence_radius_meters));
      flashSaved();
    } catch (failure) {
      setError(errorText(failure, "Failed to save"));
    } finally {
      setSaving(false);
    }
  };

  const saveRadius = () => {
    const checked = parseRadius(radius);
    if (!checked.ok) {
      setError(checked.message);
      return;
    }
    void save({ geofence_radius_meters: checked.value });
  };

  return (
    <div className="space-y-6">
      <Section
        title="Mobile app sections"
        aside={saved ? <SavedMark /> : null}
        help="Choose what staff see in the Rotaly mobile app. Changes apply the next time the app refreshes — no reinstall needed."
      >
        {SECTIONS.map(({ field, label, help }) => (
          <CheckboxRow
            key={field}
            label={label}
            help={help}
            checked={settings[field] as boolean}
            disabled={saving}
            onChange={(value) => void save({ [field]: value })}
          />
        ))}
      </Section>
      <Section
        title="Geofenced clocking"
        help="Require staff to be at the shift's location to clock in or out."
      >
        <CheckboxRow
          label="Require geofence to clock in/out"
          help="Applies only to shifts whose location has coordinates set — search the address under Settings → General → Locations to set them. Shifts with no location, or at a location without coordinates, are never blocked. When a worker is outside the fence the app tells them how far away they are and how close they need to get."
          checked={settings.geofence_enabled}
          disabled={saving}
          onChange={(value) => void save({ geofence_enabled: value })}
        />
        <div className="mt-3">
          <label htmlFor={radiusId} className={labelClass}>
            Allowed distance
          </label>
          <div className="flex items-center gap-2">
            <input
              id={radiusId}
              type="text"
              inputMode="numeric"
              className={`${inputClass} w-28`}
              value={radius}
              disabled={!settings.geofence_enabled || saving}
              onChange={(event) => setRadius(event.target.value)}
            />
            <span className="text-sm text-gray-600 dark:text-gray-400">metres</span>
            {radius !== String(settings.geofence_radius_meters) && (
              <button type="button" className={secondaryButton} disabled={saving} onClick={saveRadius}>
                Save
              </button>
            )}
          </div>
          <p className={helpClass}>
            20–5000 m. GPS accuracy on a phone is typically 10–30 m outdoors and worse indoors, so allow more
            room than the building itself needs — 100–200 m suits most sites.
          </p>
        </div>
      </Section>
      {error && <ErrorLine>{error}</ErrorLine>}
      {dialog}
    </div>
  );
}
