import { ROLE_LABELS } from "../core/stores/roleAccess";
import type { Role } from "../core/stores/sessionStore";
import type { PermissionGrant } from "./types";

/** Every permission key, in the order of the matrix rows. */
export const PERMISSION_CATALOGUE: readonly { key: string; label: string }[] = [
  { key: "shifts.create", label: "Create shifts" },
  { key: "shifts.edit", label: "Edit shifts" },
  { key: "shifts.cancel", label: "Cancel shifts" },
  { key: "shifts.reassign", label: "Reassign staff on shifts" },
  { key: "requests.view", label: "View the Requests page" },
  { key: "swaps.manage", label: "Approve/reject shift swaps" },
  { key: "claims.manage", label: "Approve/decline open-shift claims" },
  { key: "time_off.manage", label: "Approve/decline time off" },
  { key: "staff.manage", label: "Manage staff" },
  { key: "clients.manage", label: "Manage clients" },
  { key: "reports.view", label: "View reports" },
  { key: "settings.manage", label: "Manage settings" },
  { key: "locations.manage", label: "Manage locations" },
  { key: "service_types.manage", label: "Manage service types" },
  { key: "agents.manage", label: "Configure office agents" },
];

export const MATRIX_ROLES: readonly Role[] = ["owner", "manager", "scheduler", "office_user"];

/** A pair the service did not list is not granted. */
export function isGranted(grants: readonly PermissionGrant[], role: string, permission: string): boolean {
  return grants.some((grant) => grant.role === role && grant.permission === permission && grant.granted);
}

/** "Revoke Edit shifts for Scheduler" / "Grant Edit shifts for Scheduler". */
export function switchName(granted: boolean, permissionLabel: string, role: Role): string {
  return `${granted ? "Revoke" : "Grant"} ${permissionLabel} for ${ROLE_LABELS[role]}`;
}

/** The list with one pair set; a pair it did not hold is added. */
export function withGrant(grants: readonly PermissionGrant[], change: PermissionGrant): PermissionGrant[] {
  let found = false;
  const next = grants.map((grant) => {
    if (grant.role !== change.role || grant.permission !== change.permission) return grant;
    found = true;
    return { ...grant, granted: change.granted };
  });
  return found ? next : [...next, change];
}
