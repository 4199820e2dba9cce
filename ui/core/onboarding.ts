// The organisation's set-up progress that the owners' checklists read.
import { serviceRequest } from "./transport";

/** Each key turns true as soon as the organisation has one matching record. */
export interface OnboardingStatus {
  has_location: boolean;
  has_service_type: boolean;
  has_staff: boolean;
  has_client: boolean;
  has_shift: boolean;
  has_team_member: boolean;
  has_permission_override: boolean;
}

export function getOnboardingStatus(): Promise<OnboardingStatus> {
  return serviceRequest<OnboardingStatus>("GET", "/api/onboarding/status");
}
