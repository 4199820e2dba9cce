import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { renderAt } from "../../core/frame/testing/renderRoute";
import SettingsPage from "../SettingsPage";
import { settingsService, signIn } from "../testing/settingsService";
import type { Delivery, Webhook } from "./types";

beforeEach(() => signIn("owner"));
afterEach(() => vi.unstubAllGlobals());

const MASK = "••••••••k9Qz";
const HOOKS: Webhook[] = [
  { id: "w1", url: "https://ops.example.com/rotaly", secret: MASK, events: [], active: true },
  {
    id: "w2",
    url: "https://payroll.example.com/in",
    secret: "••••••••ab12",
    events: ["published", "cancelled"],
    active: false,
  },
];

const delivery = (
  id: string,
  status: Delivery["status"],
  minute: number,
  extra: Partial<Delivery> = {},
): Delivery => ({
  id,
  event: "published",
  status,
  attempts: 1,
  last_code: status === "delivered" ? 200 : null,
  last_error: status === "dead" ? "connection refused" : null,
  created_at: `2026-12-15T10:0${minute}:00.000Z`,
  updated_at: `2026-12-15T10:0${minute}:01.000Z`,
  next_attempt_at: null,
  ...extra,
});

/** The integrations as a fresh organisation has them: nothing connected, the two webhooks above. */
function integrations(routes: Parameters<typeof settingsService>[0] = {}) {
  return settingsService({
    "GET /api/integrations/slack": { status: 204 },
    "GET /api/integrations/teams": { status: 204 },
    "GET /api/integrations/webhooks": HOOKS,
    ...routes,
  });
}

const open = () => renderAt("/settings?tab=integrations", <SettingsPage />);

