// One thin wrapper per shift endpoint. No wrapper retries; a refusal reaches the caller as the
// transport's error, whose message is the service's text.
import { rangeQuery, serviceRequest, type RequestOptions } from "../core/transport";
import { inChangeSet } from "../core/undo/changeSets";
import type {
  ApprovalType,
  AssignResult,
  CopyWeekRequest,
  CopyWeekResult,
  CreateShiftRequest,
  EditScope,
  Eligibility,
  Job,
  RangeAssignment,
  Recommendation,
  RemovalMode,
  Segment,
  SeriesCreated,
  SeriesRequest,
  Shift,
  ShiftAssignment,
  ShiftClockEvent,
  ShiftDetail,
  UpdateShiftRequest,
} from "./types";

// Ids are opaque, but an id is never allowed to add path segments or a query of its own.
const seg = encodeURIComponent;

async function request<T>(
  method: string,
  path: string,
  body?: unknown,
  options?: RequestOptions,
): Promise<T> {
  return (await serviceRequest(method, path, body, false, options)) as T;
}

/** Keeps only the members that were given, so "left out" and "null" stay distinct on the wire. */
function definedMembers<T extends object>(input: T): Partial<T> {
  const out: Partial<T> = {};
  for (const key of Object.keys(input) as (keyof T)[]) {
    if (input[key] !== undefined) out[key] = input[key];
  }
  return out;
}

/** `options.revalidate` on timed reloads: an unchanged range is answered 304 and reused. */
export function listShifts(from: string, to: string, options?: RequestOptions): Promise<Shift[]> {
  return request("GET", "/api/shifts" + rangeQuery(from, to), undefined, options);
}

export function listShiftDetails(from: string, to: string, options?: RequestOptions): Promise<ShiftDetail[]> {
  return request("GET", "/api/shifts/details" + rangeQuery(from, to), undefined, options);
}

export function getShift(id: string): Promise<Shift> {
  return request("GET", `/api/shifts/${seg(id)}`);
}

/** Optional members are sent only when set: undefined, null and empty text are left out. */
export function createShift(input: CreateShiftRequest): Promise<Shift> {
  const body: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(input)) {
    if (value !== undefined && value !== null && value !== "") body[key] = value;
  }
  return request("POST", "/api/shifts", body);
}

/**
 * Members are sent as given: a null `break_minutes` clears the allowance, while a member left
 * undefined is not sent at all (`segments` absent keeps an existing split).
 */
export async function updateShift(id: string, update: UpdateShiftRequest): Promise<void> {
  await request("PUT", `/api/shifts/${seg(id)}`, definedMembers(update));
}

/** With `changeSet`, the call joins that change set (X-Change-Set) so it can be undone. */
export async function removeShift(
  id: string,
  scope: EditScope = "this_only",
  reason: string | null = null,
  mode: RemovalMode = "cancel",
  changeSet?: string,
): Promise<void> {
  await request("DELETE", `/api/shifts/${seg(id)}`, { scope, reason, mode }, inChangeSet(changeSet));
}

/** With `changeSet`, the call joins that change set (X-Change-Set) so it can be undone. */
export async function publishShift(
  id: string,
  scope: EditScope = "this_only",
  changeSet?: string,
): Promise<void> {
  await request("POST", `/api/shifts/${seg(id)}/publish`, { scope }, inChangeSet(changeSet));
}

/** Answers the change set the approval was journalled into (`changeSet` when given). */
export async function approveShifts(
  shiftIds: string[],
  approvalType: ApprovalType,
  approved = true,
  changeSet?: string,
): Promise<string | undefined> {
  const answer = await request<{ change_set_id?: string } | undefined>(
    "POST",
    "/api/shifts/approve",
    { shift_ids: shiftIds, approval_type: approvalType, approved },
    inChangeSet(changeSet),
  );
  return answer?.change_set_id;
}

/** The service answers CSV text, which the transport hands back as a string. */
export function exportShifts(shiftIds: string[]): Promise<string> {
  return request("POST", "/api/shifts/export", { shift_ids: shiftIds });
}

