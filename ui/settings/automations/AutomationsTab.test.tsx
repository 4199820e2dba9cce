import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { renderAt } from "../../core/frame/testing/renderRoute";
import SettingsPage from "../SettingsPage";
import { settingsService, signIn } from "../testing/settingsService";

beforeEach(() => signIn("owner"));
afterEach(() => vi.unstubAllGlobals());

const CATALOG = [
  { key: "notify_office", label: "Notify office", supported_events: ["cancelled", "staff_unassigned"] },
  { key: "slack", label: "Slack", supported_events: ["published", "cancelled"] },
];
const RULES = [{ event: "cancelled", action: "notify_office", enabled: true }];

const open = () => renderAt("/settings?tab=automations", <SettingsPage />);

describe("the Automations tab", () => {
  it("draws the catalogue's columns over the supported events only, with a dash where an action cannot fire", async () => {
    settingsService({ "GET /api/automations/catalog": CATALOG, "GET /api/automations/rules": RULES });
    open();
    const table = await screen.findByRole("table");
    expect(
      within(table)
        .getAllByRole("columnheader")
        .map((h) => h.textContent),
    ).toEqual(["Event", "Notify office", "Slack"]);
    expect(
      within(table)
        .getAllByRole("rowheader")
        .map((h) => h.textContent),
    ).toEqual(["Shift cancelled", "Shift published", "Staff unassigned"]);
    expect(screen.getByRole("checkbox", { name: "Shift cancelled: Notify office" })).toBeChecked();
    expect(screen.getByRole("checkbox", { name: "Shift cancelled: Slack" })).not.toBeChecked();
    expect(
      screen.queryByRole("checkbox", { name: "Shift published: Notify office" }),
    ).not.toBeInTheDocument();
    const published = within(table).getByRole("rowheader", { name: "Shift published" }).closest("tr")!;
    expect(published).toHaveTextContent("—");
  });

  it("switches on a pair that had no rule, keeping the cell busy until the service answers", async () => {
    let answer: () => void = () => {};
    const service = settingsService({
      "GET /api/automations/catalog": CATALOG,
      "GET /api/automations/rules": RULES,
      "PUT /api/automations/rules": () =>
        new Promise((resolve) => {
          answer = () => resolve({ status: 204 });
        }),
    });
    const user = userEvent.setup();
    open();
    const cell = await screen.findByRole("checkbox", { name: "Shift published: Slack" });
    await user.click(cell);
    await waitFor(() => expect(cell).toBeDisabled());
    expect(screen.getByRole("checkbox", { name: "Shift cancelled: Slack" })).toBeEnabled();
    answer();
    await waitFor(() => expect(cell).toBeEnabled());
    expect(cell).toBeChecked();
    expect(service.calls("PUT /api/automations/rules")[0].body).toEqual({
      event: "published",
      action: "slack",
      enabled: true,
    });
  });

  it("leaves a refused change as it was and shows the service's text", async () => {
    settingsService({
      "GET /api/automations/catalog": CATALOG,
      "GET /api/automations/rules": RULES,
      "PUT /api/automations/rules": {
        status: 403,
        body: { error: "You do not have permission to do this." },
      },
    });
    const user = userEvent.setup();
    open();
    const cell = await screen.findByRole("checkbox", { name: "Shift cancelled: Notify office" });
    await user.click(cell);
    expect(await screen.findByRole("alert")).toHaveTextContent("You do not have permission to do this.");
    expect(cell).toBeChecked();
    expect(cell).toBeEnabled();
  });

  it("shows nothing at all while the catalogue is empty", async () => {
    const service = settingsService({
      "GET /api/automations/catalog": [],
      "GET /api/automations/rules": RULES,
    });
    open();
    await waitFor(() => expect(service.calls("GET /api/automations/rules")).toHaveLength(1));
    expect(screen.queryByRole("heading", { name: "Automations" })).not.toBeInTheDocument();
    expect(screen.queryByRole("table")).not.toBeInTheDocument();
  });
});