describe("the chat connections", () => {
  it("connects Slack with the address trimmed, shows it saved, and disconnects without asking", async () => {
    const service = integrations({
      "PUT /api/integrations/slack": (request) => request.body,
      "DELETE /api/integrations/slack": { status: 204 },
    });
    const user = userEvent.setup();
    open();
    expect(await screen.findByText("No Slack workspace connected")).toBeInTheDocument();
    expect(await screen.findByText("No Teams channel connected")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Connect Slack →" }));
    const field = screen.getByLabelText("Incoming Webhook URL");
    expect(field).toHaveFocus();
    expect(screen.getByRole("link", { name: "How to create a webhook" })).toHaveAttribute("target", "_blank");
    expect(screen.getByRole("button", { name: "Save" })).toBeDisabled();
    await user.type(field, "   ");
    expect(screen.getByRole("button", { name: "Save" })).toBeDisabled();
    await user.type(field, "https://hooks.slack.com/services/T1/B2/c3  ");
    await user.click(screen.getByRole("button", { name: "Save" }));

    expect(await screen.findByText("Slack connected")).toBeInTheDocument();
    expect(service.calls("PUT /api/integrations/slack")[0].body).toEqual({
      webhook_url: "https://hooks.slack.com/services/T1/B2/c3",
    });
    expect(screen.getByText("https://hooks.slack.com/services/T1/B2/c3")).toBeInTheDocument();
    expect(screen.getByRole("status")).toHaveTextContent("Saved");
    expect(screen.queryByLabelText("Incoming Webhook URL")).not.toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Disconnect Slack" }));
    expect(await screen.findByText("No Slack workspace connected")).toBeInTheDocument();
    expect(service.calls("DELETE /api/integrations/slack")).toHaveLength(1);
  });

  it("keeps a refused address open in the editor with the service's text", async () => {
    integrations({
      "GET /api/integrations/teams": { webhook_url: "https://acme.webhook.office.com/webhookb2/old" },
      "PUT /api/integrations/teams": {
        status: 400,
        body: { error: "The address points into a private network" },
      },
    });
    const user = userEvent.setup();
    open();
    expect(await screen.findByText("Teams connected")).toBeInTheDocument();
    const teams = screen.getByRole("heading", { name: "Microsoft Teams" }).closest("section")!;
    await user.click(within(teams).getByRole("button", { name: "Edit" }));
    const field = within(teams).getByLabelText("Incoming Webhook URL");
    expect(field).toHaveValue("https://acme.webhook.office.com/webhookb2/old");
    await user.clear(field);
    await user.type(field, "http://10.0.0.8/hook");
    await user.click(within(teams).getByRole("button", { name: "Save" }));
    expect(await within(teams).findByRole("alert")).toHaveTextContent(
      "The address points into a private network",
    );
    expect(within(teams).getByLabelText("Incoming Webhook URL")).toHaveValue("http://10.0.0.8/hook");
    expect(within(teams).queryByText("Teams connected")).not.toBeInTheDocument();
  });

  it("shows the not-connected state when the read fails", async () => {
    integrations({ "GET /api/integrations/slack": { status: 500, body: { error: "Database unavailable" } } });
    open();
    expect(await screen.findByText("No Slack workspace connected")).toBeInTheDocument();
    expect(screen.getByRole("alert")).toHaveTextContent("Database unavailable");
  });
});

describe("the webhooks", () => {
  it("lists each webhook with its events summary and state, the secret only masked", async () => {
    integrations();
    open();
    const first = (await screen.findByText("https://ops.example.com/rotaly")).closest("li")!;
    expect(first).toHaveTextContent("All events");
    expect(first).toHaveTextContent("Active");
    const second = screen.getByText("https://payroll.example.com/in").closest("li")!;
    expect(second).toHaveTextContent("Published, Cancelled");
    expect(second).toHaveTextContent("Paused");
    expect(second.firstElementChild).toHaveAttribute("data-paused", "true");
    expect(first.firstElementChild).not.toHaveAttribute("data-paused");
  });

  it("adds a webhook only with both address and secret, trimmed, then reads the list again", async () => {
    const service = integrations({ "POST /api/integrations/webhooks": { status: 201 } });
    const user = userEvent.setup();
    open();
    await user.click(await screen.findByRole("button", { name: "Add webhook" }));
    const form = screen.getByRole("form", { name: "New webhook" });
    const save = within(form).getByRole("button", { name: "Save webhook" });
    await user.type(within(form).getByLabelText("Endpoint URL"), "  https://crm.example.com/hook ");
    expect(save).toBeDisabled();
    await user.type(within(form).getByLabelText("Signing secret"), " whsec-1 ");
    expect(within(form).getByLabelText("Signing secret")).toHaveAttribute("type", "password");
    await user.click(within(form).getByRole("checkbox", { name: "Staff assigned" }));
    await user.click(within(form).getByRole("checkbox", { name: "Cancelled" }));
    expect(save).toBeEnabled();
    await user.click(save);

    await waitFor(() => expect(screen.queryByRole("form", { name: "New webhook" })).not.toBeInTheDocument());
    expect(service.calls("POST /api/integrations/webhooks")[0].body).toEqual({
      url: "https://crm.example.com/hook",
      secret: "whsec-1",
      events: ["staff_assigned", "cancelled"],
    });
    expect(service.calls("GET /api/integrations/webhooks")).toHaveLength(2);
  });

  it("generates a secret it shows, and the eye hides it again", async () => {
    integrations();
    const user = userEvent.setup();
    open();
    await user.click(await screen.findByRole("button", { name: "Add webhook" }));
    await user.click(screen.getByRole("button", { name: "Generate" }));
    const secret = screen.getByLabelText("Signing secret");
    expect(secret).toHaveAttribute("type", "text");
    expect((secret as HTMLInputElement).value).toMatch(/^[A-Za-z0-9_-]{43}$/);
    await user.click(screen.getByRole("button", { name: "Hide secret" }));
    expect(secret).toHaveAttribute("type", "password");
  });

  it("edits a webhook without sending the mask back, and keeps a refused edit open", async () => {
    let refuse = true;
    const service = integrations({
      "PUT /api/integrations/webhooks/w2": () =>
        refuse
          ? { status: 400, body: { error: "Address must start with http:// or https://" } }
          : { status: 204 },
    });
    const user = userEvent.setup();
    open();
    await user.click(
      await screen.findByRole("button", { name: "Edit webhook https://payroll.example.com/in" }),
    );
    const form = screen.getByRole("form", { name: "Edit webhook" });
    expect(within(form).getByLabelText("Signing secret")).toHaveValue("");
    expect(form).toHaveTextContent("Leave blank to keep the current secret (ending in ab12).");
    await user.click(within(form).getByRole("checkbox", { name: "Active" }));
    await user.click(within(form).getByRole("checkbox", { name: "Published" }));
    const url = within(form).getByLabelText("Endpoint URL");
    await user.clear(url);
    await user.type(url, "payroll.example.com/in");
    await user.click(within(form).getByRole("button", { name: "Save" }));

    expect(await within(form).findByRole("alert")).toHaveTextContent(
      "Address must start with http:// or https://",
    );
    expect(screen.getByRole("form", { name: "Edit webhook" })).toBeInTheDocument();
    refuse = false;
    await user.clear(url);
    await user.type(url, "https://payroll.example.com/in2");
    await user.click(within(form).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.queryByRole("form", { name: "Edit webhook" })).not.toBeInTheDocument());
    expect(service.calls("PUT /api/integrations/webhooks/w2").map((call) => call.body)).toEqual([
      { url: "payroll.example.com/in", secret: "", events: ["cancelled"], active: true },
      { url: "https://payroll.example.com/in2", secret: "", events: ["cancelled"], active: true },
    ]);
  });

  it("rotates a secret after asking and shows the new one once", async () => {
    const service = integrations({
      "POST /api/integrations/webhooks/w1/rotate-secret": { secret: "fresh-secret-value" },
    });
    const user = userEvent.setup();
    open();
    const row = (await screen.findByText("https://ops.example.com/rotaly")).closest("li")!;
    await user.click(within(row).getByRole("button", { name: "Rotate secret" }));
    await user.click(
      within(await screen.findByRole("alertdialog")).getByRole("button", { name: "Rotate secret" }),
    );
    const reveal = await within(row).findByRole("region", { name: "New signing secret" });
    expect(reveal).toHaveTextContent("fresh-secret-value");
    expect(service.calls("POST /api/integrations/webhooks/w1/rotate-secret")).toHaveLength(1);
    await user.click(within(reveal).getByRole("button", { name: "Done" }));
    expect(screen.queryByText("fresh-secret-value")).not.toBeInTheDocument();
  });

  it("deletes without asking and reads the list again", async () => {
    const service = integrations({ "DELETE /api/integrations/webhooks/w1": { status: 204 } });
    const user = userEvent.setup();
    open();
    await user.click(
      await screen.findByRole("button", { name: "Delete webhook https://ops.example.com/rotaly" }),
    );
    await waitFor(() => expect(service.calls("GET /api/integrations/webhooks")).toHaveLength(2));
    expect(service.calls("DELETE /api/integrations/webhooks/w1")).toHaveLength(1);
  });

  it("says so when there are no webhooks", async () => {
    integrations({ "GET /api/integrations/webhooks": [] });
    open();
    expect(await screen.findByText("No webhooks configured")).toBeInTheDocument();
  });
});

