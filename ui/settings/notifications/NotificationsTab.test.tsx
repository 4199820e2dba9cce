import { screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { renderAt } from "../../core/frame/testing/renderRoute";
import SettingsPage from "../SettingsPage";
import { settingsService, signIn } from "../testing/settingsService";
import type { AlertSetting } from "./types";

beforeEach(() => signIn("owner"));
afterEach(() => vi.unstubAllGlobals());

// As the service might send them: out of display order, one alert off.
const STORED: AlertSetting[] = [
  { alert_type: "missed_clockout", enabled: true, offset_minutes: 30 },
  { alert_type: "overdue", enabled: true, offset_minutes: 10 },
  { alert_type: "ending_soon", enabled: false, offset_minutes: 15 },
  { alert_type: "starting_soon", enabled: true, offset_minutes: 30 },
  { alert_type: "missed_shift", enabled: true, offset_minutes: 60 },
];

const open = () => renderAt("/settings?tab=notifications", <SettingsPage />);

describe("the Notifications tab", () => {
  it("lists the alerts in display order, with an alert that is off dimmed and locked", async () => {
    settingsService({ "GET /api/settings/notifications": STORED });
    open();
    await screen.findByRole("switch", { name: "Shift starting soon" });
    expect(screen.getAllByRole("switch").map((s) => s.getAttribute("aria-label"))).toEqual([
      "Shift starting soon",
      "Not clocked in",
      "Missed shift",
      "Shift ending soon",
      "Missed clock-out",
    ]);
    expect(screen.getByRole("switch", { name: "Shift ending soon" })).toHaveAttribute(
      "aria-checked",
      "false",
    );
    expect(screen.getByLabelText("Shift ending soon minutes")).toBeDisabled();
    expect(screen.getByLabelText("Not clocked in minutes")).toBeEnabled();
    expect(screen.getByRole("heading", { name: "Staff Shift Notifications" })).toBeInTheDocument();
  });

  it("clamps typed offsets, keeps the offset of an alert switched off, and shows the stored answer", async () => {
    const service = settingsService({
      "GET /api/settings/notifications": STORED,
      // The service answers in its own order; the screen sorts it again.
      "PUT /api/settings/notifications": (request) =>
        [...(request.body as { settings: AlertSetting[] }).settings].reverse(),
    });
    const user = userEvent.setup();
    open();
    const soon = await screen.findByLabelText("Shift starting soon minutes");
    await user.clear(soon);
    await user.type(soon, "2000");
    await user.clear(screen.getByLabelText("Not clocked in minutes"));
    await user.type(screen.getByLabelText("Not clocked in minutes"), "ten");
    await user.click(screen.getByRole("switch", { name: "Missed clock-out" }));
    await user.click(screen.getByRole("button", { name: "Save notifications" }));

    expect(await screen.findByRole("button", { name: "Saved" })).toBeInTheDocument();
    expect(service.calls("PUT /api/settings/notifications")[0].body).toEqual({
      settings: [
        { alert_type: "starting_soon", enabled: true, offset_minutes: 1440 },
        { alert_type: "overdue", enabled: true, offset_minutes: 0 },
        { alert_type: "missed_shift", enabled: true, offset_minutes: 60 },
        { alert_type: "ending_soon", enabled: false, offset_minutes: 15 },
        { alert_type: "missed_clockout", enabled: false, offset_minutes: 30 },
      ],
    });
    expect(screen.getByLabelText("Shift starting soon minutes")).toHaveValue("1440");
    expect(screen.getAllByRole("switch")[0]).toHaveAccessibleName("Shift starting soon");
    expect(screen.getByLabelText("Missed clock-out minutes")).toBeDisabled();
  });

  it("keeps the edits and shows the service's refusal when a save fails", async () => {
    settingsService({
      "GET /api/settings/notifications": STORED,
      "PUT /api/settings/notifications": {
        status: 400,
        body: { error: "Missed shift must fire later than Not clocked in" },
      },
    });
    const user = userEvent.setup();
    open();
    const missed = await screen.findByLabelText("Missed shift minutes");
    await user.clear(missed);
    await user.type(missed, "5");
    await user.click(screen.getByRole("button", { name: "Save notifications" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "Missed shift must fire later than Not clocked in",
    );
    expect(screen.getByLabelText("Missed shift minutes")).toHaveValue("5");
    expect(screen.getByRole("button", { name: "Save notifications" })).toBeEnabled();
  });

  it("shows no rows and cannot save when the read fails", async () => {
    settingsService({
      "GET /api/settings/notifications": { status: 500, body: { error: "The database is busy" } },
    });
    open();
    expect(await screen.findByRole("alert")).toHaveTextContent("The database is busy");
    expect(screen.queryAllByRole("switch")).toHaveLength(0);
    await waitFor(() => expect(screen.getByRole("button", { name: "Save notifications" })).toBeDisabled());
  });
});
