import { roleLabel } from "../core/stores/roleAccess";
import type { Location } from "../core/reference";
import type { NewAccountRole, TeamMember } from "./types";

export const TEAM_ROLES = ["owner", "manager", "scheduler", "office_user"] as const;

export const NEW_ACCOUNT_ROLES: readonly { value: NewAccountRole; label: string }[] = [
  { value: "manager", label: "Manager" },
  { value: "scheduler", label: "Scheduler" },
  { value: "office_user", label: "Office User" },
];

export type BadgeTone = "purple" | "blue" | "teal" | "grey";

const ROLE_TONES: Record<string, BadgeTone> = {
  owner: "purple",
  manager: "blue",
  scheduler: "teal",
  office_user: "grey",
};

/** A role's badge: its label and colour; an unknown role shows its raw value in grey. */
export function roleBadge(role: string): { label: string; tone: BadgeTone } {
  return { label: roleLabel(role), tone: Object.hasOwn(ROLE_TONES, role) ? ROLE_TONES[role] : "grey" };
}

/** Members matching a role (null: any) and a search over name and e-mail; service order kept. */
export function filterMembers(members: readonly TeamMember[], search: string, role: string | null) {
  const needle = search.toLowerCase();
  return members.filter(
    (member) =>
      (role === null || member.role === role) &&
      (needle === "" || `${member.full_name} ${member.email}`.toLowerCase().includes(needle)),
  );
}

export function memberCountText(count: number): string {
  return `${count} ${count === 1 ? "member" : "members"}`;
}

export function emptyTeamText(search: string, role: string | null): string {
  return search !== "" || role !== null ? "No members match the filter" : "No team members yet";
}

/** The location a member is scoped to, or "Org-wide". */
export function locationScope(member: TeamMember, locations: readonly Location[]): string {
  if (member.location_id === null) return "Org-wide";
  return locations.find((location) => location.id === member.location_id)?.name ?? "Org-wide";
}

/** Only the owner deactivates, never themselves, and only active accounts. */
export function canDeactivate(member: TeamMember, viewer: { isOwner: boolean; userId: string | null }) {
  return viewer.isOwner && member.active && member.id !== viewer.userId;
}

export interface AccountForm {
  full_name: string;
  email: string;
  password: string;
  role: NewAccountRole;
  location_id: string;
}

export const EMPTY_ACCOUNT_FORM: AccountForm = {
  full_name: "",
  email: "",
  password: "",
  role: "manager",
  location_id: "",
};

export function accountFormReady(form: AccountForm): boolean {
  return form.full_name.trim() !== "" && form.email.trim() !== "" && form.password !== "";
}

/** The two lines the owner copies to hand over a new account. */
export function credentialsText(email: string, password: string): string {
  return `Email: ${email}\nPassword: ${password}`;
}
