import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { installFakeService, type FakeRoute } from "../core/frame/testing/fakeService";
import { renderAt } from "../core/frame/testing/renderRoute";
import { sessionStore, type Role } from "../core/stores/sessionStore";
import { setOrgTimeZone } from "../core/time";
import { clearCachedAnswers } from "../core/transport";
import DashboardPage from "./DashboardPage";
import type { LayoutItem } from "./types";

const item = (i: string, type: string, x: number, y: number, w = 3, h = 3): LayoutItem => ({
  i,
  type,
  x,
  y,
  w,
  h,
});

const quietRoutes: Record<string, FakeRoute> = {
  "GET /api/financial/timeseries": [{ bucket: "2026-03-01", revenue: 100, cost: 40 }],
  "GET /api/financial/summary": { by_service: [], by_client: [], by_staff: [] },
  "GET /api/reports/shift-roster": [],
  "GET /api/reports/unfilled-shifts": [],
  "GET /api/reports/staff-hours": [],
  "GET /api/shifts/details": [],
  "GET /api/whos-in": [],
  "GET /api/onboarding/status": {
    has_location: true,
    has_team_member: true,
    has_permission_override: true,
  },
  "PUT /api/dashboard": { status: 204 },
};

function setup(role: Role, routes: Record<string, FakeRoute>) {
  sessionStore.setState({ orgId: "org-1", role, permissions: null, token: "t", userId: "u1" });
  const service = installFakeService({ ...quietRoutes, ...routes });
  renderAt("/dashboard", <DashboardPage />);
  return service;
}

const widgetTitles = () => screen.queryAllByRole("region").map((r) => r.getAttribute("aria-label"));
const wait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// The grid draws nothing until it has a width; jsdom lays nothing out.
const width = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "clientWidth");
beforeAll(() => {
  Object.defineProperty(HTMLElement.prototype, "clientWidth", { configurable: true, get: () => 1200 });
});
afterAll(() => {
  if (width) Object.defineProperty(HTMLElement.prototype, "clientWidth", width);
});
beforeEach(() => {
  clearCachedAnswers();
  setOrgTimeZone("UTC");
});

describe("the stored layout", () => {
  it("hides a scheduler's money widget and saves it back with the rest", async () => {
    const stored = [item("a", "fin_revenue", 0, 0), item("b", "sch_total", 3, 0), item("c", "weather", 6, 0)];
    const service = setup("scheduler", { "GET /api/dashboard": { layout: stored } });
    expect(await screen.findByRole("region", { name: "Total Shifts" })).toBeInTheDocument();
    expect(widgetTitles()).toEqual(["Total Shifts"]);
    await waitFor(() => expect(service.calls("PUT /api/dashboard")).toHaveLength(1), { timeout: 3000 });
    expect(service.calls("PUT /api/dashboard")[0].body).toEqual([stored[0], stored[1]]);
    expect(service.calls("GET /api/financial/timeseries")).toHaveLength(0);
  });

  it("gives a manager the default board when nothing is stored", async () => {
    setup("manager", { "GET /api/dashboard": { layout: [] } });
    await screen.findByRole("region", { name: "Revenue" });
    expect(widgetTitles()).toEqual([
      "Revenue",
      "Labor Cost",
      "Margin",
      "Total Shifts",
      "Revenue vs Cost",
      "Staff Hours",
      "Top Clients by Revenue",
      "Shifts by Service",
      "Upcoming Shifts (7d)",
    ]);
  });

  it("after a failed load saves nothing, and a change first asks for the stored layout again", async () => {
    let answer: FakeRoute = { status: 500, body: { error: "down" } };
    const service = setup("manager", { "GET /api/dashboard": () => answer });
    expect(await screen.findByText("Your dashboard is empty.")).toBeInTheDocument();
    await wait(1000);
    expect(service.calls("PUT /api/dashboard")).toHaveLength(0);

    // Still failing: the added widget shows, nothing is saved.
    await userEvent.click(screen.getByRole("button", { name: "Add your first widget" }));
    await userEvent.click(screen.getByRole("button", { name: "Unfilled Shifts" }));
    await screen.findByRole("region", { name: "Unfilled Shifts" });
    await wait(1000);
    expect(service.calls("GET /api/dashboard")).toHaveLength(2);
    expect(service.calls("PUT /api/dashboard")).toHaveLength(0);

    // The service is back: the stored layout returns and the new widget goes below it.
    answer = { layout: [item("w4", "sch_total", 9, 0, 3, 3), item("w6", "sch_staff_hours", 6, 3, 6, 8)] };
    await userEvent.click(screen.getByRole("button", { name: "Add widget" }));
    await userEvent.click(screen.getByRole("button", { name: "Who's In Now" }));
    await waitFor(() => expect(service.calls("PUT /api/dashboard")).toHaveLength(1), { timeout: 3000 });
    const saved = service.calls("PUT /api/dashboard")[0].body as LayoutItem[];
    expect(saved.map((i) => [i.type, i.y])).toEqual([
      ["sch_total", 0],
      ["sch_staff_hours", 3],
      ["sch_unfilled", 11],
      ["sch_whos_in", 14],
    ]);
  });

  it("removes a widget in edit mode and saves the rest", async () => {
    const service = setup("manager", {
      "GET /api/dashboard": { layout: [item("a", "sch_total", 0, 0), item("b", "sch_unfilled", 3, 0)] },
    });
    await screen.findByRole("region", { name: "Total Shifts" });
    await userEvent.click(screen.getByRole("button", { name: "Edit" }));
    await userEvent.click(screen.getByRole("button", { name: "Remove widget Total Shifts" }));
    expect(widgetTitles()).toEqual(["Unfilled Shifts"]);
    await waitFor(
      () =>
        expect(service.calls("PUT /api/dashboard").at(-1)?.body).toEqual([item("b", "sch_unfilled", 3, 0)]),
      {
        timeout: 3000,
      },
    );
  });
});

