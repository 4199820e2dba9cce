import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { renderAt } from "../core/frame/testing/renderRoute";
import { setOrgTimeZone } from "../core/time";
import SettingsPage from "./SettingsPage";
import { isPreview, preview, settingsService, signIn } from "./testing/settingsService";

beforeEach(() => signIn("owner"));
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  setOrgTimeZone("UTC");
});

const payRates = [
  { id: "r1", staff_name: "Ann Lee", skill_name: "CPR", rate: 21.5, effective_date: "2026-01-01" },
  { id: "r2", staff_name: "Bob Ray", skill_name: "Driving", rate: 19, effective_date: "2026-02-01" },
];

describe("the Pay rates tab", () => {
  it("presets the date to today in the organisation's zone, not UTC's", async () => {
    vi.useFakeTimers({ toFake: ["Date"], now: new Date("2026-03-04T02:30:00Z") });
    setOrgTimeZone("America/New_York");
    settingsService();
    renderAt("/settings?tab=payrates", <SettingsPage />);
    expect(await screen.findByLabelText("Effective from")).toHaveValue("2026-03-03");
  });

  it("checks the fields in order before anything is sent", async () => {
    const service = settingsService({ "GET /api/pay-rates": payRates });
    const user = userEvent.setup();
    renderAt("/settings?tab=payrates", <SettingsPage />);
    const apply = await screen.findByRole("button", { name: "Apply adjustment to all matching staff" });
    await user.click(apply);
    expect(screen.getByRole("alert")).toHaveTextContent("Select a skill");
    await waitFor(() => expect(screen.getByRole("option", { name: "CPR" })).toBeInTheDocument());
    await user.selectOptions(screen.getByLabelText("Skill"), "s1");
    await user.type(screen.getByLabelText("Adjustment ($/hr)"), "0");
    await user.click(apply);
    expect(screen.getByRole("alert")).toHaveTextContent("Enter a non-zero adjustment (e.g. +2.50 or -1.00)");
    expect(service.calls("POST /api/pay-rates/bulk")).toHaveLength(0);
  });

  it("previews a bulk change, applies it on confirmation and reports the count", async () => {
    const service = settingsService({
      "GET /api/pay-rates": payRates,
      "POST /api/pay-rates/bulk": (request) =>
        isPreview(request)
          ? preview("Raises CPR for 3 staff; the next 28 days cost $412.00 more", {
              updated: 3,
              cost_change: 412,
            })
          : { updated: 3 },
    });
    const user = userEvent.setup();
    renderAt("/settings?tab=payrates", <SettingsPage />);
    expect(await screen.findByText("$21.50/hr")).toBeInTheDocument();
    await waitFor(() => expect(screen.getByRole("option", { name: "CPR" })).toBeInTheDocument());
    await user.selectOptions(screen.getByLabelText("Skill"), "s1");
    await user.type(screen.getByLabelText("Adjustment ($/hr)"), "2.5");
    await user.click(screen.getByRole("button", { name: "Apply adjustment to all matching staff" }));
    const dialog = await screen.findByRole("alertdialog");
    expect(dialog).toHaveTextContent("Raises CPR for 3 staff; the next 28 days cost $412.00 more");
    await user.click(within(dialog).getByRole("button", { name: "Apply adjustment" }));
    expect(await screen.findByText("+$2.50 applied to 3 staff members")).toBeInTheDocument();
    const sent = service.calls("POST /api/pay-rates/bulk");
    expect(sent.map((r) => r.path)).toEqual(["/api/pay-rates/bulk?dry_run=true", "/api/pay-rates/bulk"]);
    expect(sent[1].body).toMatchObject({ skill_id: "s1", delta: 2.5 });
    expect(screen.getByLabelText("Skill")).toHaveValue("");
    expect(screen.getByLabelText("Adjustment ($/hr)")).toHaveValue(null);
  });

  it("shows the service's refusal of an adjustment that would take a rate below zero", async () => {
    settingsService({
      "POST /api/pay-rates/bulk": {
        status: 400,
        body: { error: "Ann Lee's CPR rate would fall below zero on 2026-03-01" },
      },
    });
    const user = userEvent.setup();
    renderAt("/settings?tab=payrates", <SettingsPage />);
    await waitFor(() => expect(screen.getByRole("option", { name: "CPR" })).toBeInTheDocument());
    await user.selectOptions(screen.getByLabelText("Skill"), "s1");
    await user.type(screen.getByLabelText("Adjustment ($/hr)"), "-30");
    await user.click(screen.getByRole("button", { name: "Apply adjustment to all matching staff" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "Ann Lee's CPR rate would fall below zero on 2026-03-01",
    );
  });
});

describe("the Billing rates tab", () => {
  it("offers only active types and clients, refuses a negative rate, and saves a default with client null", async () => {
    const service = settingsService({
      "GET /api/service-types": [
        { id: "t1", name: "Home visit", active: true, color: null, required_skills: [] },
        { id: "t2", name: "Night sit", active: false, color: null, required_skills: [] },
      ],
      "GET /api/clients": [
        { id: "c1", full_name: "Grace Hill", active: true },
        { id: "c2", full_name: "Former Client", active: false },
      ],
      "GET /api/billing-rates": [
        {
          id: "b1",
          service_type_id: "t2",
          service_type_name: "Night sit",
          client_id: null,
          client_name: null,
          rate: 30,
          effective_date: "2026-01-01",
        },
      ],
      "POST /api/billing-rates": (request) =>
        isPreview(request) ? preview("No revenue changes", { revenue_change: 0 }) : { status: 204 },
    });
    const user = userEvent.setup();
    renderAt("/settings?tab=billingrates", <SettingsPage />);
    const row = (await screen.findByText("Night sit")).closest("tr")!;
    expect(within(row).getByText("Default")).toBeInTheDocument();
    const type = screen.getByLabelText("Service type");
    expect(within(type).queryByRole("option", { name: "Night sit" })).not.toBeInTheDocument();
    expect(
      within(screen.getByLabelText("Client (optional)")).queryByRole("option", { name: "Former Client" }),
    ).not.toBeInTheDocument();

    await user.selectOptions(type, "t1");
    await user.type(screen.getByLabelText("Rate ($/hr)"), "-1");
    await user.click(screen.getByRole("button", { name: "Save rate" }));
    expect(screen.getByRole("alert")).toHaveTextContent("Enter a valid hourly rate.");

    await user.clear(screen.getByLabelText("Rate ($/hr)"));
    await user.type(screen.getByLabelText("Rate ($/hr)"), "0");
    await user.click(screen.getByRole("button", { name: "Save rate" }));
    await waitFor(() => expect(service.calls("POST /api/billing-rates")).toHaveLength(2));
    expect(service.calls("POST /api/billing-rates")[1].body).toMatchObject({
      service_type_id: "t1",
      client_id: null,
      rate: 0,
    });
    await waitFor(() => expect(screen.getByLabelText("Rate ($/hr)")).toHaveValue(null));
  });
});
