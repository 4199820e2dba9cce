import { sessionStore, type Role, type SessionFields } from "./sessionStore";

export const ROLE_RANK: Record<Role, number> = { owner: 4, manager: 3, scheduler: 2, office_user: 1 };

export const ROLE_LABELS: Record<Role, string> = {
  owner: "Owner",
  manager: "Manager",
  scheduler: "Scheduler",
  office_user: "Office User",
};

/** Rank of a role; 0 for a role not in the table. */
export function roleRank(role: string | null | undefined): number {
  return role && Object.hasOwn(ROLE_RANK, role) ? ROLE_RANK[role as Role] : 0;
}

/** Display label of a role; a role missing from the table is shown as it is. */
export function roleLabel(role: string): string {
  return Object.hasOwn(ROLE_LABELS, role) ? ROLE_LABELS[role as Role] : role;
}

/** Minimum role of each permission while the user's permission list is not loaded. */
const FALLBACK_MINIMUM: Record<string, Role> = {
  "shifts.create": "scheduler",
  "shifts.edit": "scheduler",
  "shifts.cancel": "scheduler",
  "shifts.reassign": "scheduler",
  "requests.view": "scheduler",
  "swaps.manage": "scheduler",
  "claims.manage": "scheduler",
  "time_off.manage": "scheduler",
  "staff.manage": "manager",
  "clients.manage": "manager",
  "service_types.manage": "manager",
  "reports.view": "office_user",
};

export interface RoleAccess {
  role: string | null;
  atLeast: (minimum: Role) => boolean;
  can: (permission: string) => boolean;
  isOwner: boolean;
  isManager: boolean;
  isScheduler: boolean;
  isOfficeUser: boolean;
  canEdit: boolean;
  canViewRequests: boolean;
  canManageStaff: boolean;
  canViewReports: boolean;
  canManageSettings: boolean;
}

/** The access rules for a given session (pure; see {@link roleAccess} for the current one). */
export function roleAccessFor(session: Pick<SessionFields, "role" | "permissions">): RoleAccess {
  const { role, permissions } = session;
  const atLeast = (minimum: Role) => role !== null && roleRank(role) >= ROLE_RANK[minimum];
  const can = (permission: string) => {
    if (role === "owner") return true;
    if (permissions !== null) return permissions.includes(permission);
    const minimum = Object.hasOwn(FALLBACK_MINIMUM, permission) ? FALLBACK_MINIMUM[permission] : undefined;
    return minimum !== undefined && atLeast(minimum);
  };
  return {
    role,
    atLeast,
    can,
    isOwner: role === "owner",
    isManager: atLeast("manager"),
    isScheduler: atLeast("scheduler"),
    isOfficeUser: atLeast("office_user"),
    canEdit: can("shifts.edit"),
    canViewRequests: can("requests.view"),
    canManageStaff: can("staff.manage"),
    canViewReports: can("reports.view"),
    canManageSettings: can("settings.manage"),
  };
}

/** Access rules of the current session, read once. */
export function roleAccess(): RoleAccess {
  return roleAccessFor(sessionStore.getState());
}

/** Access rules of the current session; re-renders when the role or permissions change. */
export function useRoleAccess(): RoleAccess {
  const role = sessionStore((state) => state.role);
  const permissions = sessionStore((state) => state.permissions);
  return roleAccessFor({ role, permissions });
}
