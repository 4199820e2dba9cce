// The short summaries a peek card shows, read once per person for as long as the interface runs.
import { serviceRequest } from "../transport";
import { SummaryCache, type PeekKind } from "./peekModel";

/** The current or next shift of a person, with its own zone. */
export interface UpcomingShift {
  start_at: string;
  end_at: string;
  timezone: string;
  client_name: string | null;
  location_name: string | null;
}

export interface StaffSummary {
  full_name: string;
  active: boolean;
  is_clocked_in: boolean;
  employment_type: string | null;
  phone: string | null;
  email: string | null;
  skills: string[];
  next_shift: UpcomingShift | null;
  upcoming_count: number;
}

export interface ClientSummary {
  full_name: string;
  active: boolean;
  phone: string | null;
  email: string | null;
  address: string | null;
  next_shift: UpcomingShift | null;
  upcoming_count: number;
}

export type Summary = StaffSummary | ClientSummary;

const seg = encodeURIComponent;

export const getStaffSummary = (id: string) =>
  serviceRequest<StaffSummary>("GET", `/api/staff/${seg(id)}/summary`);

export const getClientSummary = (id: string) =>
  serviceRequest<ClientSummary>("GET", `/api/clients/${seg(id)}/summary`);

const cache = new SummaryCache();

export function peekSummary(kind: PeekKind, id: string): Promise<Summary> {
  return cache.get<Summary>(kind, id, () => (kind === "staff" ? getStaffSummary(id) : getClientSummary(id)));
}

/** Test hook: forget every summary. */
export function clearPeekSummaries(): void {
  cache.clear();
}
