// The staff page's calls. It keeps its own staff session (never a member's) and sends it as a
// bearer token; a refusal carries the service's text and, for the fence, the distances.
import type {
  MissedShift,
  MyClaim,
  MyRequests,
  MySwap,
  MyTimeOff,
  Position,
  PunchType,
  RequestShift,
  StaffNotification,
  StaffSession,
  StaffToday,
  TodayAnswer,
} from "./types";

const SESSION_KEY = "rotaly-staff-session";
const DEVICE_KEY = "rotaly-staff-device";

export class StaffRequestError extends Error {
  constructor(
    message: string,
    readonly status: number,
    readonly distanceM: number | null = null,
    readonly radiusM: number | null = null,
  ) {
    super(message);
  }
}

export function storedSession(): StaffSession | null {
  try {
    const text = localStorage.getItem(SESSION_KEY);
    return text ? (JSON.parse(text) as StaffSession) : null;
  } catch {
    return null;
  }
}

export function storeSession(session: StaffSession | null): void {
  if (session === null) localStorage.removeItem(SESSION_KEY);
  else localStorage.setItem(SESSION_KEY, JSON.stringify(session));
}

/** A random id; `crypto.randomUUID` exists only in secure contexts, so there is a fallback. */
export function randomId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

/** This browser's device id, made once and kept. */
export function deviceId(): string {
  let id = localStorage.getItem(DEVICE_KEY);
  if (!id) {
    id = `web-${randomId()}`;
    localStorage.setItem(DEVICE_KEY, id);
  }
  return id;
}

async function call<T>(method: string, path: string, token: string | null, body?: unknown): Promise<T> {
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  if (token) headers.Authorization = `Bearer ${token}`;
  let response: Response;
  try {
    response = await fetch(path, {
      method,
      headers,
      credentials: "omit",
      body: body === undefined ? undefined : JSON.stringify(body),
    });
  } catch {
    throw new StaffRequestError("No connection to the service. Check your network and try again.", 0);
  }
  if (response.status === 204) return undefined as T;
  let answer: unknown = null;
  try {
    answer = await response.json();
  } catch {
    // not JSON
  }
  if (!response.ok) {
    const record = (typeof answer === "object" && answer !== null ? answer : {}) as Record<string, unknown>;
    const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : null);
    throw new StaffRequestError(
      typeof record.error === "string" ? record.error : `Request failed (${response.status})`,
      response.status,
      num(record.distance_m),
      num(record.radius_m),
    );
  }
  return answer as T;
}

export async function signIn(email: string, password: string): Promise<StaffSession> {
  const answer = await call<StaffSession>("POST", "/api/auth/staff-login", null, {
    email: email.trim(),
    password,
  });
  return {
    token: answer.token,
    full_name: answer.full_name,
    staff_id: answer.staff_id,
    org_id: answer.org_id,
  };
}

/** Today's state and shifts, with the person's missed shifts still under review. */
export async function loadToday(token: string): Promise<StaffToday> {
  const [today, flags] = await Promise.all([
    call<TodayAnswer>("GET", "/api/staff-app/today", token),
    call<MissedShift[]>("GET", "/api/staff-app/no-shows", token),
  ]);
  return {
    clock_enabled: today.clock_enabled,
    breaks_enabled: today.breaks_enabled,
    clocked_in: today.state !== "out",
    on_break: today.state === "on_break",
    current_shift_id: today.open_shift_id ?? null,
    shifts: today.shifts ?? [],
    missed: (flags ?? []).filter((flag) => flag.resolution === "pending"),
  };
}

export interface Punch {
  eventType: PunchType;
  shiftId: string | null;
  position: Position | null;
}

export function punch(token: string, { eventType, shiftId, position }: Punch): Promise<unknown> {
  const body: Record<string, unknown> = {
    event_type: eventType,
    occurred_at: new Date().toISOString(),
    device_id: deviceId(),
    device_event_id: randomId(),
  };
  if (shiftId) body.shift_id = shiftId;
  if (position) {
    body.latitude = position.latitude;
    body.longitude = position.longitude;
  }
  return call("POST", "/api/staff-app/punches", token, body);
}

