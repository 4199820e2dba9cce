import { useSyncExternalStore } from "react";
import { getOrgTimeZone, listLocations } from "./reference";

// ---------------------------------------------------------------------------
// Zone cache: the organisation's zone and each location's own zone. Times shown
// before the first load are in UTC.

let orgZone = "UTC";
let locationZones = new Map<string, string | null>();
let loadInFlight: Promise<void> | null = null;
const zoneListeners = new Set<() => void>();

let zoneCacheVersion = 0;

function zonesChanged() {
  zoneCacheVersion += 1;
  zoneListeners.forEach((listener) => listener());
}

/** Called whenever the cached zones change; returns the unsubscribe. */
export function subscribeZoneCache(listener: () => void): () => void {
  zoneListeners.add(listener);
  return () => zoneListeners.delete(listener);
}

/**
 * Re-renders the caller whenever the cached zones change (a load finished, the
 * organisation's zone was set); returns a number that changes with them, handy
 * as a memo dependency.
 */
export function useZoneCache(): number {
  return useSyncExternalStore(subscribeZoneCache, () => zoneCacheVersion);
}

/** The organisation's IANA zone as last loaded ("UTC" until then). */
export function orgTimeZone(): string {
  return orgZone;
}

/**
 * Loads the organisation's zone and every location's zone. Concurrent callers
 * share one load; a failure keeps the previous zones and reaches the caller.
 */
export function loadOrgTimeZones(): Promise<void> {
  if (loadInFlight) return loadInFlight;
  const load = Promise.all([getOrgTimeZone(), listLocations()])
    .then(([zone, locations]) => {
      orgZone = zone || "UTC";
      locationZones = new Map(locations.map((location) => [location.id, location.timezone ?? null]));
      zonesChanged();
    })
    .finally(() => {
      loadInFlight = null;
    });
  loadInFlight = load;
  return load;
}

/** Sets the organisation's zone right after it was changed in settings. */
export function setOrgTimeZone(zone: string | null | undefined): void {
  orgZone = zone || "UTC";
  zonesChanged();
}

/** The zone of a location's shifts: its own zone when it has one, else the organisation's. */
export function zoneForLocation(locationId?: string | null): string {
  if (locationId) {
    const zone = locationZones.get(locationId);
    if (zone) return zone;
  }
  return orgZone;
}

// ---------------------------------------------------------------------------
// Conversions. Everything rests on the platform's zone database through
// Intl; one formatter per zone, built on first use.

const partFormatters = new Map<string, Intl.DateTimeFormat>();
const nameFormatters = new Map<string, Intl.DateTimeFormat>();

function partsFormatter(zone: string): Intl.DateTimeFormat {
  let formatter = partFormatters.get(zone);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat("en-US", {
      timeZone: zone,
      hour12: false,
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
      second: "2-digit",
    });
    partFormatters.set(zone, formatter);
  }
  return formatter;
}

export interface ZoneParts {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
  second: number;
}

export type InstantLike = Date | string | number;

function toMillis(instant: InstantLike): number {
  return instant instanceof Date ? instant.getTime() : new Date(instant).getTime();
}

/** Wall-clock fields of an instant in a zone (month 1–12). An invalid zone throws. */
export function zoneParts(instant: InstantLike, zone: string): ZoneParts {
  const parts: Record<string, number> = {};
  for (const part of partsFormatter(zone).formatToParts(toMillis(instant))) {
    if (part.type !== "literal") parts[part.type] = Number(part.value);
  }
  return {
    year: parts.year,
    month: parts.month,
    day: parts.day,
    // Some engines write midnight as 24 with the 24-hour clock.
    hour: parts.hour === 24 ? 0 : parts.hour,
    minute: parts.minute,
    second: parts.second,
  };
}

function partsAsUtc(parts: ZoneParts): number {
  return Date.UTC(parts.year, parts.month - 1, parts.day, parts.hour, parts.minute, parts.second);
}

