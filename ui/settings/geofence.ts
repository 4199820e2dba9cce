import { errorText } from "../core/dialogs/errorText";

export const COORDINATES_MESSAGE = "Enter both latitude and longitude as numbers, or clear both.";

/** The text a coordinate field shows for a stored value (empty when none). */
export function coordinateText(value: number | null | undefined): string {
  return value === null || value === undefined ? "" : String(value);
}

/** Whether the typed pair differs from the stored one, so a "Save" shows. */
export function centreEdited(
  latitudeText: string,
  longitudeText: string,
  stored: { latitude: number | null; longitude: number | null },
): boolean {
  return (
    latitudeText.trim() !== coordinateText(stored.latitude) ||
    longitudeText.trim() !== coordinateText(stored.longitude)
  );
}

export type CentreInput =
  | { kind: "centre"; latitude: number | null; longitude: number | null }
  | { kind: "invalid"; message: string };

function readNumber(text: string): number | null {
  if (text === "") return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : null;
}

/**
 * Reads the two coordinate fields: both blank clears the centre; otherwise both
 * must be numbers. The range is the service's to check.
 */
export function parseCentre(latitudeText: string, longitudeText: string): CentreInput {
  const latitude = latitudeText.trim();
  const longitude = longitudeText.trim();
  if (latitude === "" && longitude === "") return { kind: "centre", latitude: null, longitude: null };
  const lat = readNumber(latitude);
  const lon = readNumber(longitude);
  if (lat === null || lon === null) return { kind: "invalid", message: COORDINATES_MESSAGE };
  return { kind: "centre", latitude: lat, longitude: lon };
}

/** "Set" or "Not set — never geofenced", for a location whose pair is unchanged. */
export function centreStatus(latitude: number | null): string {
  return latitude !== null ? "Set" : "Not set — never geofenced";
}

/** The line under a new location's address once a suggestion was picked. */
export function pickedCentreText(latitude: number, longitude: number): string {
  return `Geofence centre set from this address (${latitude.toFixed(5)}, ${longitude.toFixed(5)})`;
}

/** A failed address search: the reason, then where to go from there. */
export function addressFailureText(error: unknown): string {
  return `${errorText(error, "Address lookup unavailable")} — you can enter coordinates manually.`;
}
