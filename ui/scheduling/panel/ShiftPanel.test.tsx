import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { sessionStore } from "../../core/stores/sessionStore";
import { loadOrgTimeZones } from "../../core/time";
import { fakeService, refused } from "../testing/fakeService";
import type { Shift } from "../types";
import { ShiftPanel } from "./ShiftPanel";

const base: Shift = {
  id: "s1",
  org_id: "org-1",
  // 22:00–06:00 in London (BST, UTC+1) on 1–2 June 2025.
  start_at: "2025-06-01T21:00:00.000Z",
  end_at: "2025-06-02T05:00:00.000Z",
  status: "draft",
  series_id: null,
  client_id: null,
  service_type_id: "care",
  location_id: "ldn",
  notes: null,
  break_minutes: 30,
  open_for_pickup: false,
  cancellation_reason: null,
};

async function setup(shift: Shift, routes: Record<string, unknown> = {}) {
  const service = fakeService({
    "GET /api/settings/timezone": "America/New_York",
    "GET /api/locations": [
      { id: "ldn", name: "London Office", address: null, timezone: "Europe/London", active: true },
    ],
    "GET /api/clients": [],
    "GET /api/service-types": [
      { id: "care", name: "Care", active: true, color: null, required_skills: ["First Aid"] },
      { id: "meds", name: "Meds", active: true, color: "#DC2626", required_skills: [] },
    ],
    "GET /api/settings/work-settings": {
      weekly_hours_limit: 40,
      overtime_multiplier: 1.5,
      breaks_enabled: true,
    },
    "GET /api/shifts/s1/segments": [],
    "GET /api/shifts/s1/assignments": [],
    ...routes,
  });
  await loadOrgTimeZones();
  const props = { onClose: vi.fn(), onUpdated: vi.fn(async () => {}) };
  render(
    <MemoryRouter>
      <ShiftPanel shift={shift} {...props} />
    </MemoryRouter>,
  );
  await screen.findByText("London Office");
  return { service, props, user: userEvent.setup() };
}

