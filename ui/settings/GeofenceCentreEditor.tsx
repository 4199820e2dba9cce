import { useState } from "react";
import { errorText } from "../core/dialogs/errorText";
import type { Location } from "../core/reference";
import { AddressSearch } from "./AddressSearch";
import { previewUpdateLocation, updateLocation } from "./api";
import { usePreviewedWrite } from "./usePreviewedWrite";
import { centreEdited, centreStatus, coordinateText, parseCentre } from "./geofence";
import { inputClass, secondaryButton } from "./parts";

/** The pin clocking is measured from: by address search or typed coordinates. */
export function GeofenceCentreEditor({
  location,
  onSaved,
}: {
  location: Location;
  onSaved: (stored: Location) => void;
}) {
  const [search, setSearch] = useState("");
  const [latitude, setLatitude] = useState(coordinateText(location.latitude));
  const [longitude, setLongitude] = useState(coordinateText(location.longitude));
  const [stored, setStored] = useState({ latitude: location.latitude, longitude: location.longitude });
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const { run, dialog } = usePreviewedWrite();

  // Refill the fields whenever the stored pair changes.
  if (stored.latitude !== location.latitude || stored.longitude !== location.longitude) {
    setStored({ latitude: location.latitude, longitude: location.longitude });
    setLatitude(coordinateText(location.latitude));
    setLongitude(coordinateText(location.longitude));
  }

  const save = async (change: Partial<Location>) => {
    const changed = { ...location, ...change };
    setSaving(true);
    setError(null);
    try {
      // A new centre can fence upcoming shifts in or out: the service says which first.
      const outcome = await run({
        preview: () => previewUpdateLocation(changed),
        save: () => updateLocation(changed),
        title: `Move the geofence centre of ${location.name}`,
        confirmLabel: "Save centre",
      });
      if (!outcome.done) return false;
      onSaved(outcome.value);
      return true;
    } catch (failure) {
      setError(errorText(failure, "Failed to save"));
      return false;
    } finally {
      setSaving(false);
    }
  };

  const saveTyped = () => {
    const centre = parseCentre(latitude, longitude);
    if (centre.kind === "invalid") {
      setError(centre.message);
      return;
    }
    void save({ latitude: centre.latitude, longitude: centre.longitude });
  };

  const edited = centreEdited(latitude, longitude, location);
  const name = location.name;

  return (
    <div className="mt-3 space-y-2 rounded-lg bg-gray-50 p-3 dark:bg-gray-900/50">
      <div className="flex flex-wrap items-center gap-2">
        <span className="w-32 shrink-0 text-sm font-medium text-gray-700 dark:text-gray-300">
          Geofence centre
        </span>
        <AddressSearch
          value={search}
          onChange={setSearch}
          aria-label={`Geofence address for ${name}`}
          placeholder={
            location.latitude !== null
              ? "Search a new address to move the pin…"
              : "Search an address to set the pin…"
          }
          onPick={(result) => {
            void save({
              latitude: result.latitude,
              longitude: result.longitude,
              address: result.address || location.address,
            }).then((ok) => {
              if (ok) setSearch("");
            });
          }}
        />
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <span className="w-32 shrink-0 text-sm text-gray-600 dark:text-gray-400">or coordinates</span>
        <input
          className={`${inputClass} w-32`}
          placeholder="Latitude"
          aria-label={`Latitude of ${name}`}
          inputMode="decimal"
          value={latitude}
          onChange={(event) => setLatitude(event.target.value)}
        />
        <input
          className={`${inputClass} w-32`}
          placeholder="Longitude"
          aria-label={`Longitude of ${name}`}
          inputMode="decimal"
          value={longitude}
          onChange={(event) => setLongitude(event.target.value)}
        />
        {edited ? (
          <button type="button" className={secondaryButton} disabled={saving} onClick={saveTyped}>
            {saving ? "Saving…" : "Save"}
          </button>
        ) : (
          <span
            className={`text-sm ${
              location.latitude !== null
                ? "text-green-700 dark:text-green-400"
                : "text-gray-600 dark:text-gray-400"
            }`}
          >
            {centreStatus(location.latitude)}
          </span>
        )}
      </div>
      {error && (
        <p role="alert" className="text-sm text-red-600 dark:text-red-400">
          {error}
        </p>
      )}
      {dialog}
    </div>
  );
}