/**
 * A local Date whose local fields show the instant's wall-clock time in the
 * zone (milliseconds kept): for positioning and labelling times as the
 * organisation sees them, whatever the computer's own zone.
 */
export function zonedWallClock(instant: InstantLike, zone: string): Date {
  const millis = toMillis(instant);
  const parts = zoneParts(millis, zone);
  const milliseconds = ((millis % 1000) + 1000) % 1000;
  return new Date(
    parts.year,
    parts.month - 1,
    parts.day,
    parts.hour,
    parts.minute,
    parts.second,
    milliseconds,
  );
}

/**
 * The instant at which the zone's wall clock shows the given time. Two rounds
 * of offset correction settle every ordinary time; a skipped or repeated
 * time resolves to whatever those two rounds give.
 */
export function zonedToUtc(
  year: number,
  month: number,
  day: number,
  hour: number,
  minute: number,
  zone: string,
): Date {
  const target = Date.UTC(year, month - 1, day, hour, minute, 0);
  let guess = target;
  for (let round = 0; round < 2; round += 1) {
    const shown = partsAsUtc(zoneParts(guess, zone));
    guess = target - (shown - guess);
  }
  return new Date(guess);
}

function parseDate(date: string): [number, number, number] {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!match) throw new Error(`Invalid date "${date}"`);
  return [Number(match[1]), Number(match[2]), Number(match[3])];
}

function parseTime(time: string): [number, number] {
  const match = /^(\d{1,2}):(\d{2})(?::\d{2})?$/.exec(time);
  if (!match) throw new Error(`Invalid time "${time}"`);
  return [Number(match[1]), Number(match[2])];
}

/** The UTC ISO text of a date (YYYY-MM-DD) and time (HH:MM) on the zone's wall clock. */
export function zonedLocalToInstant(date: string, time: string, zone: string): string {
  const [year, month, day] = parseDate(date);
  const [hour, minute] = parseTime(time);
  return zonedToUtc(year, month, day, hour, minute, zone).toISOString();
}

function nextDay(date: string): string {
  const [year, month, day] = parseDate(date);
  const next = new Date(Date.UTC(year, month - 1, day + 1));
  const pad = (value: number) => String(value).padStart(2, "0");
  return `${String(next.getUTCFullYear()).padStart(4, "0")}-${pad(next.getUTCMonth() + 1)}-${pad(next.getUTCDate())}`;
}

/** End instant of a shift starting on `date`: an end earlier than the start falls on the next day. */
export function zonedEndToInstant(date: string, startTime: string, endTime: string, zone: string): string {
  const [startHour, startMinute] = parseTime(startTime);
  const [endHour, endMinute] = parseTime(endTime);
  const overnight = endHour * 60 + endMinute < startHour * 60 + startMinute;
  return zonedLocalToInstant(overnight ? nextDay(date) : date, endTime, zone);
}

/** Inverse of {@link zonedWallClock} for whole minutes: the local fields read on the zone's wall clock. */
export function wallClockToInstant(wallClock: Date, zone: string): Date {
  return zonedToUtc(
    wallClock.getFullYear(),
    wallClock.getMonth() + 1,
    wallClock.getDate(),
    wallClock.getHours(),
    wallClock.getMinutes(),
    zone,
  );
}

/** Minutes the zone's wall clock is ahead of UTC at the instant. */
export function zoneOffsetMinutes(zone: string, instant: InstantLike = new Date()): number {
  const millis = toMillis(instant);
  return Math.round((partsAsUtc(zoneParts(millis, zone)) - millis) / 60000);
}

/** The platform's short name of the zone at the instant (EST, GMT+1…); the zone name when there is none. */
export function zoneAbbreviation(zone: string, instant: InstantLike = new Date()): string {
  try {
    let formatter = nameFormatters.get(zone);
    if (!formatter) {
      formatter = new Intl.DateTimeFormat("en-US", { timeZone: zone, timeZoneName: "short" });
      nameFormatters.set(zone, formatter);
    }
    const name = formatter
      .formatToParts(toMillis(instant))
      .find((part) => part.type === "timeZoneName")?.value;
    return name || zone;
  } catch {
    return zone;
  }
}