export function explain(token: string, flag: Pick<MissedShift, "id">, reasonCode: string, reason: string) {
  const body: Record<string, string> = { reason_code: reasonCode };
  if (reason.trim() !== "") body.reason = reason.trim();
  return call("POST", `/api/staff-app/no-shows/${encodeURIComponent(flag.id)}/explain`, token, body);
}

/** The browser's position, or null when it is refused, unavailable or too slow. */
export function currentPosition(timeoutMs = 10_000): Promise<Position | null> {
  if (typeof navigator === "undefined" || !navigator.geolocation) return Promise.resolve(null);
  return new Promise((resolve) => {
    navigator.geolocation.getCurrentPosition(
      (p) => resolve({ latitude: p.coords.latitude, longitude: p.coords.longitude }),
      () => resolve(null),
      { enableHighAccuracy: true, timeout: timeoutMs, maximumAge: 30_000 },
    );
  });
}

// ---------------------------------------------------------------------------
// Requests: time off, offering and answering swaps, claiming open shifts.

const seg = encodeURIComponent;

interface RequestsAnswer {
  swaps?: Omit<MySwap, "mine">[];
  claims?: MyClaim[];
  time_off?: MyTimeOff[];
  time_off_enabled?: boolean;
}

/** My requests, offers made to me, open shifts I may claim and my coming shifts, read together. */
export async function loadRequests(token: string): Promise<MyRequests> {
  const [mine, offers, open, held] = await Promise.all([
    call<RequestsAnswer>("GET", "/api/staff-app/requests", token),
    call<Omit<MySwap, "mine">[]>("GET", "/api/staff-app/swap-offers", token),
    call<(Omit<RequestShift, "id"> & { shift_id: string })[]>("GET", "/api/staff-app/open-shifts", token),
    call<RequestShift[]>("GET", "/api/staff-app/my-shifts", token),
  ]);
  return {
    time_off: mine.time_off ?? [],
    swaps: [
      ...(mine.swaps ?? []).map((s) => ({ ...s, mine: true })),
      ...(offers ?? []).map((s) => ({ ...s, mine: false })),
    ],
    claims: mine.claims ?? [],
    open_shifts: (open ?? []).map(({ shift_id, ...rest }) => ({ ...rest, id: shift_id })),
    my_shifts: held ?? [],
    time_off_enabled: mine.time_off_enabled ?? true,
  };
}

export const listNotifications = (token: string) =>
  call<StaffNotification[]>("GET", "/api/staff-app/notifications", token);

export const markNotificationRead = (token: string, id: string) =>
  call("POST", `/api/staff-app/notifications/${seg(id)}/read`, token);

export interface TimeOffAsk {
  start_date: string;
  end_date: string;
  kind: string;
  reason: string | null;
}

export const askTimeOff = (token: string, ask: TimeOffAsk) =>
  call<MyTimeOff>("POST", "/api/staff-app/time-off", token, ask);

export const withdrawTimeOff = (token: string, id: string) =>
  call("POST", `/api/staff-app/time-off/${seg(id)}/cancel`, token);

/** With nobody named the offer goes to every colleague; the first to accept takes it. */
export const offerShift = (token: string, shiftId: string, note: string | null) =>
  call<MySwap>("POST", "/api/staff-app/swap-requests", token, {
    shift_id: shiftId,
    target_staff_id: null,
    note,
  });

export const answerOffer = (token: string, id: string, accept: boolean) =>
  call("POST", `/api/staff-app/swap-requests/${seg(id)}/${accept ? "accept" : "decline"}`, token);

export const withdrawOffer = (token: string, id: string) =>
  call("POST", `/api/staff-app/swap-requests/${seg(id)}/cancel`, token);

export const claimShift = (token: string, shiftId: string, note: string | null) =>
  call<MyClaim>("POST", "/api/staff-app/claims", token, { shift_id: shiftId, note });

export const withdrawClaim = (token: string, id: string) =>
  call("POST", `/api/staff-app/claims/${seg(id)}/cancel`, token);