describe("the delivery log", () => {
  it("shows an endpoint's deliveries, filters the dead letters and replays them all, oldest first", async () => {
    const all = [
      delivery("d4", "pending", 4, {
        attempts: 2,
        last_code: 503,
        next_attempt_at: "2026-12-15T10:06:00.000Z",
      }),
      delivery("d3", "dead", 3),
      delivery("d2", "delivered", 2, { event: "test" }),
      delivery("d1", "dead", 1, { last_code: 410, last_error: null, event: "cancelled" }),
    ];
    const service = integrations({
      "GET /api/integrations/webhooks/w1/deliveries": (request) =>
        request.path.endsWith("?status=dead") ? all.filter((d) => d.status === "dead") : all,
      "POST /api/integrations/deliveries/d1/replay": { status: 202 },
      "POST /api/integrations/deliveries/d3/replay": { status: 202 },
    });
    const user = userEvent.setup();
    open();
    const row = (await screen.findByText("https://ops.example.com/rotaly")).closest("li")!;
    await user.click(within(row).getByRole("button", { name: "Deliveries" }));
    const log = await within(row).findByRole("table");
    await waitFor(() => expect(within(log).getAllByRole("row")).toHaveLength(5));
    const [, pending, dead, test, gone] = within(log).getAllByRole("row");
    expect(pending).toHaveTextContent("Pending");
    expect(pending).toHaveTextContent("HTTP 503");
    expect(within(pending).queryByRole("button", { name: /^Replay/ })).not.toBeInTheDocument();
    expect(dead).toHaveTextContent("connection refused");
    expect(test).toHaveTextContent("Test");
    expect(test).toHaveTextContent("Delivered");
    expect(gone).toHaveTextContent("HTTP 410");

    await user.click(within(row).getByRole("button", { name: "Dead letters" }));
    await waitFor(() => expect(within(row).getAllByRole("row")).toHaveLength(3));
    await user.click(within(row).getByRole("button", { name: "Replay all" }));
    await waitFor(() => expect(service.calls("POST /api/integrations/deliveries/d3/replay")).toHaveLength(1));
    const replays = service.requests.filter((r) => r.path.endsWith("/replay")).map((r) => r.path);
    expect(replays).toEqual([
      "/api/integrations/deliveries/d1/replay",
      "/api/integrations/deliveries/d3/replay",
    ]);
    await waitFor(() =>
      expect(
        service
          .calls("GET /api/integrations/webhooks/w1/deliveries")
          .filter((r) => r.path.endsWith("?status=dead")),
      ).toHaveLength(2),
    );
  });

  it("shows the refusal of a replay still pending, and a test opens the log with the new delivery", async () => {
    let list = [delivery("d1", "dead", 1)];
    const service = integrations({
      "GET /api/integrations/slack": { webhook_url: "https://hooks.slack.com/services/T1/B2/c3" },
      "GET /api/integrations/slack/deliveries": () => list,
      "POST /api/integrations/deliveries/d1/replay": {
        status: 409,
        body: { error: "This delivery is still being sent" },
      },
      "POST /api/integrations/slack/test": () => {
        list = [delivery("d9", "pending", 9, { event: "test", attempts: 0 }), ...list];
        return { status: 202, body: { id: "d9" } };
      },
    });
    const user = userEvent.setup();
    open();
    const slack = (await screen.findByText("Slack connected")).closest("section")!;
    await user.click(within(slack).getByRole("button", { name: "Send test" }));
    expect(await within(slack).findByText("Test event queued")).toBeInTheDocument();
    const log = await within(slack).findByRole("table");
    await waitFor(() => expect(within(log).getAllByRole("row")).toHaveLength(3));
    expect(within(log).getAllByRole("row")[1]).toHaveTextContent("Not sent yet");
    expect(service.calls("POST /api/integrations/slack/test")).toHaveLength(1);

    await user.click(within(log).getByRole("button", { name: /^Replay Published/ }));
    expect(await within(slack).findByRole("alert")).toHaveTextContent("This delivery is still being sent");
  });
});
