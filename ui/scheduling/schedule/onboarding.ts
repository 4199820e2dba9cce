// The organisation's set-up progress that the owner's checklist reads.
import type { OnboardingStatus } from "../../core/onboarding";

export { getOnboardingStatus, type OnboardingStatus } from "../../core/onboarding";

export type ChecklistAction = { kind: "navigate"; to: string } | { kind: "new-shift" };

export interface ChecklistStep {
  key: keyof OnboardingStatus;
  label: string;
  description: string;
  action: ChecklistAction;
}

const STEPS: readonly ChecklistStep[] = [
  {
    key: "has_location",
    label: "Add a location",
    description: "Where your team works",
    action: { kind: "navigate", to: "/settings" },
  },
  {
    key: "has_service_type",
    label: "Create a service type",
    description: "The kinds of work you schedule",
    action: { kind: "navigate", to: "/settings" },
  },
  {
    key: "has_staff",
    label: "Add your staff",
    description: "The people you'll roster onto shifts",
    action: { kind: "navigate", to: "/staff" },
  },
  {
    key: "has_client",
    label: "Add a client",
    description: "Who the work is for",
    action: { kind: "navigate", to: "/clients" },
  },
  {
    key: "has_shift",
    label: "Schedule your first shift",
    description: "Put it all together on the board",
    action: { kind: "new-shift" },
  },
];

/** The client step is left out while client tracking is off. */
export function checklistSteps(clientsEnabled: boolean): ChecklistStep[] {
  return STEPS.filter((s) => clientsEnabled || s.key !== "has_client");
}

export function dismissKey(orgId: string): string {
  return "rotaly-get-started-dismissed:" + orgId;
}