let deviceZoneName: string | null = null;

/** The computer's own IANA zone. */
export function deviceTimeZone(): string {
  deviceZoneName ??= new Intl.DateTimeFormat().resolvedOptions().timeZone;
  return deviceZoneName;
}

/**
 * Today's date (YYYY-MM-DD) on the calendar of a zone, by default the
 * organisation's: a New York evening is still today there, though UTC has
 * moved on. Date fields preset "today" with it.
 */
export function todayInZone(zone: string = orgZone, now: InstantLike = new Date()): string {
  const { year, month, day } = zoneParts(now, zone);
  return `${String(year).padStart(4, "0")}-${String(month).padStart(2, "0")}-${String(day).padStart(2, "0")}`;
}

/** Whether times in the zone read differently from the computer's clock at the instant. */
export function zoneDiffersFromDevice(zone: string, instant: InstantLike = new Date()): boolean {
  const device = deviceTimeZone();
  if (zone === device) return false;
  try {
    return zoneOffsetMinutes(zone, instant) !== zoneOffsetMinutes(device, instant);
  } catch {
    return true;
  }
}

/** " EST" and the like when the zone differs from the computer's; else "". Appended to shown times. */
export function zoneSuffix(zone: string, instant: InstantLike = new Date()): string {
  return zoneDiffersFromDevice(zone, instant) ? ` ${zoneAbbreviation(zone, instant)}` : "";
}

// ---------------------------------------------------------------------------
// Durations

/** 125 → "2h 5m", 120 → "2h", 45 → "45m", 0 → "0m", −90 → "-1h 30m". */
export function formatDuration(minutes: number): string {
  const total = Math.abs(minutes);
  const hours = Math.floor(total / 60);
  const rest = total % 60;
  const text = hours && rest ? `${hours}h ${rest}m` : hours ? `${hours}h` : `${rest}m`;
  return minutes < 0 ? `-${text}` : text;
}

/** 15 → "+15m", −75 → "−1h 15m" (with the minus sign U+2212), 0 → "0m". */
export function formatSignedDuration(minutes: number): string {
  if (minutes === 0) return "0m";
  return `${minutes > 0 ? "+" : "\u2212"}${formatDuration(Math.abs(minutes))}`;
}

export type VarianceKind = "none" | "open" | "on_time" | "long" | "short";

export interface ShiftVariance {
  scheduledMin: number;
  actualMin: number | null;
  varianceMin: number | null;
  kind: VarianceKind;
}

const ON_TIME_TOLERANCE_MIN = 10;

function minutesBetween(start: InstantLike, end: InstantLike): number {
  return Math.round((toMillis(end) - toMillis(start)) / 60000);
}

/** Worked time against scheduled time; within 10 minutes either way counts as on time. */
export function shiftVariance(
  scheduledStart: InstantLike,
  scheduledEnd: InstantLike,
  actualStart: InstantLike | null,
  actualEnd: InstantLike | null,
): ShiftVariance {
  const scheduledMin = minutesBetween(scheduledStart, scheduledEnd);
  if (actualStart === null || actualStart === undefined) {
    return { scheduledMin, actualMin: null, varianceMin: null, kind: "none" };
  }
  if (actualEnd === null || actualEnd === undefined) {
    return { scheduledMin, actualMin: null, varianceMin: null, kind: "open" };
  }
  const actualMin = minutesBetween(actualStart, actualEnd);
  const varianceMin = actualMin - scheduledMin;
  const kind =
    Math.abs(varianceMin) <= ON_TIME_TOLERANCE_MIN ? "on_time" : varianceMin > 0 ? "long" : "short";
  return { scheduledMin, actualMin, varianceMin, kind };
}
