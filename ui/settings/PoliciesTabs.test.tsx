import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { renderAt } from "../core/frame/testing/renderRoute";
import SettingsPage from "./SettingsPage";
import { isPreview, preview, settingsService, signIn } from "./testing/settingsService";

beforeEach(() => signIn("owner"));
afterEach(() => vi.unstubAllGlobals());

describe("the Scheduling tab", () => {
  it("asks before a cut-off change that affects shifts, and saves nothing on Cancel", async () => {
    const service = settingsService({
      "PUT /api/settings/shift-policy": preview("This cut-off change affects 7 upcoming shifts", {
        shifts_affected: 7,
      }),
    });
    const user = userEvent.setup();
    renderAt("/settings?tab=scheduling", <SettingsPage />);
    const cancelCutoff = await screen.findByLabelText("Cancel cutoff");
    await waitFor(() => expect(cancelCutoff).toHaveValue(120));
    await user.clear(cancelCutoff);
    await user.type(cancelCutoff, "240");
    await user.click(screen.getByRole("button", { name: "Save policy" }));
    const dialog = await screen.findByRole("alertdialog");
    expect(dialog).toHaveTextContent("This cut-off change affects 7 upcoming shifts");
    await user.click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(service.calls("PUT /api/settings/shift-policy")).toHaveLength(1);
    expect(screen.getByRole("button", { name: "Save policy" })).toBeEnabled();
  });

  it("clamps typed minutes, hides the grace period with flagging off and still saves it", async () => {
    const service = settingsService({
      "PUT /api/settings/shift-policy": (request) =>
        isPreview(request) ? preview("No shifts change") : { status: 204 },
    });
    const user = userEvent.setup();
    renderAt("/settings?tab=scheduling", <SettingsPage />);
    const grace = await screen.findByLabelText("Grace period after shift ends");
    await waitFor(() => expect(screen.getByLabelText("Cancel cutoff")).toHaveValue(120));
    await user.clear(grace);
    await user.type(grace, "2000");
    await user.clear(screen.getByLabelText("Late after"));
    await user.type(screen.getByLabelText("Late after"), "300");
    await user.clear(screen.getByLabelText("Edit cutoff"));
    await user.type(screen.getByLabelText("Edit cutoff"), "-5");
    await user.click(screen.getByLabelText("Flag missed shifts automatically"));
    expect(screen.queryByLabelText("Grace period after shift ends")).not.toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Save policy" }));
    expect(await screen.findByRole("button", { name: "Saved" })).toBeInTheDocument();
    expect(service.calls("PUT /api/settings/shift-policy")[1].body).toEqual({
      cancel_cutoff_minutes: 120,
      edit_cutoff_minutes: 0,
      reassign_cutoff_minutes: 0,
      open_shift_auto_approve: false,
      no_show_auto_flag: false,
      no_show_grace_after_end_minutes: 1440,
      late_threshold_minutes: 240,
    });
  });

  it("refuses a weekly limit of 0 and saves valid work hours, taking the answer's break switch", async () => {
    const service = settingsService({
      "PUT /api/settings/work-settings": (request) =>
        isPreview(request)
          ? preview("No staff go over the limit", { staff_over_limit: 0 })
          : { ...(request.body as object), breaks_enabled: true },
    });
    const user = userEvent.setup();
    renderAt("/settings?tab=scheduling", <SettingsPage />);
    const weekly = await screen.findByLabelText("Weekly hours limit");
    await waitFor(() => expect(weekly).toHaveValue(38));
    await user.clear(weekly);
    await user.type(weekly, "0");
    await user.click(screen.getByRole("button", { name: "Save work hours" }));
    expect(screen.getByRole("alert")).toHaveTextContent("Weekly hours must be a positive number");
    await user.clear(weekly);
    await user.type(weekly, "37.5");
    await user.click(screen.getByRole("button", { name: "Save work hours" }));
    await waitFor(() => expect(screen.getByLabelText("Enable break tracking")).toBeChecked());
    expect(service.calls("PUT /api/settings/work-settings")[1].body).toEqual({
      weekly_hours_limit: 37.5,
      overtime_multiplier: 1.5,
      breaks_enabled: false,
    });
  });
});

