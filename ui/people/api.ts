// One thin wrapper per people endpoint. A refusal reaches the caller as the transport's error,
// whose message is the service's text.
import { serviceRequest } from "../core/transport";
import type {
  AvailabilityWindow,
  BillingRate,
  Client,
  DeactivationPreview,
  DeactivationResult,
  InviteAnswer,
  OrgInvite,
  PayRate,
  ShiftConflict,
  Skill,
  Staff,
} from "./types";

export { getClientSummary, getStaffSummary } from "../core/peek/summaries";
export { getClient, getStaff, listClients, listServiceTypes, listSkills, listStaff } from "../core/reference";

// Ids are opaque, but an id is never allowed to add path segments of its own.
const seg = encodeURIComponent;

/** The editable text fields of a staff member, as typed. */
export interface StaffFields {
  full_name: string;
  email: string;
  phone: string;
  employment_type: string;
}

/** Trimmed name; e-mail, phone and type only when not empty (a left-out field is cleared). */
function staffBody(fields: StaffFields): Record<string, unknown> {
  const body: Record<string, unknown> = { full_name: fields.full_name.trim() };
  for (const key of ["email", "phone", "employment_type"] as const) {
    if (fields[key] !== "") body[key] = fields[key];
  }
  return body;
}

export function createStaff(orgId: string, fields: StaffFields, skillIds: string[]): Promise<Staff> {
  return serviceRequest("POST", "/api/staff", { org_id: orgId, ...staffBody(fields), skill_ids: skillIds });
}

/** `skillIds` null leaves `skill_ids` out, which keeps the person's skills as they are. */
export function updateStaff(
  id: string,
  fields: StaffFields,
  skillIds: string[] | null,
  active: boolean,
): Promise<Staff> {
  const body: Record<string, unknown> = { id, ...staffBody(fields) };
  if (skillIds !== null) body.skill_ids = skillIds;
  body.active = active;
  return serviceRequest("PUT", `/api/staff/${seg(id)}`, body);
}

/** The dry run lists the person's future assignments and changes nothing. */
export async function previewDeactivation(id: string): Promise<DeactivationPreview> {
  const answer = await serviceRequest<Partial<DeactivationPreview> | undefined>(
    "POST",
    `/api/staff/${seg(id)}/deactivate`,
    { dry_run: true },
  );
  return { summary: answer?.summary ?? "", future_shifts: answer?.future_shifts ?? [] };
}

/** Started shifts are never touched; those inside the reassign cutoff stay assigned. */
export async function deactivateStaff(id: string, unassignFuture: boolean): Promise<DeactivationResult> {
  const answer = await serviceRequest<Partial<DeactivationResult> | undefined>(
    "POST",
    `/api/staff/${seg(id)}/deactivate`,
    unassignFuture ? { unassign_future: true } : {},
  );
  return { summary: answer?.summary ?? "", unassigned: answer?.unassigned ?? [], kept: answer?.kept ?? [] };
}

export const listPayRates = (staffId: string) =>
  serviceRequest<PayRate[]>("GET", `/api/staff/${seg(staffId)}/pay-rates`);

export async function addPayRate(
  staffId: string,
  rate: { skill_id: string; rate: number; effective_date: string },
): Promise<void> {
  await serviceRequest("POST", `/api/staff/${seg(staffId)}/pay-rates`, rate);
}

export async function deletePayRate(id: string): Promise<void> {
  await serviceRequest("DELETE", `/api/pay-rates/${seg(id)}`);
}

export const listOrgInvites = () => serviceRequest<OrgInvite[]>("GET", "/api/org-invites");

export async function revokeOrgInvite(id: string): Promise<void> {
  await serviceRequest("DELETE", `/api/org-invites/${seg(id)}`);
}

export const createSkill = (name: string) => serviceRequest<Skill>("POST", "/api/skills", { name });

export const listAvailability = (staffId: string) =>
  serviceRequest<AvailabilityWindow[]>("GET", `/api/staff/${seg(staffId)}/availability`);

/** Replaces the windows; the answer lists the person's assignments that now clash. */
export async function putAvailability(
  staffId: string,
  windows: AvailabilityWindow[],
): Promise<ShiftConflict[]> {
  const answer = await serviceRequest<{ conflicting_shifts?: ShiftConflict[] } | undefined>(
    "PUT",
    `/api/staff/${seg(staffId)}/availability`,
    windows,
  );
  return answer?.conflicting_shifts ?? [];
}

export async function listConflicts(staffId: string): Promise<ShiftConflict[]> {
  const answer = await serviceRequest<ShiftConflict[] | { conflicting_shifts?: ShiftConflict[] }>(
    "GET",
    `/api/staff/${seg(staffId)}/conflicts`,
  );
  return Array.isArray(answer) ? answer : (answer?.conflicting_shifts ?? []);
}

export async function provisionLogin(staffId: string, email: string, password: string): Promise<void> {
  await serviceRequest("POST", `/api/staff/${seg(staffId)}/provision-login`, {
    email,
    password,
    role: "staff",
  });
}

export const inviteExistingUser = (staffId: string, email: string) =>
  serviceRequest<InviteAnswer>("POST", `/api/staff/${seg(staffId)}/invite`, { email, role: "staff" });

export async function resetStaffPassword(staffId: string, newPassword: string): Promise<void> {
  await serviceRequest("POST", `/api/staff/${seg(staffId)}/reset-password`, { new_password: newPassword });
}

/** The editable text fields of a client, as typed. */
export interface ClientFields {
  full_name: string;
  email: string;
  phone: string;
  address: string;
  notes: string;
}

const CLIENT_TEXT = ["email", "phone", "address", "notes"] as const;

export function createClient(orgId: string, fields: ClientFields): Promise<Client> {
  const body: Record<string, unknown> = { org_id: orgId, full_name: fields.full_name.trim() };
  for (const key of CLIENT_TEXT) if (fields[key] !== "") body[key] = fields[key];
  return serviceRequest("POST", "/api/clients", body);
}

/** The record goes back as read, with the edited fields replaced (an emptied one as null). */
export function updateClient(client: Client, fields: ClientFields, active: boolean): Promise<Client> {
  const body: Record<string, unknown> = { ...client, full_name: fields.full_name.trim() };
  for (const key of CLIENT_TEXT) body[key] = fields[key] === "" ? null : fields[key];
  body.active = active;
  return serviceRequest("PUT", `/api/clients/${seg(client.id)}`, body);
}

export const listBillingRates = () => serviceRequest<BillingRate[]>("GET", "/api/billing-rates");

export async function addBillingRate(rate: {
  service_type_id: string;
  client_id: string;
  rate: number;
  effective_date: string;
}): Promise<void> {
  await serviceRequest("POST", "/api/billing-rates", rate);
}

export async function deleteBillingRate(id: string): Promise<void> {
  await serviceRequest("DELETE", `/api/billing-rates/${seg(id)}`);
}