describe("ShiftPanel", () => {
  beforeEach(() => sessionStore.setState({ orgId: "org-1", role: "scheduler", permissions: null }));
  afterEach(() => vi.unstubAllGlobals());

  it("shows the shift in its location's zone with its details", async () => {
    await setup(base);
    const panel = screen.getByRole("complementary", { name: "Shift details" });
    expect(panel).toHaveTextContent("Sun, Jun 1");
    expect(panel).toHaveTextContent("10:00 PM – 6:00 AM");
    expect(panel).toHaveTextContent("Paid break: 30 min");
    expect(panel).toHaveTextContent("First Aid");
  });

  it("cancels a one-off shift with the typed reason, then reloads and closes", async () => {
    const { service, props, user } = await setup(base, { "DELETE /api/shifts/s1": undefined });
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    const dialog = await screen.findByRole("dialog", { name: "Cancel shift" });
    expect(within(dialog).queryByText("Which shifts?")).toBeNull();
    await user.type(within(dialog).getByPlaceholderText(/Client unavailable/), "Client in hospital");
    await user.click(within(dialog).getByRole("button", { name: "Cancel shift" }));
    await waitFor(() => expect(props.onClose).toHaveBeenCalled());
    expect(service.sent("DELETE", "/api/shifts/s1")[0].body).toEqual({
      scope: "this_only",
      reason: "Client in hospital",
      mode: "cancel",
    });
    expect(props.onUpdated).toHaveBeenCalled();
  });

  it("deletes a series shift with the chosen scope, and keeps the panel with a notice when refused", async () => {
    const { service, props, user } = await setup(
      { ...base, series_id: "ser" },
      { "DELETE /api/shifts/s1": refused(409, "Shift on Jun 3 has clock events") },
    );
    await user.click(screen.getByRole("button", { name: "Delete" }));
    const dialog = await screen.findByRole("dialog", { name: "Delete shift" });
    expect(dialog).toHaveTextContent(
      "; a series can only be deleted from after its last shift with business activity.",
    );
    await user.click(within(dialog).getByRole("radio", { name: /This and following shifts/ }));
    await user.click(within(dialog).getByRole("button", { name: "Delete shift" }));
    const notice = await screen.findByRole("alert");
    expect(notice).toHaveTextContent("Can't delete shift");
    expect(notice).toHaveTextContent("Shift on Jun 3 has clock events");
    expect(service.sent("DELETE", "/api/shifts/s1")[0].body).toEqual({
      scope: "this_and_future",
      reason: null,
      mode: "delete",
    });
    expect(props.onClose).not.toHaveBeenCalled();
  });

  it("edits an overnight series shift in its location's zone after asking the scope", async () => {
    const { service, props, user } = await setup(
      { ...base, series_id: "ser" },
      { "PUT /api/shifts/s1": undefined },
    );
    await user.click(screen.getByRole("button", { name: "Edit shift" }));
    expect(screen.getByLabelText("Date")).toHaveValue("2025-06-01");
    expect(screen.getByLabelText("Start")).toHaveValue("22:00");
    expect(screen.getByLabelText("End")).toHaveValue("06:00");
    const end = screen.getByLabelText("End");
    await user.clear(end);
    await user.type(end, "07:00");
    await user.click(screen.getByRole("button", { name: "Save" }));
    await user.click(await screen.findByRole("button", { name: /All shifts in series/ }));
    await waitFor(() => expect(props.onUpdated).toHaveBeenCalled());
    expect(service.sent("PUT", "/api/shifts/s1")[0].body).toEqual({
      start_at: "2025-06-01T21:00:00.000Z",
      end_at: "2025-06-02T06:00:00.000Z",
      service_type_id: "care",
      location_id: "ldn",
      break_minutes: 30,
      segments: [],
      scope: "all_in_series",
    });
  });

  it("refuses an edit whose end equals its start without calling the service", async () => {
    const { service, user } = await setup(base);
    await user.click(screen.getByRole("button", { name: "Edit shift" }));
    const end = screen.getByLabelText("End");
    await user.clear(end);
    await user.type(end, "22:00");
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("End time must be after the start time.");
    expect(service.sent("PUT", "/api/shifts/s1")).toHaveLength(0);
  });

  it("names the client and the assigned staff as peeks that open a card in place", async () => {
    const { user } = await setup(
      { ...base, client_id: "c1" },
      {
        "GET /api/clients": [{ id: "c1", full_name: "Ada Home", active: true }],
        "GET /api/shifts/s1/assignments": [{ id: "a1", staff_id: "ann", staff_name: "Ann Lee" }],
        "GET /api/staff/ann/summary": {
          full_name: "Ann Lee",
          active: true,
          is_clocked_in: false,
          employment_type: null,
          phone: "+1 555 0101",
          email: null,
          skills: [],
          next_shift: null,
          upcoming_count: 0,
        },
      },
    );
    const panel = screen.getByRole("complementary", { name: "Shift details" });
    expect(await within(panel).findByRole("link", { name: "Ada Home" })).toHaveAttribute(
      "href",
      "/clients/c1",
    );
    const staff = await within(panel).findByRole("link", { name: "Ann Lee" });
    expect(staff).toHaveAttribute("href", "/staff/ann");
    await user.click(staff);
    const card = await screen.findByRole("dialog", { name: "Ann Lee details" });
    expect(await within(card).findByRole("button", { name: "Call +1 555 0101" })).toBeInTheDocument();
    expect(card).toHaveTextContent("No upcoming shifts");
  });
});

