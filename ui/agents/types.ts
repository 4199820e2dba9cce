// The records of the agents screens, as the service answers them.

/** An agent type the service offers, in the service's order. */
export interface CatalogEntry {
  code: string;
  name: string;
  tagline: string | null;
  description: string;
  icon: string | null;
  /** False: announced, not hireable yet. */
  active: boolean;
  beta: boolean;
}

export type AgentStatus = "active" | "canceled";

/** A hired agent as the roster lists it. */
export interface HiredAgent {
  id: string;
  agent_type_code: string;
  status: AgentStatus;
  enabled: boolean;
  dry_run: boolean;
}

/** A hired agent with its settings, as the detail and every change call answer it. */
export interface Agent {
  id: string;
  name: string;
  tagline: string | null;
  icon: string | null;
  status: AgentStatus;
  enabled: boolean;
  dry_run: boolean;
  last_run_at: string | null;
  next_run_at: string | null;
  interval_minutes: number;
  horizon_days: number;
  instructions: string;
  available_tools: string[];
  allowed_tools: string[];
}

/** The fields one PUT may carry; the screen sends one at a time. */
export type AgentChange =
  | { dry_run: boolean }
  | { interval_minutes: number }
  | { horizon_days: number }
  | { instructions: string }
  | { allowed_tools: string[] };

export type RunStatus = "completed" | "running" | "aborted" | "failed" | "skipped";

export interface Run {
  id: string;
  started_at: string;
  status: RunStatus;
  dry_run: boolean;
  /** "manual" for a run started from the detail screen; other values mean the timer and friends. */
  trigger: string;
  summary: string | null;
  iterations: number;
  prompt_tokens: number;
  completion_tokens: number;
  cost_cents: number;
}

export type ActionOutcome = "ok" | "skipped" | "denied" | "capped" | "error";

/** One record an action wrote (or, in a preview, would have written). */
export interface RecordChange {
  /** The kind of record written ("shift", "claim", "time_off"), or a label of its own. */
  record: string | { kind?: string; label?: string } | null;
  id?: string;
  before: Record<string, unknown> | null;
  after: Record<string, unknown> | null;
}

export interface AgentAction {
  id: string;
  tool: string;
  outcome: ActionOutcome;
  error: string | null;
  /** Present and truthy when the action can be reversed. */
  undo?: unknown;
  reverted_at: string | null;
  /** "Assign Amelia Carter to Tue 3 Jun 10:00–12:00". */
  description?: string | null;
  changes?: RecordChange[];
}

export interface RunDetail {
  actions: AgentAction[];
  /** The run's turns or planner decisions with their reasons, when the service keeps them. */
  steps?: unknown[];
}
