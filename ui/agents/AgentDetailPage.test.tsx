import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SeenRequest } from "../core/frame/testing/fakeService";
import { renderAt } from "../core/frame/testing/renderRoute";
import AgentDetailPage from "./AgentDetailPage";
import { action, agent, agentsService, run, signIn } from "./testing/agentsService";
import type { Agent, AgentAction, Run } from "./types";

beforeEach(() => signIn("owner"));
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const open = () => renderAt("/agents/a1", <AgentDetailPage />, "/agents/:id");

/** A service that stores every PUT and pause on the agent and answers it. */
function storingService(start: Agent = agent(), routes: Parameters<typeof agentsService>[0] = {}) {
  let stored = start;
  const store = (request: SeenRequest) => {
    stored = { ...stored, ...(request.body as Partial<Agent>) };
    return stored;
  };
  const service = agentsService({
    "GET /api/agents/a1": () => stored,
    "PUT /api/agents/a1": store,
    "POST /api/agents/a1/pause": (request) => {
      stored = { ...stored, enabled: !(request.body as { paused: boolean }).paused };
      return stored;
    },
    ...routes,
  });
  return { service, stored: () => stored };
}

describe("the agent's header and switches", () => {
  it("shows the state and sends the switches as the service expects", async () => {
    const { service } = storingService(agent({ last_run_at: "2026-12-15T09:00:00Z" }));
    const user = userEvent.setup();
    open();
    expect(await screen.findByRole("heading", { name: "Shift Filler" })).toBeInTheDocument();
    expect(screen.getByText("Active")).toBeInTheDocument();
    expect(screen.getByText(/^Last ran .* · Next run /)).toBeInTheDocument();
    expect(screen.getByText("Preview mode is on.")).toBeInTheDocument();

    const running = screen.getByRole("switch", { name: "Agent is running" });
    expect(running).toHaveAttribute("aria-checked", "true");
    expect(running).toHaveAccessibleDescription("Turn this off to stop the agent immediately.");
    await user.click(running);
    await waitFor(() => expect(running).toHaveAttribute("aria-checked", "false"));
    expect(service.calls("POST /api/agents/a1/pause")[0].body).toEqual({ paused: true });
    expect(screen.getByText("Stopped")).toBeInTheDocument();
    expect(screen.queryByText(/Next run/)).not.toBeInTheDocument();

    await user.click(screen.getByRole("switch", { name: "Preview mode" }));
    await waitFor(() => expect(screen.queryByText("Preview mode is on.")).not.toBeInTheDocument());
    expect(service.calls("PUT /api/agents/a1")[0].body).toEqual({ dry_run: false });

    await user.click(running);
    await waitFor(() => expect(running).toHaveAttribute("aria-checked", "true"));
    expect(service.calls("POST /api/agents/a1/pause")[1].body).toEqual({ paused: false });
  });

  it("disables every control while a change is in flight", async () => {
    let answer: (value: Agent) => void = () => {};
    agentsService({ "PUT /api/agents/a1": () => new Promise<Agent>((resolve) => (answer = resolve)) });
    const user = userEvent.setup();
    open();
    await user.click(await screen.findByRole("switch", { name: "Preview mode" }));
    expect(screen.getByRole("switch", { name: "Agent is running" })).toBeDisabled();
    expect(screen.getByLabelText("How often it works")).toBeDisabled();
    expect(screen.getByLabelText("Instructions for your agent")).toBeDisabled();
    expect(screen.getByRole("checkbox", { name: /Assign staff to shifts/ })).toBeDisabled();
    await act(async () => answer(agent({ dry_run: false })));
    expect(screen.getByRole("switch", { name: "Preview mode" })).toBeEnabled();
    expect(screen.getByRole("switch", { name: "Preview mode" })).toHaveAttribute("aria-checked", "false");
  });

  it("shows Back to agents with the service's text or its own when the agent cannot be read", async () => {
    agentsService({ "GET /api/agents/a1": { status: 404, body: { error: "Agent not found." } } });
    const user = userEvent.setup();
    open();
    expect(await screen.findByRole("alert")).toHaveTextContent("Agent not found.");
    await user.click(screen.getByRole("button", { name: "Back to agents" }));
    expect(screen.getByTestId("location")).toHaveTextContent("/agents");
  });
});

