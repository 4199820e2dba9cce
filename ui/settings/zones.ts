/** Offered when the platform cannot list its zones. */
export const FALLBACK_ZONES: readonly string[] = [
  "UTC",
  "America/New_York",
  "America/Chicago",
  "America/Denver",
  "America/Los_Angeles",
  "Europe/London",
  "Europe/Paris",
  "Asia/Tokyo",
  "Australia/Sydney",
];

/**
 * The zone names to offer: the platform's IANA list when it gives one (with
 * "UTC" first, which some engines leave out of it), else the fixed list.
 */
export function timeZoneNames(supported: () => readonly string[] | undefined): readonly string[] {
  let names: readonly string[] | undefined;
  try {
    names = supported();
  } catch {
    names = undefined;
  }
  if (!names || names.length === 0) return FALLBACK_ZONES;
  return names.includes("UTC") ? names : ["UTC", ...names];
}

/** "America/New_York" reads "America/New York". */
export function zoneLabel(zone: string): string {
  return zone.replace(/_/g, " ");
}

let builtList: readonly string[] | null = null;

/** The list once per page: the platform's answer does not change. */
export function platformTimeZones(): readonly string[] {
  builtList ??= timeZoneNames(() =>
    typeof Intl.supportedValuesOf === "function" ? Intl.supportedValuesOf("timeZone") : undefined,
  );
  return builtList;
}
