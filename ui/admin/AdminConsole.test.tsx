import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { adminSessionStore } from "../core/stores/adminSessionStore";
import { installFakeService, type FakeService } from "../core/frame/testing/fakeService";
import AdminLoginPage from "./AdminLoginPage";
import AdminPage from "./AdminPage";
import type { AgentType, SupportTicket } from "./api";
import { newAgentType } from "./console";

function Where() {
  return <div data-testid="location">{useLocation().pathname}</div>;
}

function renderConsole(path: string) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="/admin/login" element={<AdminLoginPage />} />
        <Route path="/admin" element={<AdminPage />} />
        <Route path="*" element={null} />
      </Routes>
      <Where />
    </MemoryRouter>,
  );
}

const where = () => screen.getByTestId("location").textContent;

const org = (id: string, name: string, active: boolean) => ({
  id,
  name,
  created_at: "2026-03-01T09:00:00.000Z",
  user_count: 4,
  staff_count: 25,
  active,
});

const ticket = (
  id: string,
  status: "open" | "closed",
  extra: Partial<SupportTicket> = {},
): SupportTicket => ({
  id,
  subject: `Ticket ${id}`,
  message: "First line\nSecond line",
  status,
  user_name: "Otto Office",
  user_email: "otto@acme.test",
  org_name: "Acme Care",
  role: "office_user",
  created_at: "2026-12-01T10:00:00.000Z",
  context: { app_version: "1.1.7", page: "/schedule" },
  ...extra,
});

let service: FakeService;