describe("the Mobile tab", () => {
  const mobile = {
    mobile_clock_enabled: true,
    mobile_availability_enabled: true,
    mobile_time_off_enabled: true,
    geofence_enabled: true,
    geofence_radius_meters: 150,
  };

  it("saves a section as soon as it changes, sending the whole record", async () => {
    const service = settingsService({
      "PUT /api/settings/mobile": (request) =>
        isPreview(request) ? preview("Nothing changes") : request.body,
    });
    const user = userEvent.setup();
    renderAt("/settings?tab=mobile", <SettingsPage />);
    await user.click(await screen.findByLabelText("Time off"));
    expect(await screen.findByText("Saved")).toBeInTheDocument();
    expect(screen.getByLabelText("Time off")).not.toBeChecked();
    expect(service.calls("PUT /api/settings/mobile").at(-1)!.body).toEqual({
      ...mobile,
      mobile_time_off_enabled: false,
    });
  });

  it("asks before switching geofencing on when the service says shifts become fenced", async () => {
    const service = settingsService({
      "GET /api/settings/mobile": { ...mobile, geofence_enabled: false },
      "PUT /api/settings/mobile": (request) =>
        isPreview(request)
          ? preview("12 upcoming shifts at 2 locations will need clocking on site", {
              shifts_newly_fenced: 12,
            })
          : request.body,
    });
    const user = userEvent.setup();
    renderAt("/settings?tab=mobile", <SettingsPage />);
    expect(await screen.findByLabelText("Allowed distance")).toBeDisabled();
    await user.click(screen.getByLabelText("Require geofence to clock in/out"));
    const dialog = await screen.findByRole("alertdialog");
    expect(dialog).toHaveTextContent("12 upcoming shifts at 2 locations will need clocking on site");
    await user.click(within(dialog).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.getByLabelText("Allowed distance")).toBeEnabled());
    expect(service.calls("PUT /api/settings/mobile")).toHaveLength(2);
  });

  it.each([
    ["letters are refused here", "far", "Radius must be a number", null],
    ["a fraction is rounded", "120.6", null, 121],
  ])("radius: %s", async (_label, text, message, sent) => {
    const service = settingsService({
      "PUT /api/settings/mobile": (request) =>
        isPreview(request) ? preview("Nothing changes") : request.body,
    });
    const user = userEvent.setup();
    renderAt("/settings?tab=mobile", <SettingsPage />);
    const radius = await screen.findByLabelText("Allowed distance");
    expect(screen.queryByRole("button", { name: "Save" })).not.toBeInTheDocument();
    await user.clear(radius);
    await user.type(radius, text);
    await user.click(screen.getByRole("button", { name: "Save" }));
    if (message) {
      expect(screen.getByRole("alert")).toHaveTextContent(message);
      expect(service.calls("PUT /api/settings/mobile")).toHaveLength(0);
    } else {
      await waitFor(() => expect(radius).toHaveValue(String(sent)));
      expect(service.calls("PUT /api/settings/mobile").at(-1)!.body).toMatchObject({
        geofence_radius_meters: sent,
      });
    }
  });

  it("shows the service's refusal of a radius out of range", async () => {
    settingsService({
      "PUT /api/settings/mobile": {
        status: 400,
        body: { error: "geofence_radius_meters must be between 20 and 5000" },
      },
    });
    const user = userEvent.setup();
    renderAt("/settings?tab=mobile", <SettingsPage />);
    const radius = await screen.findByLabelText("Allowed distance");
    await user.clear(radius);
    await user.type(radius, "5");
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "geofence_radius_meters must be between 20 and 5000",
    );
  });

  it("shows the read's failure instead of the tab", async () => {
    settingsService({ "GET /api/settings/mobile": { status: 500, body: { error: "database is locked" } } });
    renderAt("/settings?tab=mobile", <SettingsPage />);
    expect(await screen.findByText("database is locked")).toBeInTheDocument();
  });
});

describe("the Permissions tab", () => {
  it("shows grants, keeps the owner fixed and grants a pair the service did not list", async () => {
    const service = settingsService({
      "GET /api/permissions/roles": [{ role: "scheduler", permission: "shifts.edit", granted: true }],
      "PUT /api/permissions/roles": { status: 204 },
    });
    const user = userEvent.setup();
    renderAt("/settings?tab=permissions", <SettingsPage />);
    const revoke = await screen.findByRole("switch", { name: "Revoke Edit shifts for Scheduler" });
    expect(revoke).toBeEnabled();
    expect(screen.getByRole("switch", { name: "Revoke Manage settings for Owner" })).toBeDisabled();
    await user.click(screen.getByRole("switch", { name: "Grant View reports for Office User" }));
    expect(await screen.findByRole("switch", { name: "Revoke View reports for Office User" })).toBeChecked();
    expect(service.calls("PUT /api/permissions/roles")[0].body).toEqual({
      role: "office_user",
      permission: "reports.view",
      granted: true,
    });
  });

  it("leaves a cell as it was when the change fails", async () => {
    settingsService({
      "GET /api/permissions/roles": [],
      "PUT /api/permissions/roles": { status: 403, body: { error: "Only the owner can change permissions" } },
    });
    const user = userEvent.setup();
    renderAt("/settings?tab=permissions", <SettingsPage />);
    const grant = await screen.findByRole("switch", { name: "Grant Manage staff for Manager" });
    await user.click(grant);
    await waitFor(() => expect(grant).toBeEnabled());
    expect(grant).not.toBeChecked();
  });

  it("shows a failed read and locks every switch instead of showing them off", async () => {
    settingsService({ "GET /api/permissions/roles": { status: 500, body: { error: "database is locked" } } });
    renderAt("/settings?tab=permissions", <SettingsPage />);
    expect(await screen.findByRole("alert")).toHaveTextContent("database is locked");
    expect(screen.getAllByRole("switch").every((cell) => (cell as HTMLButtonElement).disabled)).toBe(true);
  });
});
