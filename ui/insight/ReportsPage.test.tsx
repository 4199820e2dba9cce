import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeService, type FakeRoute } from "../core/frame/testing/fakeService";
import { renderAt } from "../core/frame/testing/renderRoute";
import { featureFlags } from "../core/reference";
import { sessionStore } from "../core/stores/sessionStore";
import { setOrgTimeZone } from "../core/time";
import { clearCachedAnswers } from "../core/transport";
import ReportsPage from "./ReportsPage";

const saveTextFile = vi.fn();
vi.mock("../core/download", () => ({ saveTextFile: (...args: unknown[]) => saveTextFile(...args) }));

const PROMPT = "Select a report type and date range, then click Run Report.";

function setup(routes: Record<string, FakeRoute> = {}, clientsEnabled = true) {
  sessionStore.setState({ orgId: "org-1", role: "manager", permissions: null, token: "t", userId: "u1" });
  featureFlags.setState({ clientsEnabled, loaded: true });
  const service = installFakeService(routes);
  renderAt("/reports", <ReportsPage />);
  return service;
}

async function choose(label: string) {
  await userEvent.click(screen.getByRole("button", { name: /^Report type/ }));
  await userEvent.click(screen.getByRole("option", { name: new RegExp(`^${label}`) }));
}

async function setDates(from: string, to: string) {
  const fromField = screen.getByLabelText("From", { selector: "input" });
  const toField = screen.getByLabelText("To", { selector: "input" });
  await userEvent.clear(fromField);
  await userEvent.type(fromField, from);
  await userEvent.clear(toField);
  await userEvent.type(toField, to);
}

beforeEach(() => {
  clearCachedAnswers();
  saveTextFile.mockReset();
  setOrgTimeZone("UTC");
});

describe("the report picker", () => {
  it.each([
    [
      true,
      ["Staff Hours", "Client Visits", "Unfilled Shifts", "Shift Roster", "Shift Variance", "Client Demand"],
    ],
    [false, ["Staff Hours", "Unfilled Shifts", "Shift Roster", "Shift Variance", "Staffing Demand"]],
  ])("with client tracking %s offers", async (clients, labels) => {
    setup({}, clients);
    await userEvent.click(screen.getByRole("button", { name: /^Report type/ }));
    const names = screen.getAllByRole("option").map((o) => o.textContent ?? "");
    expect(names.map((n) => labels.find((l) => n.startsWith(l)))).toEqual(labels);
  });

  it("offers the next four weeks only for a forecast", async () => {
    setup({}, false);
    expect(screen.queryByRole("button", { name: "Next 4 weeks" })).not.toBeInTheDocument();
    await choose("Staffing Demand");
    expect(screen.getByRole("button", { name: "Next 4 weeks" })).toBeInTheDocument();
  });
});