export function copyWeek(input: CopyWeekRequest): Promise<CopyWeekResult> {
  return request("POST", "/api/shifts/copy-week", input);
}

export function setOpenForPickup(id: string, open: boolean): Promise<Shift> {
  return request("POST", `/api/shifts/${seg(id)}/open-for-pickup`, { open });
}

/** The optional references and notes are omitted when empty; `break_minutes` null is sent as null. */
export function createSeries(input: SeriesRequest): Promise<SeriesCreated> {
  const body: Record<string, unknown> = definedMembers(input);
  for (const key of ["client_id", "service_type_id", "location_id", "notes", "start_date"]) {
    if (body[key] === "" || body[key] === null) delete body[key];
  }
  return request("POST", "/api/series", body);
}

export function getJob(id: string): Promise<Job> {
  return request("GET", `/api/jobs/${seg(id)}`);
}

/** Without a scope the body carries `staff_id` alone. */
export async function assignStaff(id: string, staffId: string, scope?: EditScope): Promise<AssignResult> {
  const body = scope ? { staff_id: staffId, scope } : { staff_id: staffId };
  const answer = await request<Partial<AssignResult> | undefined>(
    "POST",
    `/api/shifts/${seg(id)}/assignments`,
    body,
  );
  return { missing_skills: answer?.missing_skills ?? [] };
}

/** Without a scope the path carries no query. */
export async function unassignStaff(id: string, staffId: string, scope?: EditScope): Promise<void> {
  const query = scope ? "?scope=" + encodeURIComponent(scope) : "";
  await request("DELETE", `/api/shifts/${seg(id)}/assignments/${seg(staffId)}${query}`);
}

export function listShiftAssignments(id: string): Promise<ShiftAssignment[]> {
  return request("GET", `/api/shifts/${seg(id)}/assignments`);
}

export function listAssignmentsInRange(
  from: string,
  to: string,
  options?: RequestOptions,
): Promise<RangeAssignment[]> {
  return request("GET", "/api/shifts/assignments" + rangeQuery(from, to), undefined, options);
}

/** In time order, as the service keeps them. */
export function listShiftSegments(id: string): Promise<Segment[]> {
  return request("GET", `/api/shifts/${seg(id)}/segments`);
}

export function listSegmentsInRange(from: string, to: string, options?: RequestOptions): Promise<Segment[]> {
  return request("GET", "/api/shifts/segments" + rangeQuery(from, to), undefined, options);
}

export function listShiftsForStaff(staffId: string, from: string, to: string): Promise<Shift[]> {
  return request("GET", `/api/shifts/for-staff/${seg(staffId)}` + rangeQuery(from, to));
}

export function listShiftsForClient(clientId: string, from: string, to: string): Promise<Shift[]> {
  return request("GET", `/api/shifts/for-client/${seg(clientId)}` + rangeQuery(from, to));
}

export function listRecommendations(id: string): Promise<Recommendation[]> {
  return request("GET", `/api/shifts/${seg(id)}/recommendations`);
}

/** `note` is left out of the body when not given. */
export async function markNoShow(id: string, staffId: string, note?: string): Promise<void> {
  const body = note === undefined ? { staff_id: staffId } : { staff_id: staffId, note };
  await request("POST", `/api/shifts/${seg(id)}/no-show`, body);
}

export function listShiftClockEvents(id: string): Promise<ShiftClockEvent[]> {
  return request("GET", `/api/shifts/${seg(id)}/clock-events`);
}

/**
 * Every active staff member's fitness for the shift; with a window, for the shift moved there
 * (the shift never overlaps itself).
 */
export function getEligibility(
  id: string,
  window?: { startAt: string; endAt: string },
): Promise<Eligibility[]> {
  const query = window
    ? "?start_at=" + encodeURIComponent(window.startAt) + "&end_at=" + encodeURIComponent(window.endAt)
    : "";
  return request("GET", `/api/shifts/${seg(id)}/eligibility${query}`);
}