describe("figures", () => {
  it.each([
    ["revenue", "fin_revenue", "Revenue", "GET /api/financial/timeseries"],
    ["unfilled shifts", "sch_unfilled", "Unfilled Shifts", "GET /api/reports/unfilled-shifts"],
    ["total shifts", "sch_total", "Total Shifts", "GET /api/reports/shift-roster"],
  ])("a failed load of %s shows a dash, not a zero", async (_label, type, title, route) => {
    setup("manager", {
      "GET /api/dashboard": { layout: [item("a", type, 0, 0)] },
      [route]: { status: 500, body: { error: "down" } },
    });
    const widget = await screen.findByRole("region", { name: title });
    await waitFor(() => expect(within(widget).getByTestId("figure")).toHaveTextContent("—"));
  });

  it("shows the margin's share of revenue and its trend", async () => {
    setup("owner", {
      "GET /api/dashboard": { layout: [item("a", "fin_margin", 0, 0)] },
      "GET /api/financial/timeseries": [
        { bucket: "2026-03-01", revenue: 100, cost: 90 },
        { bucket: "2026-03-02", revenue: 100, cost: 70 },
      ],
    });
    const widget = await screen.findByRole("region", { name: "Margin" });
    await waitFor(() => expect(within(widget).getByTestId("figure")).toHaveTextContent("$40"));
    expect(within(widget).getByText("Margin · 20% of revenue")).toBeInTheDocument();
    expect(within(widget).getByText("+200.0%")).toBeInTheDocument();
  });
});

describe("the range", () => {
  it("asks for the organisation's days, not the computer's", async () => {
    setOrgTimeZone("America/New_York");
    const service = setup("manager", { "GET /api/dashboard": { layout: [item("a", "sch_unfilled", 0, 0)] } });
    await screen.findByRole("region", { name: "Unfilled Shifts" });
    const from = screen.getByLabelText("From");
    const to = screen.getByLabelText("To");
    await userEvent.clear(from);
    await userEvent.type(from, "2026-03-01");
    await userEvent.clear(to);
    await userEvent.type(to, "2026-03-31");
    await waitFor(() =>
      expect(service.calls("GET /api/reports/unfilled-shifts").at(-1)?.path).toBe(
        "/api/reports/unfilled-shifts?from=2026-03-01T05%3A00%3A00.000Z&to=2026-04-01T03%3A59%3A59.000Z",
      ),
    );
  });

  it.each([
    ["90d", "week"],
    ["Week", "day"],
    ["Month", "day"],
  ])("%s sets the bucket to %s", async (button, bucket) => {
    setup("manager", { "GET /api/dashboard": { layout: [] } });
    await screen.findByRole("region", { name: "Revenue" });
    const select = screen.getByRole("combobox", { name: "Bucket" });
    await userEvent.selectOptions(select, button === "90d" ? "month" : "week");
    await userEvent.click(screen.getByRole("button", { name: button }));
    expect(select).toHaveValue(bucket);
  });
});

describe("the owner's set-up checklist", () => {
  const status = { has_location: true, has_team_member: false, has_permission_override: false };

  it("counts done steps and marks the permissions review before leaving for settings", async () => {
    setup("owner", { "GET /api/dashboard": { layout: [] }, "GET /api/onboarding/status": status });
    expect(
      await screen.findByText(
        "1 of 3 steps done — locations, team, permissions and the setup your org needs.",
      ),
    ).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /Add your locations/ })).toBeDisabled();
    await userEvent.click(screen.getByRole("button", { name: /Review permissions/ }));
    expect(localStorage.getItem("rotaly-owner-perms-reviewed:org-1")).toBe("1");
    expect(screen.getByTestId("location")).toHaveTextContent("/settings?tab=permissions");
  });

  it("counts a review done on this computer and hides once dismissed", async () => {
    localStorage.setItem("rotaly-owner-perms-reviewed:org-1", "1");
    setup("owner", { "GET /api/dashboard": { layout: [] }, "GET /api/onboarding/status": status });
    expect(await screen.findByText(/^2 of 3 steps done/)).toBeInTheDocument();
    await userEvent.click(
      screen.getByRole("button", { name: "Dismiss — you can finish this from Settings any time" }),
    );
    expect(screen.queryByText(/steps done/)).not.toBeInTheDocument();
    expect(localStorage.getItem("rotaly-owner-setup-dismissed:org-1")).toBe("1");
  });

  it("is not shown to a manager", async () => {
    const service = setup("manager", {
      "GET /api/dashboard": { layout: [] },
      "GET /api/onboarding/status": status,
    });
    await screen.findByRole("region", { name: "Revenue" });
    expect(service.calls("GET /api/onboarding/status")).toHaveLength(0);
  });
});
