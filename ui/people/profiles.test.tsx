import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { addDays, format, startOfDay } from "date-fns";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeService, type FakeRoute } from "../core/frame/testing/fakeService";
import { renderAt } from "../core/frame/testing/renderRoute";
import { sessionStore } from "../core/stores/sessionStore";
import ClientProfilePage from "./ClientProfilePage";
import StaffProfilePage from "./StaffProfilePage";
import { staffRecord } from "./testing";

const today = startOfDay(new Date());
const at = (day: Date, hour: number) =>
  new Date(day.getFullYear(), day.getMonth(), day.getDate(), hour).toISOString();
const shift = (id: string, day: Date) => ({
  id,
  org_id: "org-1",
  start_at: at(day, 9),
  end_at: at(day, 12),
  status: "published",
  series_id: null,
  client_id: "c1",
  service_type_id: "care",
  location_id: null,
  notes: null,
  break_minutes: null,
  open_for_pickup: false,
  cancellation_reason: null,
});

function serve(routes: Record<string, FakeRoute>) {
  sessionStore.setState({ orgId: "org-1", role: "manager", permissions: null, token: "t" });
  return installFakeService({
    "GET /api/settings/timezone": "UTC",
    "GET /api/locations": [],
    "GET /api/clients": [{ id: "c1", full_name: "Ada Home", active: true }],
    "GET /api/service-types": [{ id: "care", name: "Care", active: true, color: null, required_skills: [] }],
    "GET /api/settings/work-settings": {
      weekly_hours_limit: 40,
      overtime_multiplier: 1.5,
      breaks_enabled: false,
    },
    ...routes,
  });
}

beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => {}));
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("StaffProfilePage", () => {
  it("shows the facts, lights the window's own day and counts the seven days shown", async () => {
    const service = serve({
      "GET /api/staff/ann": staffRecord("ann", {
        full_name: "Ann Lee",
        email: "ann@x.test",
        skills: ["CPR"],
      }),
      "GET /api/staff/ann/availability": [
        { day_of_week: 0, start_time: "09:00:00", end_time: "17:00:00" },
        { day_of_week: 6, start_time: "09:00:00", end_time: "12:00:00" },
      ],
      "GET /api/staff/ann/conflicts": [],
      "GET /api/shifts/for-staff/ann": (req) =>
        req.path.includes(encodeURIComponent(today.toISOString()))
          ? [shift("s1", today), shift("s2", addDays(today, 6))]
          : [],
    });
    renderAt("/staff/ann", <StaffProfilePage />, "/staff/:id");
    const user = userEvent.setup();
    await screen.findByRole("heading", { name: "Ann Lee" });
    const row = screen.getByRole("list", { name: "Available days" });
    const lit = within(row)
      .getAllByRole("listitem")
      .filter((cell) => cell.getAttribute("aria-label")?.endsWith(": available"))
      .map((cell) => cell.getAttribute("title"));
    expect(lit).toEqual(["Sunday", "Monday"]);
    expect(
      within(row)
        .getAllByRole("listitem")
        .map((c) => c.textContent)
        .join(""),
    ).toBe("SMTWTFS");
    await waitFor(() => expect(screen.getByText("scheduled shifts").previousSibling).toHaveTextContent("2"));
    expect(
      screen.getByText(`${format(today, "MMM d")} – ${format(addDays(today, 6), "MMM d, yyyy")}`),
    ).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Next week" }));
    await waitFor(() => expect(screen.getByText("scheduled shifts").previousSibling).toHaveTextContent("0"));
    expect(service.calls("GET /api/shifts/for-staff/ann").at(-1)?.path).toContain(
      encodeURIComponent(addDays(today, 7).toISOString()),
    );
  });

  it("opens on the week and shift a clash link names", async () => {
    const day = addDays(today, 10);
    const week = format(day, "yyyy-MM-dd");
    serve({
      "GET /api/staff/ann": staffRecord("ann", { full_name: "Ann Lee" }),
      "GET /api/staff/ann/availability": [],
      "GET /api/staff/ann/conflicts": [],
      "GET /api/shifts/for-staff/ann": [shift("s7", day)],
      "GET /api/shifts/s7": shift("s7", day),
      "GET /api/shifts/s7/segments": [],
      "GET /api/shifts/s7/assignments": [],
    });
    renderAt(`/staff/ann?week=${week}&shift=s7`, <StaffProfilePage />, "/staff/:id");
    await screen.findByRole("complementary", { name: "Shift details" });
    expect(screen.getByText(new RegExp(`^${format(day, "MMM d")} – `))).toBeInTheDocument();
    expect(screen.getByText("Not set")).toBeInTheDocument();
  });

  it("shows the error and the way back when the record cannot be read", async () => {
    serve({
      "GET /api/staff/gone": { status: 404, body: { error: "Staff member not found" } },
      "GET /api/staff/gone/availability": [],
      "GET /api/staff/gone/conflicts": [],
    });
    renderAt("/staff/gone", <StaffProfilePage />, "/staff/:id");
    expect(await screen.findByRole("alert")).toHaveTextContent("Staff member not found");
    expect(screen.getByRole("link", { name: /Back to staff/ })).toHaveAttribute("href", "/staff");
    expect(screen.queryByText("Loading…")).not.toBeInTheDocument();
  });
});

describe("ClientProfilePage", () => {
  it("shows contact, address and notes, and names shifts by service type", async () => {
    serve({
      "GET /api/clients/c1": {
        id: "c1",
        full_name: "Ada Home",
        email: null,
        phone: "+1 555 0199",
        address: "12 Elm Street",
        notes: "Key under mat",
        active: false,
      },
      "GET /api/shifts/for-client/c1": [shift("s1", today)],
    });
    renderAt("/clients/c1", <ClientProfilePage />, "/clients/:id");
    await screen.findByRole("heading", { name: "Ada Home" });
    expect(screen.getByText("Inactive")).toBeInTheDocument();
    expect(screen.getByText("12 Elm Street")).toBeInTheDocument();
    expect(screen.getByText("Key under mat")).toBeInTheDocument();
    expect(screen.getByRole("link", { name: /Back to clients/ })).toHaveAttribute("href", "/clients");
    expect(await screen.findByText("Care")).toBeInTheDocument();
  });
});
