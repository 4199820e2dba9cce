// The detail screen's vocabulary and the rules its controls follow.
import type { BadgeTone } from "./roster";
import type { ActionOutcome, AgentAction, AgentStatus, Run, RunStatus } from "./types";

interface ToolText {
  /** Shown in the checklist of what the agent may do. */
  allowed: string;
  /** Shown in a run's list of actions; without one the key itself shows. */
  activity?: string;
  makesChanges: boolean;
}

const TOOLS: Record<string, ToolText> = {
  list_unfilled_shifts: {
    allowed: "See which shifts still need staff",
    activity: "Looked for unfilled shifts",
    makesChanges: false,
  },
  get_shift: {
    allowed: "Look up the details of a shift",
    activity: "Looked up a shift",
    makesChanges: false,
  },
  list_staff: {
    allowed: "See your staff list and their skills",
    activity: "Looked at the staff list",
    makesChanges: false,
  },
  get_staff_availability: {
    allowed: "Check when staff are available",
    activity: "Checked availability",
    makesChanges: false,
  },
  list_time_off: { allowed: "See approved time off", activity: "Checked time off", makesChanges: false },
  recommend_staff: {
    allowed: "Score the best staff for a shift",
    activity: "Scored candidates for a shift",
    makesChanges: false,
  },
  list_pending_requests: {
    allowed: "See pending claims, swaps and time-off requests",
    activity: "Checked pending requests",
    makesChanges: false,
  },
  create_shift: { allowed: "Create new shifts", makesChanges: true },
  update_shift: {
    allowed: "Change the time of a shift",
    activity: "Changed a shift's time",
    makesChanges: true,
  },
  assign_staff: {
    allowed: "Assign staff to shifts",
    activity: "Assigned someone to a shift",
    makesChanges: true,
  },
  unassign_staff: {
    allowed: "Remove staff from shifts",
    activity: "Removed someone from a shift",
    makesChanges: true,
  },
  open_shift_for_pickup: {
    allowed: "Offer a shift for staff to claim",
    activity: "Offered a shift for staff to claim",
    makesChanges: true,
  },
  approve_claim: {
    allowed: "Approve shift claims",
    activity: "Approved a shift request",
    makesChanges: true,
  },
  decline_claim: {
    allowed: "Decline shift claims",
    activity: "Declined a shift request",
    makesChanges: true,
  },
  approve_swap: { allowed: "Approve shift swaps", makesChanges: true },
  approve_time_off: {
    allowed: "Approve time-off requests",
    activity: "Approved time off",
    makesChanges: true,
  },
  decline_time_off: {
    allowed: "Decline time-off requests",
    activity: "Declined time off",
    makesChanges: true,
  },
  finish: { allowed: "Finish and write a summary", activity: "Finished", makesChanges: false },
};

const known = (key: string): ToolText | undefined => (Object.hasOwn(TOOLS, key) ? TOOLS[key] : undefined);

export const allowedLabel = (key: string) => known(key)?.allowed ?? key;
export const activityLabel = (key: string) => known(key)?.activity ?? key;
export const makesChanges = (key: string) => known(key)?.makesChanges ?? false;

/** Ticking adds the key at the end; unticking removes it. The whole list is what gets sent. */
export function toggledTools(allowed: readonly string[], key: string, ticked: boolean): string[] {
  const without = allowed.filter((k) => k !== key);
  return ticked ? [...without, key] : without;
}

export interface Choice {
  value: number;
  label: string;
}

const INTERVALS: readonly Choice[] = [
  { value: 15, label: "Every 15 minutes" },
  { value: 30, label: "Every 30 minutes" },
  { value: 60, label: "Every hour" },
  { value: 240, label: "Every 4 hours" },
  { value: 720, label: "Twice a day" },
  { value: 1440, label: "Once a day" },
];

/** The six standard intervals, plus the stored one when it is none of them. */
export function intervalChoices(stored: number): Choice[] {
  if (INTERVALS.some((c) => c.value === stored)) return [...INTERVALS];
  return [...INTERVALS, { value: stored, label: `Every ${stored} minutes` }];
}

export const HORIZON_CHOICES: readonly Choice[] = [7, 14, 21, 28, 60].map((n) => ({
  value: n,
  label: `${n} days`,
}));