describe("ShiftPanel staffing", () => {
  beforeEach(() => {
    sessionStore.setState({ orgId: "org-1", role: "scheduler", permissions: null, userId: "u1" });
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  const published: Shift = { ...base, status: "published", open_for_pickup: true };
  const pendingClaim = (id: string, staff_name: string, patch: object = {}) => ({
    id,
    shift_id: "s1",
    staff_name,
    note: null,
    status: "pending",
    start_at: base.start_at,
    end_at: base.end_at,
    timezone: "Europe/London",
    location_name: null,
    service_type_name: null,
    service_type_color: null,
    outside_availability: false,
    would_exceed_weekly_limit: false,
    created_at: base.start_at,
    ...patch,
  });

  it("approves a claim: the flag goes off, assignments and claims reload, the host hears of it", async () => {
    let approved = false;
    const { service, props, user } = await setup(published, {
      "GET /api/claims": () => [
        ...(approved
          ? []
          : [
              pendingClaim("c1", "Bo Park", {
                outside_availability: true,
                would_exceed_weekly_limit: true,
                note: "Happy to",
              }),
            ]),
        { ...pendingClaim("c9", "Other Shift"), shift_id: "s2" },
      ],
      "POST /api/claims/c1/approve": () => {
        approved = true;
        return undefined;
      },
      "GET /api/shifts/s1/assignments": () =>
        approved ? [{ id: "a1", staff_id: "bo", staff_name: "Bo Park" }] : [],
      "GET /api/shifts/s1/recommendations": [],
      "GET /api/shifts/s1/clock-events": [],
      "GET /api/shifts/s1/eligibility": [],
    });
    const card = await screen.findByRole("listitem", { name: "Claim by Bo Park" });
    expect(service.requests.find((r) => r.path === "/api/claims")?.query).toBe("?status=pending");
    expect(screen.getByText("1 pending claim")).toBeInTheDocument();
    expect(screen.queryByText("Other Shift")).toBeNull();
    expect(within(card).getByText("Outside availability")).toBeInTheDocument();
    expect(within(card).getByText("Overtime risk")).toBeInTheDocument();
    expect(within(card).getByText('"Happy to"')).toBeInTheDocument();
    await user.click(within(card).getByRole("button", { name: "Approve" }));
    await screen.findByText("Assigned staff (1)");
    expect(screen.queryByText("1 pending claim")).toBeNull();
    expect(screen.getByRole("checkbox", { name: "Open" })).not.toBeChecked();
    expect(screen.getByRole("checkbox", { name: "Open" })).toBeDisabled();
    expect(screen.getByText("Staff assigned — not claimable.")).toBeInTheDocument();
    expect(props.onUpdated).toHaveBeenCalled();
  });

  it("a refused claim decision shows the service's text under the switch", async () => {
    await setup(published, {
      "GET /api/claims": [pendingClaim("c1", "Bo Park")],
      "POST /api/claims/c1/decline": refused(409, "This claim is no longer pending"),
    });
    const card = await screen.findByRole("listitem", { name: "Claim by Bo Park" });
    await userEvent.setup().click(within(card).getByRole("button", { name: "Decline" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("This claim is no longer pending");
  });

  it.each([
    ["back from a break", "Clock out", ["clock_in", "break_start", "break_end"], "/api/clock-admin/out"],
    ["on a break", "Clock in", ["clock_in", "break_start"], "/api/clock-admin/in"],
  ])("someone %s is offered %s", async (_label, button, kinds, path) => {
    const { service, user } = await setup(published, {
      "GET /api/shifts/s1/assignments": [{ id: "a1", staff_id: "ann", staff_name: "Ann Lee" }],
      "GET /api/shifts/s1/clock-events": kinds.map((event_type, i) => ({
        id: `e${i}`,
        staff_id: "ann",
        staff_name: "Ann Lee",
        event_type,
        occurred_at: `2025-06-01T21:0${i}:00.000Z`,
        is_adjusted: false,
        original_occurred_at: null,
        adjusted_by_name: null,
      })),
      "POST /api/clock-admin/in": undefined,
      "POST /api/clock-admin/out": undefined,
    });
    const line = (await screen.findByText("Assigned staff (1)")).closest("section")!;
    await user.click(await within(line).findByRole("button", { name: button }));
    await waitFor(() => expect(service.sent("POST", path)).toHaveLength(1));
    expect(service.sent("POST", path)[0].body).toEqual({ org_id: "org-1", staff_id: "ann", shift_id: "s1" });
  });

  it("shows each candidate's reasons and assigns from a suggestion", async () => {
    const candidate = {
      staff_id: "cy",
      full_name: "Cy Diaz",
      score: 95,
      has_conflict: false,
      has_pay_rate: true,
      required_skill_count: 1,
      matching_skill_count: 0,
      missing_skills: ["First Aid"],
      availability_status: "available",
      would_exceed_weekly_limit: false,
      approaching_overtime: false,
      hours_this_week: 0,
    };
    const { service, user } = await setup(published, {
      "GET /api/shifts/s1/recommendations": [candidate],
      "GET /api/shifts/s1/eligibility": [
        {
          staff_id: "cy",
          full_name: "Cy Diaz",
          eligible: false,
          reasons: [{ code: "missing_skills", text: "Missing First Aid" }],
        },
      ],
      "POST /api/shifts/s1/assignments": { missing_skills: ["First Aid"] },
    });
    const add = screen.getByRole("region", { name: "Add staff" });
    await within(add).findByText("Missing First Aid");
    expect(within(add).getByText("✗ Skills")).toBeInTheDocument();
    await user.click(within(add).getByRole("button", { name: /Cy Diaz/ }));
    expect(await screen.findByText("Skill mismatch")).toBeInTheDocument();
    expect(service.sent("POST", "/api/shifts/s1/assignments")[0].body).toEqual({
      staff_id: "cy",
      scope: "this_only",
    });
  });
});
