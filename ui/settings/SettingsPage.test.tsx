import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Link } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { renderAt } from "../core/frame/testing/renderRoute";
import { orgTimeZone, setOrgTimeZone } from "../core/time";
import SettingsPage from "./SettingsPage";
import { isPreview, preview, settingsService, signIn } from "./testing/settingsService";

beforeEach(() => signIn("owner"));
afterEach(() => {
  vi.unstubAllGlobals();
  setOrgTimeZone("UTC");
});

const open = (path = "/settings") => renderAt(path, <SettingsPage />);

describe("the tab frame", () => {
  it.each([
    ["?tab=permissions opens Permissions", "/settings?tab=permissions", "Permissions"],
    ["?tab=docs with a search opens Docs", "/settings?tab=docs&q=grace", "Docs"],
    ["a tab naming nothing opens General", "/settings?tab=nope", "General"],
    ["no tab opens General", "/settings", "General"],
  ])("%s", async (_label, path, tab) => {
    settingsService();
    open(path);
    expect(screen.getByRole("heading", { name: "Settings" })).toBeInTheDocument();
    expect(screen.getByRole("tab", { name: tab })).toHaveAttribute("aria-selected", "true");
  });

  it("follows a changed query to Team, and a click changes the tab without changing the address", async () => {
    settingsService();
    const user = userEvent.setup();
    renderAt(
      "/settings",
      <>
        <Link to="/settings?tab=team">team link</Link>
        <SettingsPage />
      </>,
    );
    await user.click(screen.getByText("team link"));
    expect(screen.getByRole("tab", { name: "Team" })).toHaveAttribute("aria-selected", "true");
    await user.click(screen.getByRole("tab", { name: "Mobile" }));
    expect(screen.getByTestId("location")).toHaveTextContent("/settings?tab=team");
    expect(await screen.findByText("Mobile app sections")).toBeInTheDocument();
  });
});

describe("General: zones", () => {
  it("saves a new organisation zone after a preview with no effect and shows Saved", async () => {
    const service = settingsService({
      "PUT /api/settings/timezone": (request) =>
        isPreview(request)
          ? preview("No upcoming shifts change their local time", { shifts_moved: 0 })
          : undefined,
    });
    const user = userEvent.setup();
    open();
    const picker = await screen.findByLabelText("Organization default timezone");
    await waitFor(() => expect(picker).toHaveValue("Europe/London"));
    await user.selectOptions(picker, "Asia/Tokyo");
    expect(await screen.findByText("Saved")).toBeInTheDocument();
    const puts = service.calls("PUT /api/settings/timezone");
    expect(puts.map((r) => [r.path, r.body])).toEqual([
      ["/api/settings/timezone?dry_run=true", { timezone: "Asia/Tokyo" }],
      ["/api/settings/timezone", { timezone: "Asia/Tokyo" }],
    ]);
    expect(orgTimeZone()).toBe("Asia/Tokyo");
  });

  it("asks before a zone change that moves shifts, and puts the old zone back on Cancel", async () => {
    const service = settingsService({
      "PUT /api/settings/timezone": preview("4 upcoming shifts move to a different local time", {
        shifts_moved: 4,
      }),
    });
    const user = userEvent.setup();
    open();
    const picker = await screen.findByLabelText("Organization default timezone");
    await waitFor(() => expect(picker).toHaveValue("Europe/London"));
    await user.selectOptions(picker, "Asia/Tokyo");
    const dialog = await screen.findByRole("alertdialog");
    expect(dialog).toHaveTextContent("4 upcoming shifts move to a different local time");
    await user.click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(picker).toHaveValue("Europe/London");
    expect(service.calls("PUT /api/settings/timezone")).toHaveLength(1);
  });

  it("shows a location without a zone as the organisation default and sends null when it is chosen again", async () => {
    const service = settingsService({
      "PUT /api/locations/loc-1": (request) => (isPreview(request) ? preview("Nothing moves") : request.body),
    });
    const user = userEvent.setup();
    open();
    const picker = await screen.findByLabelText("Timezone of Riverside Clinic");
    await waitFor(() =>
      expect(within(picker).getByRole("option", { name: "Org default (Europe/London)" })).toBeInTheDocument(),
    );
    expect(picker).toHaveValue("");
    await user.selectOptions(picker, "Europe/Paris");
    await waitFor(() => expect(picker).toHaveValue("Europe/Paris"));
    await user.selectOptions(picker, "");
    await waitFor(() => expect(picker).toHaveValue(""));
    const saves = service.calls("PUT /api/locations/loc-1").filter((r) => !isPreview(r));
    expect(saves.map((r) => (r.body as { timezone: unknown }).timezone)).toEqual(["Europe/Paris", null]);
  });
});

describe("General: geofence centre", () => {
  it("refuses half a pair, clears with both empty, and shows Set once stored", async () => {
    const service = settingsService({ "PUT /api/locations/loc-1": (request) => request.body });
    const user = userEvent.setup();
    open();
    const latitude = await screen.findByLabelText("Latitude of Riverside Clinic");
    expect(screen.getByText("Not set — never geofenced")).toBeInTheDocument();
    await user.type(latitude, "51.5");
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(
      screen.getByText("Enter both latitude and longitude as numbers, or clear both."),
    ).toBeInTheDocument();
    expect(service.calls("PUT /api/locations/loc-1")).toHaveLength(0);

    await user.type(screen.getByLabelText("Longitude of Riverside Clinic"), "-0.12");
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText("Set")).toBeInTheDocument();
    expect(service.calls("PUT /api/locations/loc-1")[0].body).toMatchObject({
      id: "loc-1",
      name: "Riverside Clinic",
      latitude: 51.5,
      longitude: -0.12,
      active: true,
    });
  });

  it("shows the service's refusal of a coordinate", async () => {
    settingsService({
      "PUT /api/locations/loc-1": { status: 400, body: { error: "latitude must be between -90 and 90" } },
    });
    const user = userEvent.setup();
    open();
    await user.type(await screen.findByLabelText("Latitude of Riverside Clinic"), "95");
    await user.type(screen.getByLabelText("Longitude of Riverside Clinic"), "10");
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText("latitude must be between -90 and 90")).toBeInTheDocument();
  });
});

