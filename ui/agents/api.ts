// One thin wrapper per agents endpoint. A refusal reaches the caller as the transport's error,
// whose message is the service's text.
import { serviceRequest } from "../core/transport";
import type { Agent, AgentChange, CatalogEntry, HiredAgent, Run, RunDetail } from "./types";

// Ids are opaque, but an id is never allowed to add path segments or a query of its own.
const seg = encodeURIComponent;
const agentPath = (id: string) => `/api/agents/${seg(id)}`;

export const getCatalog = () => serviceRequest<CatalogEntry[]>("GET", "/api/agents/catalog");

export const listAgents = () => serviceRequest<HiredAgent[]>("GET", "/api/agents");

export const hireAgent = (code: string) =>
  serviceRequest<unknown>("POST", "/api/agents/hire", { agent_type_code: code });

export const getAgent = (id: string) => serviceRequest<Agent>("GET", agentPath(id));

export const updateAgent = (id: string, change: AgentChange) =>
  serviceRequest<Agent>("PUT", agentPath(id), change);

export const pauseAgent = (id: string, paused: boolean) =>
  serviceRequest<Agent>("POST", `${agentPath(id)}/pause`, { paused });

export const cancelAgent = (id: string) => serviceRequest<unknown>("POST", `${agentPath(id)}/cancel`);

export const startRun = (id: string, dryRun: boolean) =>
  serviceRequest<unknown>("POST", `${agentPath(id)}/run`, { dry_run: dryRun });

/** Newest first. */
export const listRuns = (id: string) => serviceRequest<Run[]>("GET", `${agentPath(id)}/runs`);

export const getRun = (id: string, runId: string) =>
  serviceRequest<RunDetail>("GET", `${agentPath(id)}/runs/${seg(runId)}`);

export const revertAction = (id: string, actionId: string) =>
  serviceRequest<unknown>("POST", `${agentPath(id)}/actions/${seg(actionId)}/revert`);

/** Undoes every change of the run that is still undone, or none of them. */
export const revertRun = (id: string, runId: string) =>
  serviceRequest<unknown>("POST", `${agentPath(id)}/runs/${seg(runId)}/revert`);
