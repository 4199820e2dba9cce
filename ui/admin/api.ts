import { adminServiceRequest, type HttpMethod } from "../core/transport";
import { adminSessionStore } from "../core/stores/adminSessionStore";

/** The console's calls under /api/admin, each with the operator's token. */

export interface AdminSignIn {
  token: string;
  id: string;
  full_name: string;
}

export interface AdminOrg {
  id: string;
  name: string;
  created_at: string;
  user_count: number;
  staff_count: number;
  active: boolean;
}

export type Provider = "openai" | "local";

export interface AgentType {
  id?: string;
  code: string;
  name: string;
  tagline: string;
  description: string;
  icon: string;
  provider: Provider;
  model: string;
  base_url: string | null;
  api_key_env: string;
  temperature: number;
  system_prompt: string;
  enabled_tools: string[];
  max_iterations: number;
  max_tokens_run: number;
  max_seconds_run: number;
  default_interval_minutes: number;
  active: boolean;
  beta: boolean;
  hired_count?: number;
}

export interface ToolInfo {
  key: string;
  is_write: boolean;
}

export interface AgentTypeList {
  agent_types: AgentType[];
  runnable_codes: string[];
  tools_by_code: Record<string, ToolInfo[]>;
}

export interface AdminRun {
  id: string;
  started_at: string;
  org_name: string;
  agent_code: string;
  status: string;
  dry_run: boolean;
  tokens: number;
  error: string | null;
  summary: string | null;
}

export type TicketStatus = "open" | "closed";

export interface SupportTicket {
  id: string;
  subject: string;
  message: string;
  status: TicketStatus;
  user_name: string;
  user_email: string;
  org_name: string;
  role: string;
  created_at: string;
  context: Record<string, unknown> | null;
}

function call<T>(method: HttpMethod, path: string, body?: unknown): Promise<T> {
  return adminServiceRequest<T>(method, path, adminSessionStore.getState().token ?? "", body);
}

/** Sent without a token and with 401 handling off: a wrong password shows the service's text. */
export function adminLogin(email: string, password: string): Promise<AdminSignIn> {
  return adminServiceRequest<AdminSignIn>("POST", "/api/admin/login", "", { email, password }, true);
}

export const listOrgs = () => call<AdminOrg[]>("GET", "/api/admin/orgs");
export const suspendOrg = (id: string) =>
  call<void>("POST", `/api/admin/orgs/${encodeURIComponent(id)}/suspend`);
export const reactivateOrg = (id: string) =>
  call<void>("POST", `/api/admin/orgs/${encodeURIComponent(id)}/reactivate`);

export const listAgentTypes = () => call<AgentTypeList>("GET", "/api/admin/agent-types");
export const createAgentType = (type: AgentType) => call<void>("POST", "/api/admin/agent-types", type);
export const updateAgentType = (id: string, type: AgentType) =>
  call<void>("PUT", `/api/admin/agent-types/${encodeURIComponent(id)}`, type);
export const delistAgentType = (id: string) =>
  call<void>("DELETE", `/api/admin/agent-types/${encodeURIComponent(id)}`);
export const listAgentRuns = () => call<AdminRun[]>("GET", "/api/admin/agent-runs");

export const listTickets = () => call<SupportTicket[]>("GET", "/api/admin/support-tickets");
export const setTicketStatus = (id: string, status: TicketStatus) =>
  call<void>("POST", `/api/admin/support-tickets/${encodeURIComponent(id)}/status`, { status });
