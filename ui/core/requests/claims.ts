// Open-shift claims: the record and its calls, shared by the requests screen and the shift panel.
import { optionalQuery, serviceRequest } from "../transport";

export type ClaimStatus = "pending" | "approved" | "declined" | "cancelled" | "expired";

export interface Claim {
  id: string;
  shift_id: string;
  staff_name: string;
  note: string | null;
  status: ClaimStatus | (string & {});
  start_at: string;
  end_at: string;
  /** The shift's zone. */
  timezone: string;
  location_name: string | null;
  service_type_name: string | null;
  service_type_color: string | null;
  /** Advisory: the shift falls outside the claimant's weekly availability. */
  outside_availability: boolean;
  /** Advisory: approving takes the claimant past the weekly hours limit. */
  would_exceed_weekly_limit: boolean;
  created_at: string;
}

const seg = encodeURIComponent;

/** Every claim, or only those of one status. */
export const listClaims = (status?: ClaimStatus) =>
  serviceRequest<Claim[]>("GET", `/api/claims${optionalQuery({ status })}`);

export const approveClaim = (id: string) => serviceRequest("POST", `/api/claims/${seg(id)}/approve`);

export const declineClaim = (id: string) => serviceRequest("POST", `/api/claims/${seg(id)}/decline`);

export interface ClaimFlag {
  label: string;
  tone: "amber" | "red";
}

/** The advisory flags a claim shows, availability first; they never block approval. */
export function claimFlags(
  claim: Pick<Claim, "outside_availability" | "would_exceed_weekly_limit">,
): ClaimFlag[] {
  const flags: ClaimFlag[] = [];
  if (claim.outside_availability) flags.push({ label: "Outside availability", tone: "amber" });
  if (claim.would_exceed_weekly_limit) flags.push({ label: "Overtime risk", tone: "red" });
  return flags;
}
