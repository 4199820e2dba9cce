import { installFakeService, type FakeRoute } from "../../core/frame/testing/fakeService";
import { sessionStore, type Role } from "../../core/stores/sessionStore";
import type { Agent, AgentAction, CatalogEntry, HiredAgent, Run } from "../types";

/** Signs in as a member of org-1; the owner holds agents.manage. */
export function signIn(role: Role = "owner", permissions: string[] | null = null) {
  sessionStore.getState().setAuth("token", "u-owner", "Olivia Park", role, "org-1");
  sessionStore.getState().setPermissions(permissions);
}

export const catalogEntry = (extra: Partial<CatalogEntry> = {}): CatalogEntry => ({
  code: "shift_filler",
  name: "Shift Filler",
  tagline: "Keeps every shift covered",
  description: "Staffs empty shifts from the recommendations, else offers them for pickup.",
  icon: "CalendarCheck",
  active: true,
  beta: false,
  ...extra,
});

export const hiredAgent = (extra: Partial<HiredAgent> = {}): HiredAgent => ({
  id: "a1",
  agent_type_code: "shift_filler",
  status: "active",
  enabled: true,
  dry_run: false,
  ...extra,
});

export const agent = (extra: Partial<Agent> = {}): Agent => ({
  id: "a1",
  name: "Shift Filler",
  tagline: "Keeps every shift covered",
  icon: "CalendarCheck",
  status: "active",
  enabled: true,
  dry_run: true,
  last_run_at: null,
  next_run_at: "2026-12-15T12:00:00Z",
  interval_minutes: 60,
  horizon_days: 14,
  instructions: "Fill the early shift first.",
  available_tools: ["list_unfilled_shifts", "recommend_staff", "assign_staff", "open_shift_for_pickup"],
  allowed_tools: ["list_unfilled_shifts", "assign_staff"],
  ...extra,
});

export const run = (extra: Partial<Run> = {}): Run => ({
  id: "r1",
  started_at: "2026-12-15T09:00:00Z",
  status: "completed",
  dry_run: false,
  trigger: "scheduled",
  summary: "Assigned 1 shift.\nOffered 1 shift for pickup.",
  iterations: 2,
  prompt_tokens: 0,
  completion_tokens: 0,
  cost_cents: 0,
  ...extra,
});

export const action = (extra: Partial<AgentAction> = {}): AgentAction => ({
  id: "x1",
  tool: "assign_staff",
  outcome: "ok",
  error: null,
  undo: true,
  reverted_at: null,
  description: "Assign Amelia Carter to Tue 3 Jun 10:00–12:00",
  changes: [
    {
      record: "shift",
      id: "s1",
      before: { status: "open", open_for_pickup: false, assigned: [] },
      after: { status: "open", open_for_pickup: false, assigned: ["st9"] },
    },
  ],
  ...extra,
});

/** The agent a1 above with no runs; every route can be replaced. */
export function agentsService(routes: Record<string, FakeRoute> = {}) {
  return installFakeService({
    "GET /api/agents/catalog": [catalogEntry()],
    "GET /api/agents": [hiredAgent()],
    "GET /api/agents/a1": agent(),
    "GET /api/agents/a1/runs": [],
    "GET /api/staff": [{ id: "st9", full_name: "Amelia Carter" }],
    "GET /api/locations": [],
    ...routes,
  });
}
