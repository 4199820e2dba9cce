// The owner's set-up steps and when each counts as done.
import type { OnboardingStatus } from "../core/onboarding";

export type SetupStepKey = "has_location" | "has_team_member" | "permissions";

export interface SetupStep {
  key: SetupStepKey;
  label: string;
  description: string;
  to: string;
}

export const SETUP_STEPS: readonly SetupStep[] = [
  {
    key: "has_location",
    label: "Add your locations",
    description: "Where your team works",
    to: "/settings?tab=general",
  },
  {
    key: "has_team_member",
    label: "Invite your team",
    description: "Manager, scheduler & office logins",
    to: "/settings?tab=team",
  },
  {
    key: "permissions",
    label: "Review permissions",
    description: "What each role is allowed to do",
    to: "/settings?tab=permissions",
  },
];

/** Both marks are per computer and per organisation. */
export const setupDismissKey = (orgId: string) => `rotaly-owner-setup-dismissed:${orgId}`;
export const permsReviewedKey = (orgId: string) => `rotaly-owner-perms-reviewed:${orgId}`;

export function setupStepsDone(
  status: OnboardingStatus,
  reviewedHere: boolean,
): Record<SetupStepKey, boolean> {
  return {
    has_location: status.has_location,
    has_team_member: status.has_team_member,
    permissions: status.has_permission_override || reviewedHere,
  };
}