/** The horizon choices, plus a stored horizon that is none of them, so the select never lies. */
export function horizonChoices(stored: number): Choice[] {
  if (HORIZON_CHOICES.some((c) => c.value === stored)) return [...HORIZON_CHOICES];
  return [...HORIZON_CHOICES, { value: stored, label: `${stored} days` }];
}

export const AGENT_STATUS: Record<AgentStatus, { label: string; tone: BadgeTone }> = {
  active: { label: "Active", tone: "green" },
  canceled: { label: "Canceled", tone: "grey" },
};

export const RUN_STATUS: Record<RunStatus, { label: string; tone: BadgeTone }> = {
  completed: { label: "Completed", tone: "green" },
  running: { label: "Running", tone: "blue" },
  aborted: { label: "Stopped early", tone: "amber" },
  failed: { label: "Failed", tone: "red" },
  skipped: { label: "Didn't run", tone: "grey" },
};

export type OutcomeMark = "tick" | "eye" | "no-entry" | "warning";

export const OUTCOMES: Record<ActionOutcome, { label: string; mark: OutcomeMark; tone: BadgeTone }> = {
  ok: { label: "Done", mark: "tick", tone: "green" },
  skipped: { label: "Preview only", mark: "eye", tone: "amber" },
  denied: { label: "Not allowed", mark: "no-entry", tone: "grey" },
  capped: { label: "Hit the limit", mark: "no-entry", tone: "grey" },
  error: { label: "Failed", mark: "warning", tone: "red" },
};

/** An unknown status or outcome shows as it is, in grey. */
export const runStatus = (status: string) =>
  Object.hasOwn(RUN_STATUS, status)
    ? RUN_STATUS[status as RunStatus]
    : { label: status, tone: "grey" as const };
export const outcome = (value: string) =>
  Object.hasOwn(OUTCOMES, value)
    ? OUTCOMES[value as ActionOutcome]
    : { label: value, mark: "no-entry" as const, tone: "grey" as const };

export type ActionUndo = "undo" | "undone" | null;

/** "Undo" for a made, reversible action not yet undone; "Undone" once it is; else nothing. */
export function actionUndo(action: AgentAction): ActionUndo {
  if (action.reverted_at) return "undone";
  return action.outcome === "ok" && Boolean(action.undo) ? "undo" : null;
}

/** "Undo run" while the run has finished and at least one of its actions can still be undone. */
export function canUndoRun(run: Run, actions: readonly AgentAction[]): boolean {
  return run.status !== "running" && !run.dry_run && actions.some((a) => actionUndo(a) === "undo");
}

/** "3 step(s) · 1234 tokens · 0.42": the cost only when there was one. */
export function tokensLine(
  run: Pick<Run, "iterations" | "prompt_tokens" | "completion_tokens" | "cost_cents">,
): string {
  const tokens = (run.prompt_tokens ?? 0) + (run.completion_tokens ?? 0);
  const line = `${run.iterations ?? 0} step(s) · ${tokens} tokens`;
  return run.cost_cents > 0 ? `${line} · ${(run.cost_cents / 100).toFixed(2)}` : line;
}

/** "Last ran …" or "Has not run yet", then the next run while the agent works on its own. */
export function runTimesLine(
  agent: { last_run_at: string | null; next_run_at: string | null; enabled: boolean; status: string },
  format: (instant: string) => string,
): string {
  const last = agent.last_run_at ? `Last ran ${format(agent.last_run_at)}` : "Has not run yet";
  const next =
    agent.enabled && agent.status === "active" && agent.next_run_at
      ? ` · Next run ${format(agent.next_run_at)}`
      : "";
  return last + next;
}

/** A date and time in the device's own format. */
export function localDateTime(instant: string): string {
  const date = new Date(instant);
  if (Number.isNaN(date.getTime())) return instant;
  return date.toLocaleString(undefined, { dateStyle: "medium", timeStyle: "short" });
}

/** A run step as one line of text: the service's own words when it gave some. */
export function stepText(step: unknown): string {
  if (typeof step === "string") return step.trim();
  if (step && typeof step === "object") {
    const { text, reason, summary, decision } = step as Record<string, unknown>;
    for (const words of [text, summary, decision, reason])
      if (typeof words === "string" && words.trim()) return words.trim();
    return JSON.stringify(step);
  }
  return "";
}
