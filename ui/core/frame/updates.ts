import { apiBaseAddress } from "../transport";

/** Both update checks run at start and then every six hours. */
export const UPDATE_CHECK_INTERVAL_MS = 21_600_000;

export interface VersionSupport {
  update_required: boolean;
  min_version: string | null;
}

/**
 * Asks the service whether this desktop version may still be used. Sent bare:
 * no token, no headers, no credentials settings, so it works signed out too.
 */
export async function checkAppVersion(version: string): Promise<VersionSupport> {
  const query = `?platform=desktop&version=${encodeURIComponent(version)}`;
  const response = await fetch(`${apiBaseAddress}/api/app-version${query}`);
  if (!response.ok) throw new Error(`Version check failed (${response.status})`);
  return (await response.json()) as VersionSupport;
}

/** The sentence of the "Update required" card. */
export function unsupportedVersionText(version: string, minVersion: string | null): string {
  let text = "This version of Rotaly Scheduling";
  if (version !== "") text += ` (v${version})`;
  text += " is no longer supported.";
  if (minVersion) text += ` Version ${minVersion} or newer is required.`;
  return text + " Please update to continue.";
}
