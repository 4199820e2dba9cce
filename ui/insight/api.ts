// One thin wrapper per insight endpoint. Ranges are instants built by `./range`.
import { optionalQuery, rangeQuery, serviceRequest } from "../core/transport";
import type {
  AuditEntry,
  Bucket,
  ClientMargin,
  ClientVisitsRow,
  ClientVolumeForecast,
  FinancialBucket,
  FinancialSummary,
  LayoutItem,
  PresenceRow,
  RosterRow,
  StaffHoursRow,
  StaffingForecast,
  UnfilledRow,
  UpcomingShift,
  VarianceRow,
  VisitMargin,
} from "./types";

export { getOnboardingStatus } from "../core/onboarding";

export interface Range {
  from: string;
  to: string;
}

const range = ({ from, to }: Range) => rangeQuery(from, to);

export const getDashboardLayout = () =>
  serviceRequest<{ layout?: LayoutItem[] | null }>("GET", "/api/dashboard");

/** The whole list, hidden and unknown widgets included, as a bare JSON list. */
export const saveDashboardLayout = (layout: readonly LayoutItem[]) =>
  serviceRequest("PUT", "/api/dashboard", layout);

export const getFinancialSummary = (r: Range) =>
  serviceRequest<FinancialSummary>("GET", `/api/financial/summary${range(r)}`);

export const getFinancialTimeseries = (r: Range, bucket: Bucket) =>
  serviceRequest<FinancialBucket[]>("GET", `/api/financial/timeseries${range(r)}&bucket=${bucket}`);

export const getClientMargins = (r: Range) =>
  serviceRequest<ClientMargin[]>("GET", `/api/financial/margin${range(r)}`);

export const getClientVisitMargins = (r: Range, clientId: string) =>
  serviceRequest<VisitMargin[]>(
    "GET",
    `/api/financial/margin${range(r)}&client_id=${encodeURIComponent(clientId)}`,
  );

export const getStaffHoursReport = (r: Range) =>
  serviceRequest<StaffHoursRow[]>("GET", `/api/reports/staff-hours${range(r)}`);

export const getClientVisitsReport = (r: Range) =>
  serviceRequest<ClientVisitsRow[]>("GET", `/api/reports/client-visits${range(r)}`);

export const getUnfilledReport = (r: Range) =>
  serviceRequest<UnfilledRow[]>("GET", `/api/reports/unfilled-shifts${range(r)}`);

export const getRosterReport = (r: Range) =>
  serviceRequest<RosterRow[]>("GET", `/api/reports/shift-roster${range(r)}`);

export const getVarianceReport = (r: Range) =>
  serviceRequest<VarianceRow[]>("GET", `/api/reports/shift-variance${range(r)}`);

export const getStaffingForecast = (r: Range) =>
  serviceRequest<StaffingForecast>("GET", `/api/forecast/staffing${range(r)}`);

export const getClientVolumeForecast = (r: Range) =>
  serviceRequest<ClientVolumeForecast>("GET", `/api/forecast/client-volume${range(r)}`);

export interface AuditFilter {
  from: string;
  to: string;
  action: string;
  tableName: string;
}

export const listAuditLog = ({ from, to, action, tableName }: AuditFilter) =>
  serviceRequest<AuditEntry[]>(
    "GET",
    `/api/audit-log${optionalQuery({ from, to, action, table_name: tableName })}`,
  );

export const listWhosIn = () => serviceRequest<PresenceRow[]>("GET", "/api/whos-in");

export const listUpcomingShifts = (r: Range) =>
  serviceRequest<UpcomingShift[]>("GET", `/api/shifts/details${range(r)}`);