beforeEach(() => {
  service = installFakeService({
    "GET /api/admin/orgs": [org("o1", "Acme Care", true), org("o2", "Bravo Homes", false)],
    "GET /api/admin/support-tickets": [],
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
  adminSessionStore.getState().logout();
});

function signedIn() {
  adminSessionStore.getState().setAdmin("rop_token", "a1", "Oona Operator");
}

describe("AdminLoginPage", () => {
  it("opening the console without a token lands on the sign-in", async () => {
    renderConsole("/admin");
    expect(await screen.findByRole("heading", { name: "Rotaly Admin" })).toBeInTheDocument();
    expect(where()).toBe("/admin/login");
    expect(screen.getByText("Super admin access only")).toBeInTheDocument();
  });

  it("shows the service's text for a wrong password, keeps the form and sends no token", async () => {
    service.on("POST /api/admin/login", { status: 401, body: { error: "Invalid email or password." } });
    const user = userEvent.setup();
    renderConsole("/admin/login");
    await user.type(screen.getByLabelText("Email"), "ops@console.test");
    await user.type(screen.getByLabelText("Password"), "wrong-password");
    await user.click(screen.getByRole("button", { name: "Sign in" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Invalid email or password.");
    expect(screen.getByLabelText("Email")).toHaveValue("ops@console.test");
    expect(screen.getByLabelText("Password")).toHaveValue("wrong-password");
    expect(where()).toBe("/admin/login");
    const [sent] = service.calls("POST /api/admin/login");
    expect(sent.body).toEqual({ email: "ops@console.test", password: "wrong-password" });
    expect(sent.headers.Authorization).toBe("Bearer ");
  });

  it("shows a failure without a service text too", async () => {
    service.on("POST /api/admin/login", { status: 500 });
    const user = userEvent.setup();
    renderConsole("/admin/login");
    await user.type(screen.getByLabelText("Email"), "ops@console.test");
    await user.type(screen.getByLabelText("Password"), "x");
    await user.click(screen.getByRole("button", { name: "Sign in" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(/failed/i);
    expect(adminSessionStore.getState().token).toBeNull();
  });

  it("stores the session and opens the console", async () => {
    service.on("POST /api/admin/login", { token: "rop_new", id: "a9", full_name: "Oona Operator" });
    const user = userEvent.setup();
    renderConsole("/admin/login");
    await user.type(screen.getByLabelText("Email"), "ops@console.test");
    await user.type(screen.getByLabelText("Password"), "a-long-password");
    await user.click(screen.getByRole("button", { name: "Sign in" }));
    expect(await screen.findByText("Signed in as Oona Operator")).toBeInTheDocument();
    expect(adminSessionStore.getState()).toMatchObject({ token: "rop_new", adminId: "a9" });
    expect(service.calls("GET /api/admin/orgs")[0].headers.Authorization).toBe("Bearer rop_new");
  });
});

describe("Organisations", () => {
  it("lists organisations and suspends one, then reads the list again", async () => {
    let suspended = false;
    service.on("GET /api/admin/orgs", () => [
      org("o1", "Acme Care", !suspended),
      org("o2", "Bravo Homes", false),
    ]);
    service.on("POST /api/admin/orgs/o1/suspend", () => {
      suspended = true;
      return { status: 204 };
    });
    signedIn();
    const user = userEvent.setup();
    renderConsole("/admin");
    const acme = (await screen.findByText("Acme Care")).closest("tr")!;
    expect(within(acme).getByText("Active")).toBeInTheDocument();
    const bravo = screen.getByText("Bravo Homes").closest("tr")!;
    expect(within(bravo).getByText("Suspended")).toBeInTheDocument();
    expect(within(bravo).getByRole("button", { name: "Reactivate Bravo Homes" })).toBeInTheDocument();
    await user.click(within(acme).getByRole("button", { name: "Suspend Acme Care" }));
    await waitFor(() => expect(within(acme).getByText("Suspended")).toBeInTheDocument());
    expect(service.calls("GET /api/admin/orgs")).toHaveLength(2);
  });

  it("shows a failed action in the red box and keeps the list", async () => {
    service.on("POST /api/admin/orgs/o1/suspend", {
      status: 404,
      body: { error: "Organisation not found." },
    });
    signedIn();
    const user = userEvent.setup();
    renderConsole("/admin");
    await user.click(await screen.findByRole("button", { name: "Suspend Acme Care" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Organisation not found.");
    expect(screen.getByText("Bravo Homes")).toBeInTheDocument();
  });

  it("signs the operator out on a 401 and returns to the sign-in", async () => {
    service.on("GET /api/admin/orgs", { status: 401, body: { error: "Your admin session has expired." } });
    signedIn();
    renderConsole("/admin");
    await waitFor(() => expect(where()).toBe("/admin/login"));
    expect(adminSessionStore.getState().token).toBeNull();
  });

  it("says so when there are none", async () => {
    service.on("GET /api/admin/orgs", []);
    signedIn();
    renderConsole("/admin");
    expect(await screen.findByText("No organisations yet")).toBeInTheDocument();
  });
});

describe("Agents", () => {
  const filler: AgentType = {
    ...newAgentType(),
    id: "t1",
    code: "shift_filler",
    name: "Shift Filler",
    provider: "local",
    model: "planner",
    base_url: "http://127.0.0.1:11434/v1",
    enabled_tools: ["list_open_shifts", "assign_staff"],
    active: true,
    hired_count: 2,
  };
  const future: AgentType = {
    ...newAgentType(),
    id: "t2",
    code: "payroll_prep",
    name: "Payroll Prep",
    active: true,
  };
  const announced: AgentType = { ...newAgentType(), id: "t3", code: "rota_coach", name: "Rota Coach" };

  beforeEach(() => {
    service.on("GET /api/admin/agent-types", {
      agent_types: [filler, future, announced],
      runnable_codes: ["shift_filler", "request_desk"],
      tools_by_code: {
        shift_filler: [
          { key: "list_open_shifts", is_write: false },
          { key: "assign_staff", is_write: true },
          { key: "offer_for_pickup", is_write: true },
        ],
      },
    });
    service.on("GET /api/admin/agent-runs", { status: 500, body: { error: "down" } });
    signedIn();
  });

  async function openAgents() {
    const user = userEvent.setup();
    renderConsole("/admin");
    await user.click(await screen.findByRole("button", { name: "Agents" }));
    await screen.findByText("Shift Filler");
    return user;
  }

  it("marks a hireable type without a runtime and explains it; an inactive one is coming soon", async () => {
    await openAgents();
    const row = (name: string) => screen.getByText(name).closest("tr")!;
    expect(within(row("Shift Filler")).getByText("Live")).toBeInTheDocument();
    expect(within(row("Shift Filler")).getByText("local/planner")).toBeInTheDocument();
    expect(within(row("Payroll Prep")).getByText("No runtime")).toBeInTheDocument();
    expect(within(row("Rota Coach")).getByText("Coming soon")).toBeInTheDocument();
    expect(screen.getByText(/until a release ships its tools/)).toBeInTheDocument();
    // A failed runs read counts as no runs.
    expect(screen.queryByText("Recent runs (all orgs)")).not.toBeInTheDocument();
  });

  it("offers no tool list for a new type and creates it with the whole record", async () => {
    service.on("POST /api/admin/agent-types", { status: 204 });
    const user = await openAgents();
    await user.click(screen.getByRole("button", { name: "New agent type" }));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).queryByText("Tools this agent may use")).not.toBeInTheDocument();
    await user.type(within(dialog).getByLabelText("Code"), "shift_filler");
    expect(within(dialog).queryByText("Tools this agent may use")).not.toBeInTheDocument();
    await user.type(within(dialog).getByLabelText("Name"), "Second Filler");
    await user.clear(within(dialog).getByLabelText("Max steps"));
    await user.click(within(dialog).getByRole("button", { name: "Create" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    const [sent] = service.calls("POST /api/admin/agent-types");
    expect(sent.body).toMatchObject({
      code: "shift_filler",
      name: "Second Filler",
      max_iterations: 0,
      model: "gpt-4.1-mini",
      base_url: null,
    });
  });

  it("edits a hired type: note, tool ticks, PUT to its id; a refusal keeps the dialog open", async () => {
    service.on("PUT /api/admin/agent-types/t1", {
      status: 400,
      body: { error: "max_iterations must be 1–50" },
    });
    const user = await openAgents();
    await user.click(screen.getByRole("button", { name: "Edit Shift Filler" }));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText(/2 org\(s\) have hired this/)).toBeInTheDocument();
    expect(within(dialog).getByLabelText("Code")).toBeDisabled();
    await user.click(within(dialog).getByRole("checkbox", { name: /offer_for_pickup/ }));
    await user.click(within(dialog).getByRole("checkbox", { name: /list_open_shifts/ }));
    await user.clear(within(dialog).getByLabelText("Base URL (blank = provider default)"));
    await user.click(within(dialog).getByRole("button", { name: "Save" }));
    expect(await within(dialog).findByRole("alert")).toHaveTextContent("max_iterations must be 1–50");
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    const [sent] = service.calls("PUT /api/admin/agent-types/t1");
    expect(sent.body).toMatchObject({
      code: "shift_filler",
      enabled_tools: ["assign_staff", "offer_for_pickup"],
      base_url: null,
    });
  });

  it("delists a hireable type", async () => {
    service.on("DELETE /api/admin/agent-types/t2", { status: 204 });
    const user = await openAgents();
    await user.click(screen.getByRole("button", { name: "Edit Payroll Prep" }));
    await user.click(within(await screen.findByRole("dialog")).getByRole("button", { name: "Delist" }));
    await waitFor(() => expect(service.calls("DELETE /api/admin/agent-types/t2")).toHaveLength(1));
    await waitFor(() => expect(service.calls("GET /api/admin/agent-types")).toHaveLength(2));
  });

  it("shows at most 25 recent runs with preview marks", async () => {
    service.on(
      "GET /api/admin/agent-runs",
      Array.from({ length: 30 }, (_, i) => ({
        id: `r${i}`,
        started_at: "2026-12-10T08:00:00.000Z",
        org_name: "Acme Care",
        agent_code: "shift_filler",
        status: i === 0 ? "failed" : "completed",
        dry_run: i === 1,
        tokens: 0,
        error: i === 0 ? "Model timed out" : null,
        summary: `Run ${i}`,
      })),
    );
    await openAgents();
    const table = screen.getByText("Recent runs (all orgs)").nextElementSibling as HTMLElement;
    expect(within(table).getAllByRole("row")).toHaveLength(26);
    expect(within(table).getByText("Model timed out")).toBeInTheDocument();
    expect(within(table).getByText("· preview", { exact: false })).toBeInTheDocument();
  });
});

describe("Support", () => {
  it("closing the last open ticket removes the badge and empties the Open list", async () => {
    let status: "open" | "closed" = "open";
    service.on("GET /api/admin/support-tickets", () => [
      ticket("t1", status, { subject: "Export & totals" }),
      ticket("t2", "closed"),
    ]);
    service.on("POST /api/admin/support-tickets/t1/status", (request) => {
      status = (request.body as { status: "open" | "closed" }).status;
      return { status: 204 };
    });
    signedIn();
    const user = userEvent.setup();
    renderConsole("/admin");
    const supportTab = await screen.findByRole("button", { name: /Support/ });
    await waitFor(() => expect(within(supportTab).getByText("1")).toBeInTheDocument());
    await user.click(supportTab);
    const card = (await screen.findByText("Export & totals")).closest("li")!;
    expect(within(card).getByText("Otto Office · Acme Care · Office User")).toBeInTheDocument();
    expect(within(card).getByText("v1.1.7")).toBeInTheDocument();
    expect(within(card).getByText("/schedule")).toBeInTheDocument();
    expect(within(card).getByRole("link", { name: "Reply to otto@acme.test" })).toHaveAttribute(
      "href",
      "mailto:otto@acme.test?subject=Re%3A%20Export%20%26%20totals",
    );
    expect(screen.queryByText("Ticket t2")).not.toBeInTheDocument();
    await user.click(within(card).getByRole("button", { name: "Mark closed" }));
    expect(await screen.findByText("No open tickets 🎉")).toBeInTheDocument();
    expect(service.calls("POST /api/admin/support-tickets/t1/status")[0].body).toEqual({ status: "closed" });
    expect(within(screen.getByRole("button", { name: /Support/ })).queryByText(/\d/)).not.toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "All" }));
    const closed = screen.getByText("Ticket t2").closest("li")!;
    expect(within(closed).getByText("Closed")).toBeInTheDocument();
    expect(within(closed).getByRole("button", { name: "Reopen" })).toBeInTheDocument();
  });

  it("says No tickets yet under All when there are none", async () => {
    signedIn();
    const user = userEvent.setup();
    renderConsole("/admin");
    await user.click(await screen.findByRole("button", { name: /Support/ }));
    expect(await screen.findByText("No open tickets 🎉")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "All" }));
    expect(screen.getByText("No tickets yet")).toBeInTheDocument();
  });
});