describe("the settings", () => {
  it("keeps a stored 45-minute interval as an extra choice and sends a new one", async () => {
    const { service } = storingService(agent({ interval_minutes: 45 }));
    const user = userEvent.setup();
    open();
    const interval = await screen.findByLabelText("How often it works");
    expect(
      within(interval)
        .getAllByRole("option")
        .map((o) => o.textContent),
    ).toEqual([
      "Every 15 minutes",
      "Every 30 minutes",
      "Every hour",
      "Every 4 hours",
      "Twice a day",
      "Once a day",
      "Every 45 minutes",
    ]);
    expect(interval).toHaveDisplayValue("Every 45 minutes");
    await user.selectOptions(interval, "Twice a day");
    await waitFor(() => expect(interval).toHaveDisplayValue("Twice a day"));
    expect(service.calls("PUT /api/agents/a1")[0].body).toEqual({ interval_minutes: 720 });

    const horizon = screen.getByLabelText("How far ahead it looks");
    expect(horizon).toHaveDisplayValue("14 days");
    await user.selectOptions(horizon, "28 days");
    await waitFor(() => expect(service.calls("PUT /api/agents/a1")[1].body).toEqual({ horizon_days: 28 }));
  });

  it("keeps unsaved instructions through another setting's reload, then saves or discards them", async () => {
    const { service } = storingService();
    const user = userEvent.setup();
    open();
    const field = await screen.findByLabelText("Instructions for your agent");
    expect(field).toHaveValue("Fill the early shift first.");
    expect(screen.queryByRole("button", { name: "Save instructions" })).not.toBeInTheDocument();
    await user.type(field, " Never on a Sunday.");
    await user.click(screen.getByRole("switch", { name: "Preview mode" }));
    await waitFor(() =>
      expect(screen.getByRole("switch", { name: "Preview mode" })).toHaveAttribute("aria-checked", "false"),
    );
    expect(field).toHaveValue("Fill the early shift first. Never on a Sunday.");

    await user.click(screen.getByRole("button", { name: "Discard" }));
    expect(field).toHaveValue("Fill the early shift first.");
    expect(screen.queryByRole("button", { name: "Discard" })).not.toBeInTheDocument();

    await user.clear(field);
    await user.type(field, "Never on a Sunday.");
    await user.click(screen.getByRole("button", { name: "Save instructions" }));
    await waitFor(() =>
      expect(screen.queryByRole("button", { name: "Save instructions" })).not.toBeInTheDocument(),
    );
    expect(service.calls("PUT /api/agents/a1").at(-1)?.body).toEqual({ instructions: "Never on a Sunday." });
    expect(field).toHaveValue("Never on a Sunday.");
  });

  it("lists the available tools in order, marks the writing ones, and sends the whole list on a tick", async () => {
    const { service } = storingService();
    const user = userEvent.setup();
    open();
    await screen.findByRole("heading", { name: "Shift Filler" });
    const boxes = screen.getAllByRole("checkbox");
    expect(boxes.map((box) => (box as HTMLInputElement).labels?.[0].textContent)).toEqual([
      "See which shifts still need staff",
      "Score the best staff for a shift",
      "Assign staff to shifts makes changes",
      "Offer a shift for staff to claim makes changes",
    ]);
    expect(boxes.map((box) => (box as HTMLInputElement).checked)).toEqual([true, false, true, false]);
    expect(screen.getByRole("checkbox", { name: "Assign staff to shifts makes changes" })).toBeChecked();
    expect(screen.getByRole("checkbox", { name: "See which shifts still need staff" })).toBeChecked();

    await user.click(
      screen.getByRole("checkbox", { name: "Offer a shift for staff to claim makes changes" }),
    );
    await waitFor(() =>
      expect(service.calls("PUT /api/agents/a1")[0]?.body).toEqual({
        allowed_tools: ["list_unfilled_shifts", "assign_staff", "open_shift_for_pickup"],
      }),
    );
    await waitFor(() => expect(screen.getByRole("checkbox", { name: /Offer a shift/ })).toBeChecked());
    await user.click(screen.getByRole("checkbox", { name: /See which shifts/ }));
    await waitFor(() =>
      expect(service.calls("PUT /api/agents/a1")[1]?.body).toEqual({
        allowed_tools: ["assign_staff", "open_shift_for_pickup"],
      }),
    );
  });

  it("shows a refused change and reads the stored agent back into the controls", async () => {
    const service = agentsService({
      "PUT /api/agents/a1": { status: 400, body: { error: "interval_minutes must be between 5 and 10080" } },
    });
    const user = userEvent.setup();
    open();
    const interval = await screen.findByLabelText("How often it works");
    await user.selectOptions(interval, "Once a day");
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "interval_minutes must be between 5 and 10080",
    );
    await waitFor(() => expect(service.calls("GET /api/agents/a1")).toHaveLength(2));
    expect(interval).toHaveDisplayValue("Every hour");
  });

  it("shows a refused pause without reading again", async () => {
    const service = agentsService({
      "POST /api/agents/a1/pause": { status: 403, body: { error: "You need agents.manage" } },
    });
    const user = userEvent.setup();
    open();
    await user.click(await screen.findByRole("switch", { name: "Agent is running" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("You need agents.manage");
    expect(service.calls("GET /api/agents/a1")).toHaveLength(1);
  });
});

describe("cancelling", () => {
  it("asks first, cancels and returns to the roster", async () => {
    const service = agentsService({ "POST /api/agents/a1/cancel": { status: 204 } });
    const user = userEvent.setup();
    open();
    await user.click(await screen.findByRole("button", { name: "Cancel this agent" }));
    const dialog = screen.getByRole("alertdialog", { name: "Cancel Shift Filler?" });
    expect(dialog).toHaveTextContent("Everything it has already done stays in your schedule and audit log.");
    await user.click(within(dialog).getByRole("button", { name: "Cancel agent" }));
    await waitFor(() => expect(screen.getByTestId("location")).toHaveTextContent(/^\/agents$/));
    expect(service.calls("POST /api/agents/a1/cancel")).toHaveLength(1);
  });

  it("offers neither cancel nor runs on a canceled agent", async () => {
    agentsService({
      "GET /api/agents/a1": agent({ status: "canceled" }),
      "GET /api/agents/a1/runs": [run()],
    });
    open();
    expect(await screen.findByText("Canceled")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Cancel this agent" })).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Preview run" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Run now" })).toBeDisabled();
    expect(screen.queryByText(/Next run/)).not.toBeInTheDocument();
  });
});

describe("the activity", () => {
  it("starts a run, follows it every three seconds until it has finished, and lets another start", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    let runs: Run[] = [];
    const service = agentsService({
      "GET /api/agents/a1": agent({ dry_run: false }),
      "GET /api/agents/a1/runs": () => runs,
      "POST /api/agents/a1/run": () => {
        runs = [run({ id: "r2", status: "running", trigger: "manual", summary: null })];
        return { status: 202, body: { id: "r2" } };
      },
    });
    const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
    open();
    expect(await screen.findByText(/This agent hasn't run yet\./)).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Run now" }));
    expect(service.calls("POST /api/agents/a1/run")[0].body).toEqual({ dry_run: false });
    expect(screen.getByRole("button", { name: "Run now" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Preview run" })).toBeDisabled();

    await act(() => vi.advanceTimersByTimeAsync(3000));
    expect(await screen.findByText("Running")).toBeInTheDocument();
    expect(screen.getByText("started by you")).toBeInTheDocument();

    runs = [
      run({ id: "r2", status: "aborted", trigger: "manual", summary: "Stopped early: 20 changes made." }),
    ];
    await act(() => vi.advanceTimersByTimeAsync(3000));
    expect(await screen.findByText("Stopped early")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Run now" })).toBeEnabled();
    const reads = service.calls("GET /api/agents/a1/runs").length;
    await act(() => vi.advanceTimersByTimeAsync(9000));
    expect(service.calls("GET /api/agents/a1/runs")).toHaveLength(reads);
  });

  it("shows a refused start in the section's box and does not follow", async () => {
    const service = agentsService({
      "POST /api/agents/a1/run": { status: 409, body: { error: "A run of this agent is under way." } },
    });
    const user = userEvent.setup();
    open();
    await user.click(await screen.findByRole("button", { name: "Preview run" }));
    const activity = screen.getByRole("region", { name: "Activity" });
    expect(await within(activity).findByRole("alert")).toHaveTextContent("A run of this agent is under way.");
    expect(service.calls("POST /api/agents/a1/run")[0].body).toEqual({ dry_run: true });
    expect(within(activity).getByRole("button", { name: "Preview run" })).toBeEnabled();
  });

  it("expands one run at a time, reads its actions once, and shows what each did", async () => {
    const actions: AgentAction[] = [
      action({ id: "x0", tool: "list_unfilled_shifts", undo: undefined, description: null, changes: [] }),
      action(),
      action({
        id: "x2",
        tool: "approve_swap",
        outcome: "denied",
        undo: true,
        description: null,
        changes: [],
      }),
      action({ id: "x3", tool: "assign_staff", outcome: "error", undo: true, error: "Shift is locked" }),
      action({ id: "x4", reverted_at: "2026-12-15T09:30:00Z" }),
    ];
    const service = agentsService({
      "GET /api/agents/a1/runs": [
        run({ prompt_tokens: 1200, completion_tokens: 34, cost_cents: 42 }),
        run({ id: "r0", status: "skipped", summary: "Nothing to do: every shift is covered." }),
      ],
      "GET /api/agents/a1/runs/r1": { actions },
      "GET /api/agents/a1/runs/r0": { status: 500, body: { error: "boom" } },
    });
    const user = userEvent.setup();
    open();
    const [first, second] = await screen.findAllByRole("button", { expanded: false });
    expect(first).toHaveTextContent("Assigned 1 shift.");
    expect(second).toHaveTextContent("Didn't run");

    await user.click(first);
    const list = await screen.findByRole("list", { name: "Actions" });
    const rows = within(list)
      .getAllByRole("listitem")
      .filter((li) => li.parentElement === list);
    expect(rows.map((row) => row.firstElementChild?.textContent)).toEqual([
      "Looked for unfilled shiftsDone",
      "Assigned someone to a shiftDoneUndo",
      "approve_swapNot allowed",
      "Assigned someone to a shiftFailed",
      "Assigned someone to a shiftDoneUndone",
    ]);
    expect(rows[1]).toHaveTextContent("Assign Amelia Carter to Tue 3 Jun 10:00–12:00");
    expect(within(rows[1]).getByRole("list", { name: "Changes" })).toHaveTextContent(
      "ShiftAssigned staff— → Amelia Carter",
    );
    expect(rows[3]).toHaveTextContent("Shift is locked");
    expect(screen.getByText("2 step(s) · 1234 tokens · 0.42")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Undo run" })).toBeInTheDocument();

    await user.click(second);
    expect(screen.queryByRole("list", { name: "Actions" })).not.toBeInTheDocument();
    expect(await screen.findByText("No actions recorded.")).toBeInTheDocument();
    await user.click(first);
    await screen.findByRole("list", { name: "Actions" });
    await user.click(first);
    expect(screen.queryByRole("list", { name: "Actions" })).not.toBeInTheDocument();
    expect(service.calls("GET /api/agents/a1/runs/r1")).toHaveLength(1);
  });

  it("never offers Undo in a preview run", async () => {
    agentsService({
      "GET /api/agents/a1/runs": [run({ dry_run: true })],
      "GET /api/agents/a1/runs/r1": { actions: [action({ outcome: "skipped" })] },
    });
    const user = userEvent.setup();
    open();
    await user.click(await screen.findByRole("button", { expanded: false }));
    expect(await screen.findByText("Preview only")).toBeInTheDocument();
    expect(screen.getByText("Preview")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: /^Undo/ })).not.toBeInTheDocument();
  });

  it("undoes an action and reads the run again, and shows a conflict beside what was clicked", async () => {
    let actions = [action(), action({ id: "x2", description: "Assign Noah Reid to Wed 4 Jun 08:00–16:00" })];
    const service = agentsService({
      "GET /api/agents/a1/runs": [run()],
      "GET /api/agents/a1/runs/r1": () => ({ actions }),
      "POST /api/agents/a1/actions/x1/revert": () => {
        actions = [{ ...actions[0], reverted_at: "2026-12-15T10:00:00Z" }, actions[1]];
        return { status: 204 };
      },
      "POST /api/agents/a1/actions/x2/revert": {
        status: 409,
        body: { error: "Shift Wed 4 Jun 08:00–16:00 was changed since: unassigned by Olivia Park." },
      },
      "POST /api/agents/a1/runs/r1/revert": {
        status: 409,
        body: { error: "Shift Wed 4 Jun 08:00–16:00 was changed since: unassigned by Olivia Park." },
      },
    });
    const user = userEvent.setup();
    open();
    await user.click(await screen.findByRole("button", { expanded: false }));
    const list = await screen.findByRole("list", { name: "Actions" });
    const [firstRow, secondRow] = within(list)
      .getAllByRole("listitem")
      .filter((li) => li.parentElement === list);

    await user.click(within(firstRow).getByRole("button", { name: "Undo" }));
    expect(await within(firstRow).findByText("Undone")).toBeInTheDocument();
    expect(service.calls("GET /api/agents/a1/runs/r1")).toHaveLength(2);

    await user.click(within(secondRow).getByRole("button", { name: "Undo" }));
    expect(await within(secondRow).findByRole("alert")).toHaveTextContent(
      "was changed since: unassigned by Olivia Park.",
    );
    expect(within(secondRow).getByRole("button", { name: "Undo" })).toBeEnabled();

    await user.click(screen.getByRole("button", { name: "Undo run" }));
    const alerts = await screen.findAllByRole("alert");
    expect(alerts).toHaveLength(2);
    expect(alerts[1].previousElementSibling).toContainElement(
      screen.getByRole("button", { name: "Undo run" }),
    );
    expect(service.calls("POST /api/agents/a1/runs/r1/revert")).toHaveLength(1);
  });
});