describe("running a report", () => {
  it("asks for the organisation's days, totals the table and exports what ran", async () => {
    setOrgTimeZone("Asia/Tokyo");
    const service = setup({
      "GET /api/reports/staff-hours": [
        { full_name: "Ann Lee", shift_count: 3, total_hours: 12.5 },
        { full_name: "=Bo", shift_count: 1, total_hours: 4 },
      ],
    });
    await setDates("2026-03-02", "2026-03-02");
    await userEvent.click(screen.getByRole("button", { name: "Run Report" }));
    const table = await screen.findByRole("region", { name: "Staff Hours" });
    expect(service.calls("GET /api/reports/staff-hours")[0].path).toBe(
      "/api/reports/staff-hours?from=2026-03-01T15%3A00%3A00.000Z&to=2026-03-02T14%3A59%3A59.000Z",
    );
    const rows = within(table).getAllByRole("row");
    expect(rows.at(-1)).toHaveTextContent("Total416.50 hrs");
    await userEvent.click(screen.getByRole("button", { name: "Export CSV" }));
    expect(saveTextFile).toHaveBeenCalledWith(
      '"Name","Shifts","Total Hours"\n"Ann Lee","3","12.50"\n"\'=Bo","1","4.00"',
      "staff-hours-2026-03-02.csv",
      "text/csv",
    );
  });

  it("shows the prompt again when a report has no rows or fails", async () => {
    setup({
      "GET /api/reports/shift-roster": [],
      "GET /api/reports/unfilled-shifts": { status: 500, body: { error: "down" } },
    });
    await choose("Shift Roster");
    await userEvent.click(screen.getByRole("button", { name: "Run Report" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Run Report" })).toBeEnabled());
    expect(screen.getByText(PROMPT)).toBeInTheDocument();
    expect(screen.queryByRole("table")).not.toBeInTheDocument();
    await choose("Unfilled Shifts");
    await userEvent.click(screen.getByRole("button", { name: "Run Report" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Run Report" })).toBeEnabled());
    expect(screen.getByText(PROMPT)).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Export CSV" })).not.toBeInTheDocument();
  });

  it("says a forecast needs history when it has none", async () => {
    setup({
      "GET /api/forecast/client-volume": {
        lookback_weeks: 8,
        min_confident_weeks: 3,
        horizon_weeks: 4,
        rows: [],
      },
    });
    await choose("Client Demand");
    await userEvent.click(screen.getByRole("button", { name: "Run Report" }));
    expect(await screen.findByText("Not enough history to forecast yet.")).toBeInTheDocument();
  });

  it("shows a forecast with its note, its gaps and how far off it was lately", async () => {
    setup(
      {
        "GET /api/forecast/staffing": {
          lookback_weeks: 8,
          min_confident_weeks: 3,
          rows: [
            {
              day: "2026-03-02",
              location_name: "Depot",
              forecast_staff: 2.5,
              rostered_staff: 3,
              forecast_hours: 20,
              rostered_hours: 24,
              sample_weeks: 8,
            },
          ],
          backtest: {
            weeks: ["2026-02-02", "2026-02-09", "2026-02-16", "2026-02-23"].map((week_start) => ({
              week_start,
              forecast: 100,
              actual: 88,
            })),
            mean_abs_error: 12,
            mean_abs_pct_error: 13.6,
          },
        },
      },
      false,
    );
    await choose("Staffing Demand");
    await userEvent.click(screen.getByRole("button", { name: "Run Report" }));
    const table = await screen.findByRole("region", { name: "Staffing Demand" });
    expect(
      within(table).getByText(/^Based on the last 8 weeks\. Each day is the average/),
    ).toBeInTheDocument();
    expect(within(table).getByText("1 over")).toBeInTheDocument();
    // The chart library loads on first use.
    const sentence = "Over the last 4 weeks this forecast was off by 14% on average";
    expect(await screen.findByText(sentence, {}, { timeout: 15_000 })).toBeInTheDocument();
    expect(screen.queryByText("Long shifts")).not.toBeInTheDocument();
  });

  it("counts variance kinds in the tiles", async () => {
    const row = (end: string | null, start: string | null = "2026-03-02T09:00:00Z") => ({
      start_at: "2026-03-02T09:00:00Z",
      end_at: "2026-03-02T11:00:00Z",
      actual_start_at: start,
      actual_end_at: end,
      client_name: null,
      staff_names: null,
      scheduled_hours: 2,
    });
    setup({
      "GET /api/reports/shift-variance": [
        row("2026-03-02T11:05:00Z"),
        row("2026-03-02T11:30:00Z"),
        row("2026-03-02T12:00:00Z"),
        row("2026-03-02T10:00:00Z"),
        row(null),
        row(null, null),
      ],
    });
    await choose("Shift Variance");
    await userEvent.click(screen.getByRole("button", { name: "Run Report" }));
    await screen.findByRole("region", { name: "Shift Variance" });
    const tile = (label: string) => screen.getByText(label).nextElementSibling?.textContent;
    expect([tile("On time"), tile("Long shifts"), tile("Short shifts")]).toEqual(["1", "2", "1"]);
    expect(screen.getByText("No clock-out")).toBeInTheDocument();
  });
});
