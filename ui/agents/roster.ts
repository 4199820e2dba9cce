// What each catalogue card shows: its badge, the lines under the description and its footer.
import type { CatalogEntry, HiredAgent } from "./types";

export type BadgeTone = "grey" | "green" | "blue" | "amber" | "red";

export interface Badge {
  label: string;
  tone: BadgeTone;
}

export type CardFooter =
  | { kind: "unavailable"; text: "Not yet available" }
  | { kind: "manage"; agentId: string }
  | { kind: "hire"; label: "Hire" | "Hire again" };

export interface CardState {
  /** The hired agent the card stands for (not canceled), if any. */
  agent: HiredAgent | null;
  badge: Badge | null;
  lines: string[];
  footer: CardFooter;
  dimmed: boolean;
}

export const PREVIEW_LINE = "In preview mode — reports only, changes nothing";
export const STOPPED_LINE = "Stopped by you";

/** The last agent of the type that is not canceled: the roster shows that one. */
export function hiredAgentOf(code: string, agents: readonly HiredAgent[]): HiredAgent | null {
  let found: HiredAgent | null = null;
  for (const agent of agents)
    if (agent.agent_type_code === code && agent.status !== "canceled") found = agent;
  return found;
}

export function cardState(entry: CatalogEntry, agents: readonly HiredAgent[]): CardState {
  const agent = hiredAgentOf(entry.code, agents);
  const lines: string[] = [];
  if (agent?.dry_run) lines.push(PREVIEW_LINE);
  if (agent && !agent.enabled) lines.push(STOPPED_LINE);

  if (!entry.active)
    return {
      agent,
      badge: { label: "Coming soon", tone: "grey" },
      lines,
      footer: { kind: "unavailable", text: "Not yet available" },
      dimmed: true,
    };
  if (agent)
    return {
      agent,
      badge: agent.enabled ? { label: "Working", tone: "green" } : { label: "Paused", tone: "grey" },
      lines,
      footer: { kind: "manage", agentId: agent.id },
      dimmed: false,
    };
  const hiredBefore = agents.some((a) => a.agent_type_code === entry.code);
  return {
    agent: null,
    badge: entry.beta ? { label: "Beta", tone: "blue" } : null,
    lines,
    footer: { kind: "hire", label: hiredBefore ? "Hire again" : "Hire" },
    dimmed: false,
  };
}
