import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { renderAt } from "../core/frame/testing/renderRoute";
import AgentsPage from "./AgentsPage";
import { agentsService, catalogEntry, hiredAgent, signIn } from "./testing/agentsService";
import type { HiredAgent } from "./types";

beforeEach(() => signIn("owner"));
afterEach(() => vi.unstubAllGlobals());

const CATALOG = [
  catalogEntry(),
  catalogEntry({ code: "request_desk", name: "Request Desk", tagline: null, icon: "UserCog", beta: true }),
  catalogEntry({ code: "payroll_prep", name: "Payroll Prep", icon: "Abacus", active: false }),
];

const open = () => renderAt("/agents", <AgentsPage />);
const card = (name: string) => screen.getByRole("listitem", { name });

describe("the agent roster", () => {
  it("shows each card's badge, lines and footer, hires one and turns its card to the hired state", async () => {
    let hired: HiredAgent[] = [hiredAgent({ enabled: false, dry_run: true })];
    let release: () => void = () => {};
    const service = agentsService({
      "GET /api/agents/catalog": CATALOG,
      "GET /api/agents": () => hired,
      "POST /api/agents/hire": () =>
        new Promise((resolve) => {
          release = () => {
            hired = [...hired, hiredAgent({ id: "a2", agent_type_code: "request_desk", dry_run: true })];
            resolve({ status: 201, body: { id: "a2" } });
          };
        }),
    });
    const user = userEvent.setup();
    open();
    expect(screen.getByText("Loading agents…")).toBeInTheDocument();
    await screen.findByRole("listitem", { name: "Shift Filler" });
    expect(screen.getByRole("heading", { name: "Office Agents" })).toBeInTheDocument();

    const filler = card("Shift Filler");
    expect(within(filler).getByText("Paused")).toBeInTheDocument();
    expect(within(filler).getByText("In preview mode — reports only, changes nothing")).toBeInTheDocument();
    expect(within(filler).getByText("Stopped by you")).toBeInTheDocument();
    expect(within(filler).getByRole("button", { name: "Manage" })).toBeEnabled();

    const desk = card("Request Desk");
    expect(within(desk).getByText("Beta")).toBeInTheDocument();

    const payroll = card("Payroll Prep");
    expect(within(payroll).getByText("Coming soon")).toBeInTheDocument();
    expect(within(payroll).getByText("Not yet available")).toBeInTheDocument();
    expect(within(payroll).queryByRole("button")).not.toBeInTheDocument();
    expect(payroll.querySelector("[data-icon]")).toHaveAttribute("data-icon", "Bot");
    expect(payroll).toHaveAttribute("data-dimmed", "true");
    expect(desk).not.toHaveAttribute("data-dimmed");

    await user.click(within(desk).getByRole("button", { name: "Hire" }));
    expect(within(desk).getByRole("button", { name: "Hire" })).toBeDisabled();
    expect(service.calls("POST /api/agents/hire")[0].body).toEqual({ agent_type_code: "request_desk" });
    release();
    expect(await within(desk).findByRole("button", { name: "Manage" })).toBeEnabled();
    expect(within(desk).getByText("Working")).toBeInTheDocument();
    expect(within(desk).getByText("In preview mode — reports only, changes nothing")).toBeInTheDocument();
    expect(within(desk).queryByText("Beta")).not.toBeInTheDocument();
    expect(service.calls("GET /api/agents/catalog")).toHaveLength(2);
  });

  it("lets one hire run at a time", async () => {
    const service = agentsService({
      "GET /api/agents/catalog": [
        catalogEntry(),
        catalogEntry({ code: "request_desk", name: "Request Desk" }),
      ],
      "GET /api/agents": [],
      "POST /api/agents/hire": () => new Promise(() => {}),
    });
    const user = userEvent.setup();
    open();
    await user.click(
      within(await screen.findByRole("listitem", { name: "Shift Filler" })).getByRole("button", {
        name: "Hire",
      }),
    );
    expect(within(card("Request Desk")).getByRole("button", { name: "Hire" })).toBeDisabled();
    expect(within(card("Shift Filler")).getByRole("button", { name: "Hire" })).toBeDisabled();
    expect(service.calls("POST /api/agents/hire")).toHaveLength(1);
  });

  it("offers Hire again after a cancel, and keeps the card as it was when the hire is refused", async () => {
    agentsService({
      "GET /api/agents": [hiredAgent({ status: "canceled" })],
      "POST /api/agents/hire": { status: 409, body: { error: "Shift Filler is already hired." } },
    });
    const user = userEvent.setup();
    open();
    await user.click(await screen.findByRole("button", { name: "Hire again" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Shift Filler is already hired.");
    expect(screen.getByRole("button", { name: "Hire again" })).toBeEnabled();
  });

  it("shows a failed load in the red box with the lists that did arrive", async () => {
    agentsService({ "GET /api/agents": { status: 500, body: { error: "Database unavailable" } } });
    open();
    expect(await screen.findByRole("alert")).toHaveTextContent("Database unavailable");
    expect(screen.queryByText("Loading agents…")).not.toBeInTheDocument();
    await waitFor(() => expect(screen.getByRole("listitem", { name: "Shift Filler" })).toBeInTheDocument());
  });

  it("opens the hired agent from Manage, and refuses hiring to a user without agents.manage", async () => {
    signIn("manager", ["shifts.edit"]);
    agentsService({
      "GET /api/agents/catalog": [
        catalogEntry(),
        catalogEntry({ code: "request_desk", name: "Request Desk" }),
      ],
      "GET /api/agents": [hiredAgent({ id: "a 7" })],
    });
    const user = userEvent.setup();
    open();
    expect(
      within(await screen.findByRole("listitem", { name: "Request Desk" })).getByRole("button", {
        name: "Hire",
      }),
    ).toBeDisabled();
    await user.click(screen.getByRole("button", { name: "Manage" }));
    expect(screen.getByTestId("location")).toHaveTextContent("/agents/a%207");
  });
});
