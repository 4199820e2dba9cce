import { Plus } from "lucide-react";
import { useId, useState } from "react";
import { errorText } from "../core/dialogs/errorText";
import type { Location } from "../core/reference";
import { loadOrgTimeZones, setOrgTimeZone } from "../core/time";
import { AddressSearch } from "./AddressSearch";
import {
  createLocation,
  previewOrgTimeZone,
  previewUpdateLocation,
  putOrgTimeZone,
  updateLocation,
} from "./api";
import { GeofenceCentreEditor } from "./GeofenceCentreEditor";
import { pickedCentreText } from "./geofence";
import {
  ErrorLine,
  inputClass,
  labelClass,
  primaryButton,
  SavedMark,
  secondaryButton,
  Section,
  useFlash,
} from "./parts";
import { TimeZonePicker } from "./TimeZonePicker";
import { usePreviewedWrite } from "./usePreviewedWrite";

interface NewLocationForm {
  name: string;
  address: string;
  timezone: string | null;
  latitude: number | null;
  longitude: number | null;
}

const EMPTY_FORM: NewLocationForm = {
  name: "",
  address: "",
  timezone: null,
  latitude: null,
  longitude: null,
};

export function LocationsSection({
  orgId,
  locations,
  orgZone,
  reload,
  onLocationSaved,
  onOrgZoneShown,
}: {
  orgId: string;
  locations: Location[];
  orgZone: string;
  reload: () => Promise<void>;
  onLocationSaved: (location: Location) => void;
  onOrgZoneShown: (zone: string) => void;
}) {
  const zoneId = useId();
  const [saved, flashSaved] = useFlash(2000);
  const [adding, setAdding] = useState(false);
  const [form, setForm] = useState<NewLocationForm>(EMPTY_FORM);
  const [error, setError] = useState<string | null>(null);
  const { run, dialog } = usePreviewedWrite();
  const inherit = `Org default (${orgZone})`;

  const chooseOrgZone = async (zone: string | null) => {
    if (!zone) return;
    const before = orgZone;
    onOrgZoneShown(zone);
    setError(null);
    try {
      const outcome = await run({
        preview: () => previewOrgTimeZone(zone),
        save: () => putOrgTimeZone(zone),
        title: "Change the organization timezone",
        confirmLabel: "Change timezone",
      });
      if (!outcome.done) {
        onOrgZoneShown(before);
        return;
      }
      setOrgTimeZone(zone);
      flashSaved();
    } catch (failure) {
      setError(errorText(failure, "Failed to save"));
    }
  };

  const chooseLocationZone = async (location: Location, zone: string | null) => {
    const changed = { ...location, timezone: zone };
    setError(null);
    try {
      const outcome = await run({
        preview: () => previewUpdateLocation(changed),
        save: () => updateLocation(changed),
        title: `Change the timezone of ${location.name}`,
        confirmLabel: "Change timezone",
      });
      if (!outcome.done) return;
      onLocationSaved(outcome.value);
      void loadOrgTimeZones().catch(() => undefined);
    } catch (failure) {
      setError(errorText(failure, "Failed to save"));
    }
  };

  const closeForm = () => {
    setForm(EMPTY_FORM);
    setAdding(false);
  };

  const submit = async () => {
    const name = form.name.trim();
    if (name === "") return;
    const address = form.address.trim();
    setError(null);
    try {
      await createLocation({
        org_id: orgId,
        name,
        ...(address !== "" ? { address } : {}),
        timezone: form.timezone,
        latitude: form.latitude,
        longitude: form.longitude,
      });
      closeForm();
      await reload();
      void loadOrgTimeZones().catch(() => undefined);
    } catch (failure) {
      setError(errorText(failure, "Failed to save"));
    }
  };

  return (
    <Section
      title="Locations"
      help="Sites or offices shifts can be assigned to"
      action={
        <button type="button" className={secondaryButton} onClick={() => setAdding(true)}>
          <Plus className="h-4 w-4" aria-hidden="true" />
          Add location
        </button>
      }
    >
      <div className="mb-4 rounded-lg border border-gray-200 p-4 dark:border-gray-700">
        <div className="flex items-center gap-3">
          <label htmlFor={zoneId} className="text-sm font-medium text-gray-900 dark:text-gray-100">
            Organization default timezone
          </label>
          {saved && <SavedMark />}
        </div>
        <p className="mt-1 mb-2 text-sm text-gray-600 dark:text-gray-400">
          Recurring shifts use their location&apos;s timezone to stay at the right wall-clock time across DST;
          locations without one fall back to this.
        </p>
        <TimeZonePicker id={zoneId} value={orgZone} onChange={(zone) => void chooseOrgZone(zone)} />
      </div>

      {locations.length === 0 && !adding && (
        <p className="text-sm text-gray-600 dark:text-gray-400">No locations yet</p>
      )}
      <ul className="space-y-3">
        {locations.map((location) => (
          <li key={location.id} className="rounded-lg border border-gray-200 p-4 dark:border-gray-700">
            <div className="flex flex-wrap items-start justify-between gap-3">
              <div className="min-w-0">
                <p className="font-medium text-gray-900 dark:text-gray-100">{location.name}</p>
                {location.address && (
                  <p className="text-sm text-gray-600 dark:text-gray-400">{location.address}</p>
                )}
              </div>
              <TimeZonePicker
                aria-label={`Timezone of ${location.name}`}
                value={location.timezone}
                allowInherit
                inheritLabel={inherit}
                onChange={(zone) => void chooseLocationZone(location, zone)}
              />
            </div>
            <GeofenceCentreEditor location={location} onSaved={onLocationSaved} />
          </li>
        ))}
      </ul>

      {adding && (
        <div className="mt-3 space-y-3 rounded-lg border border-indigo-200 bg-indigo-50/40 p-4 dark:border-indigo-500/30 dark:bg-indigo-500/5">
          <input
            className={`${inputClass} w-full`}
            placeholder="Location name…"
            aria-label="Location name"
            value={form.name}
            autoFocus
            onChange={(event) => setForm({ ...form, name: event.target.value })}
            onKeyDown={(event) => {
              if (event.key === "Enter") void submit();
            }}
          />
          <AddressSearch
            value={form.address}
            placeholder="Search address (optional)"
            aria-label="Address"
            onChange={(address) => setForm((held) => ({ ...held, address, latitude: null, longitude: null }))}
            onPick={(result) =>
              setForm((held) => ({
                ...held,
                address: result.address,
                latitude: result.latitude,
                longitude: result.longitude,
              }))
            }
          />
          {form.latitude !== null && form.longitude !== null && (
            <p className="text-sm text-green-700 dark:text-green-400">
              {pickedCentreText(form.latitude, form.longitude)}
            </p>
          )}
          <div>
            <span className={labelClass}>Timezone</span>
            <TimeZonePicker
              aria-label="Timezone of the new location"
              value={form.timezone}
              allowInherit
              inheritLabel={inherit}
              onChange={(timezone) => setForm({ ...form, timezone })}
            />
          </div>
          <div className="flex gap-2">
            <button type="button" className={primaryButton} onClick={() => void submit()}>
              Save
            </button>
            <button type="button" className={secondaryButton} onClick={closeForm}>
              Cancel
            </button>
          </div>
        </div>
      )}
      {error && <ErrorLine>{error}</ErrorLine>}
      {dialog}
    </Section>
  );
}
