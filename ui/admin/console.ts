import type { AdminRun, AgentType, SupportTicket, TicketStatus } from "./api";

/** Pure rules of the operator console, shared by its views and tested on their own. */

export type Tone = "green" | "red" | "amber" | "grey";

export interface StatusText {
  label: string;
  tone: Tone;
  warning?: boolean;
}

/** An agent type's status cell: first match wins. */
export function agentTypeStatus(
  type: Pick<AgentType, "active" | "beta" | "code">,
  runnable: readonly string[],
): StatusText {
  if (type.active && !runnable.includes(type.code))
    return { label: "No runtime", tone: "amber", warning: true };
  if (type.active) return { label: type.beta ? "Live · beta" : "Live", tone: "green" };
  return { label: "Coming soon", tone: "grey" };
}

/** True when some type shows "No runtime" (the table then explains it). */
export function anyWithoutRuntime(types: readonly AgentType[], runnable: readonly string[]): boolean {
  return types.some((t) => agentTypeStatus(t, runnable).label === "No runtime");
}

/** "{provider}/{model}". */
export function modelText(type: Pick<AgentType, "provider" | "model">): string {
  return `${type.provider}/${type.model}`;
}

/** The sender's role value with its first underscore a space and each word capitalised. */
export function roleText(role: string): string {
  return role
    .replace("_", " ")
    .split(" ")
    .map((word) => (word === "" ? word : word.charAt(0).toUpperCase() + word.slice(1)))
    .join(" ");
}

/**
 * The reply link of a ticket: a new message to the sender with the subject "Re: {subject}".
 * The subject is percent-encoded, so "&bcc=…" in it stays text instead of adding recipients;
 * the address is encoded too (its "@" kept), so it cannot start a query of its own.
 */
export function mailLink(email: string, subject: string): string {
  const to = encodeURIComponent(email).replace(/%40/g, "@");
  return `mailto:${to}?subject=${encodeURIComponent(`Re: ${subject}`)}`;
}

/** What the ticket footer shows from the sender's context: only non-empty strings. */
export function ticketContext(context: SupportTicket["context"]): {
  version: string | null;
  page: string | null;
} {
  const text = (value: unknown) => (typeof value === "string" && value !== "" ? value : null);
  return { version: text(context?.app_version), page: text(context?.page) };
}

export type TicketFilter = "open" | "all";

export function visibleTickets(tickets: readonly SupportTicket[], filter: TicketFilter): SupportTicket[] {
  return filter === "all" ? [...tickets] : tickets.filter((t) => t.status === "open");
}

export function openTicketCount(tickets: readonly SupportTicket[]): number {
  return tickets.filter((t) => t.status === "open").length;
}

export function otherStatus(status: TicketStatus): TicketStatus {
  return status === "open" ? "closed" : "open";
}

export function emptyTicketsText(filter: TicketFilter): string {
  return filter === "open" ? "No open tickets 🎉" : "No tickets yet";
}

/** A run's status colour: red for failed, green for completed, grey otherwise. */
export function runTone(status: string): Tone {
  if (status === "failed") return "red";
  if (status === "completed") return "green";
  return "grey";
}

/** The outcome column: the error, else the summary, else "—". */
export function runOutcome(run: Pick<AdminRun, "error" | "summary">): string {
  if (run.error !== null && run.error !== "") return run.error;
  if (run.summary !== null && run.summary !== "") return run.summary;
  return "—";
}

export const RECENT_RUNS = 25;

export function newAgentType(): AgentType {
  return {
    code: "",
    name: "",
    tagline: "",
    description: "",
    icon: "",
    provider: "openai",
    model: "gpt-4.1-mini",
    base_url: null,
    api_key_env: "OPENAI_API_KEY",
    temperature: 0.2,
    system_prompt: "",
    enabled_tools: [],
    max_iterations: 12,
    max_tokens_run: 60000,
    max_seconds_run: 120,
    default_interval_minutes: 60,
    active: false,
    beta: false,
  };
}

/** Ticking adds the key once; unticking removes it. */
export function withTool(tools: readonly string[], key: string, on: boolean): string[] {
  const rest = tools.filter((t) => t !== key);
  return on ? [...rest, key] : rest;
}

/** A number field's value: the number typed, 0 for an empty field. */
export function numberOf(text: string): number {
  if (text.trim() === "") return 0;
  const n = Number(text);
  return Number.isFinite(n) ? n : 0;
}

/** The base URL field: an empty field stores null. */
export function baseUrlOf(text: string): string | null {
  return text.trim() === "" ? null : text;
}

export function hiredNote(count: number | undefined): string | null {
  return count !== undefined && count > 0
    ? `${count} org(s) have hired this. Prompt and model changes take effect on their next run.`
    : null;
}

export function providerLabel(provider: string): string {
  return provider === "local" ? "Local / self-hosted" : "OpenAI";
}