describe("General: address search", () => {
  const lyon = {
    label: "Lyon",
    context: "Auvergne-Rhône-Alpes, France · town centre",
    latitude: 45.748459,
    longitude: 4.846711,
    address: "Lyon, Auvergne-Rhône-Alpes, France",
  };

  it("waits for three characters and 300 ms, and a pick fills the form without searching again", async () => {
    const service = settingsService({ "GET /api/geocode/search": [lyon] });
    const user = userEvent.setup();
    open();
    await user.click(await screen.findByRole("button", { name: "Add location" }));
    const field = screen.getByRole("combobox", { name: "Address" });
    await user.type(field, "Ly");
    await new Promise((resolve) => setTimeout(resolve, 400));
    expect(service.calls("GET /api/geocode/search")).toHaveLength(0);
    await user.type(field, "o");
    const option = await screen.findByRole("option", { name: /Lyon/ }, { timeout: 3000 });
    expect(service.calls("GET /api/geocode/search").map((r) => r.path)).toEqual([
      "/api/geocode/search?q=Lyo&limit=5",
    ]);
    expect(option).toHaveAttribute("aria-selected", "true");
    await user.keyboard("{Enter}");
    expect(field).toHaveValue("Lyon, Auvergne-Rhône-Alpes, France");
    expect(screen.getByText("Geofence centre set from this address (45.74846, 4.84671)")).toBeInTheDocument();
    await new Promise((resolve) => setTimeout(resolve, 400));
    expect(service.calls("GET /api/geocode/search")).toHaveLength(1);

    await user.type(screen.getByLabelText("Location name"), "Lyon office{Enter}");
    await waitFor(() => expect(service.calls("POST /api/locations")).toHaveLength(1));
    expect(service.calls("POST /api/locations")[0].body).toEqual({
      org_id: "org-1",
      name: "Lyon office",
      address: "Lyon, Auvergne-Rhône-Alpes, France",
      timezone: null,
      latitude: 45.748459,
      longitude: 4.846711,
    });
  });

  it("says coordinates can be typed when the lookup fails", async () => {
    settingsService({
      "GET /api/geocode/search": { status: 503, body: { error: "Address lookup is starting" } },
    });
    const user = userEvent.setup();
    open();
    await user.type(
      await screen.findByRole("combobox", { name: "Geofence address for Riverside Clinic" }),
      "Lyon",
    );
    expect(
      await screen.findByText("Address lookup is starting — you can enter coordinates manually."),
    ).toBeInTheDocument();
  });
});

describe("General: service types and skills", () => {
  it("toggling a type drops a required skill the catalogue no longer has", async () => {
    const service = settingsService({ "PUT /api/service-types/t1": (request) => request.body });
    const user = userEvent.setup();
    open();
    await user.click(await screen.findByRole("button", { name: /Active: switch Home visit off/ }));
    await waitFor(() => expect(service.calls("PUT /api/service-types/t1")).toHaveLength(1));
    expect(service.calls("PUT /api/service-types/t1")[0].body).toEqual({
      id: "t1",
      name: "Home visit",
      active: false,
      color: "#00BAD1",
      required_skill_ids: ["s1"],
    });
  });

  it.each([
    ["in use: asks with the service's sentence, then deletes", { staff: 3, pay_rates: 5 }, true],
    ["unused: deletes at once", { staff: 0, pay_rates: 0 }, false],
  ])("deleting a skill %s", async (_label, counts, asks) => {
    const service = settingsService({
      "DELETE /api/skills/s1": (request) =>
        isPreview(request) ? preview("Removes CPR from 3 staff and 5 pay rates", counts) : undefined,
    });
    const user = userEvent.setup();
    open();
    await user.click(await screen.findByRole("button", { name: "Delete CPR" }));
    if (asks) {
      const dialog = await screen.findByRole("alertdialog");
      expect(dialog).toHaveTextContent("Removes CPR from 3 staff and 5 pay rates");
      await user.click(within(dialog).getByRole("button", { name: "Delete skill" }));
    }
    await waitFor(() =>
      expect(service.calls("DELETE /api/skills/s1").map((r) => r.path)).toEqual([
        "/api/skills/s1?dry_run=true",
        "/api/skills/s1",
      ]),
    );
    expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument();
  });

  it("adds a skill in name order", async () => {
    settingsService({ "POST /api/skills": { id: "s3", name: "Bathing" } });
    const user = userEvent.setup();
    open();
    await screen.findByText("Driving");
    await user.type(screen.getByLabelText("New skill"), "  Bathing {Enter}");
    const chips = await screen.findAllByRole("button", { name: /^Delete / });
    expect(chips.map((chip) => chip.getAttribute("aria-label"))).toEqual([
      "Delete Bathing",
      "Delete CPR",
      "Delete Driving",
    ]);
  });
});

describe("the desktop's first paint", () => {
  it("loads the settings screen lazily", async () => {
    const screens = await import("../core/frame/screens");
    expect((screens.SettingsPage as unknown as { $$typeof: symbol }).$$typeof).toBe(Symbol.for("react.lazy"));
    await act(async () => undefined);
  });
});
