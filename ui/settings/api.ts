// One thin wrapper per settings endpoint. A refusal reaches the caller as the
// transport's error, whose message is the service's text. Writes whose effect
// on existing work the service can preview have a `preview…` twin that sends
// `?dry_run=true`: the same checks, nothing stored.
import type { Location, ServiceType, Skill, WorkSettings } from "../core/reference";
import { serviceRequest } from "../core/transport";
import type {
  BillingRate,
  BulkAdjustment,
  BulkResult,
  DryRun,
  GeocodeResult,
  MobileSettings,
  NewAccount,
  NewBillingRate,
  OrgInvite,
  PayRate,
  PermissionGrant,
  ShiftPolicy,
  TeamMember,
} from "./types";

// Ids are opaque, but an id is never allowed to add path segments or a query of its own.
const seg = encodeURIComponent;
const DRY_RUN = "?dry_run=true";

// Locations, service types, skills, zone ---------------------------------------------------

export interface NewLocation {
  org_id: string;
  name: string;
  /** Left out when blank. */
  address?: string;
  timezone: string | null;
  latitude: number | null;
  longitude: number | null;
}

export const createLocation = (location: NewLocation) =>
  serviceRequest<Location>("POST", "/api/locations", location);

/** Sends the whole record; answers the stored one. */
export const updateLocation = (location: Location) =>
  serviceRequest<Location>("PUT", `/api/locations/${seg(location.id)}`, locationBody(location));

function locationBody(location: Location) {
  return {
    id: location.id,
    name: location.name,
    address: location.address,
    timezone: location.timezone,
    latitude: location.latitude,
    longitude: location.longitude,
    active: location.active,
  };
}

export interface ServiceTypeWrite {
  name: string;
  /** Left out of an update when null. */
  color: string | null;
  required_skill_ids: string[];
}

export const createServiceType = (orgId: string, type: ServiceTypeWrite) =>
  serviceRequest<ServiceType>("POST", "/api/service-types", { org_id: orgId, ...type });

export function updateServiceType(id: string, type: ServiceTypeWrite & { active: boolean }) {
  const body: Record<string, unknown> = { id, name: type.name, active: type.active };
  if (type.color !== null) body.color = type.color;
  body.required_skill_ids = type.required_skill_ids;
  return serviceRequest<ServiceType>("PUT", `/api/service-types/${seg(id)}`, body);
}

export const createSkill = (name: string) => serviceRequest<Skill>("POST", "/api/skills", { name });
export const previewDeleteSkill = (id: string) =>
  serviceRequest<DryRun>("DELETE", `/api/skills/${seg(id)}${DRY_RUN}`);
export const deleteSkill = (id: string) => serviceRequest<void>("DELETE", `/api/skills/${seg(id)}`);

export const previewOrgTimeZone = (timezone: string) =>
  serviceRequest<DryRun>("PUT", `/api/settings/timezone${DRY_RUN}`, { timezone });
export const putOrgTimeZone = (timezone: string) =>
  serviceRequest<void>("PUT", "/api/settings/timezone", { timezone });

/** `q` is sent as literal text; the service answers at most `limit` places. */
export const searchAddress = (q: string, limit = 5) =>
  serviceRequest<GeocodeResult[]>(
    "GET",
    `/api/geocode/search?q=${encodeURIComponent(q)}&limit=${encodeURIComponent(String(limit))}`,
  );

// Team ---------------------------------------------------------------------------------------

export const listTeam = () => serviceRequest<TeamMember[]>("GET", "/api/users");
export const createAccount = (account: NewAccount) => serviceRequest<void>("POST", "/api/users", account);
export const deactivateAccount = (id: string) =>
  serviceRequest<void>("POST", `/api/users/${seg(id)}/deactivate`);
export const listOrgInvites = () => serviceRequest<OrgInvite[]>("GET", "/api/org-invites");
export const revokeOrgInvite = (id: string) => serviceRequest<void>("DELETE", `/api/org-invites/${seg(id)}`);

// Rates --------------------------------------------------------------------------------------

export const listPayRates = () => serviceRequest<PayRate[]>("GET", "/api/pay-rates");
export const previewDeletePayRate = (id: string) =>
  serviceRequest<DryRun>("DELETE", `/api/pay-rates/${seg(id)}${DRY_RUN}`);
export const deletePayRate = (id: string) => serviceRequest<void>("DELETE", `/api/pay-rates/${seg(id)}`);
export const previewBulkAdjustment = (adjustment: BulkAdjustment) =>
  serviceRequest<DryRun>("POST", `/api/pay-rates/bulk${DRY_RUN}`, adjustment);
export const applyBulkAdjustment = (adjustment: BulkAdjustment) =>
  serviceRequest<BulkResult>("POST", "/api/pay-rates/bulk", adjustment);

export const listBillingRates = () => serviceRequest<BillingRate[]>("GET", "/api/billing-rates");
export const previewBillingRate = (rate: NewBillingRate) =>
  serviceRequest<DryRun>("POST", `/api/billing-rates${DRY_RUN}`, rate);
export const createBillingRate = (rate: NewBillingRate) =>
  serviceRequest<void>("POST", "/api/billing-rates", rate);
export const previewDeleteBillingRate = (id: string) =>
  serviceRequest<DryRun>("DELETE", `/api/billing-rates/${seg(id)}${DRY_RUN}`);
export const deleteBillingRate = (id: string) =>
  serviceRequest<void>("DELETE", `/api/billing-rates/${seg(id)}`);

// Role matrix --------------------------------------------------------------------------------

export const listRoleGrants = () => serviceRequest<PermissionGrant[]>("GET", "/api/permissions/roles");
export const putRoleGrant = (grant: PermissionGrant) =>
  serviceRequest<void>("PUT", "/api/permissions/roles", grant);

// Policies -----------------------------------------------------------------------------------

export const previewWorkSettings = (settings: WorkSettings) =>
  serviceRequest<DryRun>("PUT", `/api/settings/work-settings${DRY_RUN}`, settings);
export const putWorkSettings = (settings: WorkSettings) =>
  serviceRequest<WorkSettings>("PUT", "/api/settings/work-settings", settings);

export const getShiftPolicy = () => serviceRequest<ShiftPolicy>("GET", "/api/settings/shift-policy");
export const previewShiftPolicy = (policy: ShiftPolicy) =>
  serviceRequest<DryRun>("PUT", `/api/settings/shift-policy${DRY_RUN}`, policy);
export const putShiftPolicy = (policy: ShiftPolicy) =>
  serviceRequest<void>("PUT", "/api/settings/shift-policy", policy);

export const getMobileSettings = () => serviceRequest<MobileSettings>("GET", "/api/settings/mobile");
export const previewMobileSettings = (settings: MobileSettings) =>
  serviceRequest<DryRun>("PUT", `/api/settings/mobile${DRY_RUN}`, settings);
export const putMobileSettings = (settings: MobileSettings) =>
  serviceRequest<MobileSettings>("PUT", "/api/settings/mobile", settings);

/** A location's new zone would move the local time of its upcoming shifts: previewed first. */
export const previewUpdateLocation = (location: Location) =>
  serviceRequest<DryRun>("PUT", `/api/locations/${seg(location.id)}${DRY_RUN}`, locationBody(location));
