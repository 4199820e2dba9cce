import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeService, type FakeRoute } from "../core/frame/testing/fakeService";
import { renderAt } from "../core/frame/testing/renderRoute";
import { sessionStore } from "../core/stores/sessionStore";
import { AvailabilityDialog } from "./AvailabilityDialog";
import { ClientEditor } from "./ClientEditor";
import { MobileLoginDialog } from "./MobileLoginDialog";
import { StaffEditor } from "./StaffEditor";
import { staffRecord } from "./testing";
import type { Client } from "./types";

const ann = staffRecord("ann", {
  full_name: "Ann Lee",
  email: "ann@x.test",
  phone: "+1 555 0100",
  employment_type: "Casual",
  skills: ["CPR", "Welding"],
});

function serve(routes: Record<string, FakeRoute>) {
  sessionStore.setState({ orgId: "org-1", role: "manager", permissions: null, token: "t" });
  return installFakeService(routes);
}

beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => {}));
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("StaffEditor", () => {
  const catalogue = [
    { id: "k2", name: "Driving" },
    { id: "k1", name: "CPR" },
  ];

  it("sends an emptied e-mail as left out, and drops skills the catalogue lacks", async () => {
    const service = serve({
      "GET /api/skills": catalogue,
      "GET /api/staff/ann/pay-rates": [],
      "PUT /api/staff/ann": ann,
    });
    const onSaved = vi.fn();
    renderAt("/", <StaffEditor person={ann} onClose={() => {}} onSaved={onSaved} />);
    const user = userEvent.setup();
    await screen.findByRole("tab", { name: /Skills\s*1/ });
    await user.clear(screen.getByLabelText("Email"));
    await user.click(screen.getByRole("button", { name: "Save changes" }));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(service.calls("PUT /api/staff/ann")[0].body).toEqual({
      id: "ann",
      full_name: "Ann Lee",
      phone: "+1 555 0100",
      employment_type: "Casual",
      skill_ids: ["k1"],
      active: true,
    });
  });

  it("after a failed catalogue read keeps the person's skills and says so", async () => {
    const service = serve({
      "GET /api/skills": { status: 500, body: { error: "down" } },
      "GET /api/staff/ann/pay-rates": [],
      "PUT /api/staff/ann": ann,
    });
    const onSaved = vi.fn();
    renderAt("/", <StaffEditor person={ann} onClose={() => {}} onSaved={onSaved} />);
    const user = userEvent.setup();
    await user.click(screen.getByRole("tab", { name: /Skills/ }));
    await screen.findByText(/Saving keeps this person's skills as they are/);
    await user.click(screen.getByRole("button", { name: "Save changes" }));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(service.calls("PUT /api/staff/ann")[0].body).not.toHaveProperty("skill_ids");
  });

  it("adds a skill to the catalogue and selects it; a blank name is refused before sending", async () => {
    const service = serve({
      "GET /api/skills": catalogue,
      "POST /api/skills": { id: "k3", name: "Forklift" },
      "POST /api/staff": (req) => ({ ...ann, id: "new", ...(req.body as object) }),
    });
    const onSaved = vi.fn();
    renderAt("/", <StaffEditor person={null} onClose={() => {}} onSaved={onSaved} />);
    const user = userEvent.setup();
    expect(screen.getByRole("tab", { name: "Rates" })).toHaveAttribute(
      "title",
      "Save the staff member first, then set pay rates",
    );
    await user.click(screen.getByRole("button", { name: "Add staff" }));
    expect(screen.getByRole("alert")).toHaveTextContent("Name is required");
    await user.type(screen.getByLabelText(/Full name/), "  Cy Diaz ");
    await user.click(screen.getByRole("tab", { name: /Skills/ }));
    await user.type(screen.getByLabelText("Add a skill to the catalog"), " Forklift {Enter}");
    await screen.findByRole("button", { name: "Forklift", pressed: true });
    expect(service.calls("POST /api/skills")[0].body).toEqual({ name: "Forklift" });
    await user.click(screen.getByRole("button", { name: "Add staff" }));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(service.calls("POST /api/staff")[0].body).toEqual({
      org_id: "org-1",
      full_name: "Cy Diaz",
      skill_ids: ["k3"],
    });
  });

  it("checks a pay rate before sending and shows the service's refusal", async () => {
    const service = serve({
      "GET /api/skills": catalogue,
      "GET /api/staff/ann/pay-rates": [
        { id: "r1", skill_name: "CPR", rate: 20, effective_date: "2024-01-01" },
        { id: "r2", skill_name: "Driving", rate: 18.5, effective_date: "2024-02-01" },
        { id: "r3", skill_name: "CPR", rate: 22, effective_date: "2025-01-01" },
      ],
      "POST /api/staff/ann/pay-rates": { status: 400, body: { error: "Rate must be at most 10000" } },
      "DELETE /api/pay-rates/r2": { status: 204 },
    });
    renderAt("/", <StaffEditor person={ann} onClose={() => {}} onSaved={() => {}} />);
    const user = userEvent.setup();
    await user.click(await screen.findByRole("tab", { name: /Rates\s*3/ }));
    expect(screen.getByText("$22.00")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Save rate" }));
    expect(screen.getByRole("alert")).toHaveTextContent("Select a skill");
    await user.click(screen.getByRole("button", { name: /^Skill for this rate/ }));
    await user.click(await screen.findByRole("option", { name: "CPR" }));
    await user.type(screen.getByLabelText("Hourly rate"), "99999");
    await user.click(screen.getByRole("button", { name: "Save rate" }));
    await waitFor(() => expect(screen.getByRole("alert")).toHaveTextContent("Rate must be at most 10000"));
    expect(service.calls("POST /api/staff/ann/pay-rates")[0].body).toMatchObject({
      skill_id: "k1",
      rate: 99999,
    });
    await user.click(screen.getByRole("button", { name: "Delete Driving rate" }));
    await waitFor(() => expect(service.calls("GET /api/staff/ann/pay-rates")).toHaveLength(2));
  });
});

describe("ClientEditor", () => {
  const client: Client = {
    id: "c1",
    full_name: "Ada Home",
    email: "ada@x.test",
    phone: null,
    address: "12 Elm Street",
    notes: "Key under mat",
    active: true,
    extra: "kept",
  };

  it("sends the record back with an emptied e-mail as null", async () => {
    const service = serve({
      "GET /api/service-types": [],
      "GET /api/billing-rates": [],
      "PUT /api/clients/c1": client,
    });
    const onSaved = vi.fn();
    renderAt("/", <ClientEditor client={client} onClose={() => {}} onSaved={onSaved} />);
    const user = userEvent.setup();
    await user.clear(screen.getByLabelText("Email"));
    await user.click(screen.getByRole("button", { name: "Save changes" }));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(service.calls("PUT /api/clients/c1")[0].body).toEqual({
      ...client,
      email: null,
      phone: null,
    });
  });

  it("shows the latest organisation default of the chosen service type", async () => {
    const rate = (id: string, client_id: string | null, effective_date: string, value: number) => ({
      id,
      client_id,
      service_type_id: "care",
      service_type_name: "Care",
      rate: value,
      effective_date,
    });
    serve({
      "GET /api/service-types": [
        { id: "care", name: "Care", active: true, color: "#0EA5E9", required_skills: [] },
        { id: "old", name: "Old", active: false, color: null, required_skills: [] },
      ],
      "GET /api/billing-rates": [
        rate("d1", null, "2024-01-01", 30),
        rate("d2", null, "2030-01-01", 35),
        rate("own", "c1", "2024-06-01", 40),
        rate("other", "c2", "2024-06-01", 50),
      ],
    });
    renderAt("/", <ClientEditor client={client} onClose={() => {}} onSaved={() => {}} />);
    const user = userEvent.setup();
    await user.click(await screen.findByRole("tab", { name: /Rates\s*1/ }));
    expect(screen.getByText("$40.00")).toBeInTheDocument();
    expect(screen.queryByText("$50.00")).not.toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: /^Service type for this rate/ }));
    expect(screen.queryByRole("option", { name: "Old" })).not.toBeInTheDocument();
    await user.click(await screen.findByRole("option", { name: "Care" }));
    expect(screen.getByText("Org default is $35.00 from 2030-01-01.")).toBeInTheDocument();
  });
});

describe("AvailabilityDialog", () => {
  it("saves the defaults for a person without windows and closes", async () => {
    const service = serve({
      "GET /api/staff/ann/availability": [],
      "PUT /api/staff/ann/availability": { conflicting_shifts: [] },
    });
    const onClose = vi.fn();
    renderAt("/", <AvailabilityDialog person={ann} onClose={onClose} />);
    const user = userEvent.setup();
    await waitFor(() => expect(service.calls("GET /api/staff/ann/availability")).toHaveLength(1));
    expect(screen.getAllByText("Unavailable")).toHaveLength(2);
    await user.keyboard("{Escape}");
    expect(onClose).not.toHaveBeenCalled();
    await user.click(screen.getByRole("button", { name: "Save availability" }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(service.calls("PUT /api/staff/ann/availability")[0].body).toEqual(
      [0, 1, 2, 3, 4].map((d) => ({ day_of_week: d, start_time: "09:00:00", end_time: "17:00:00" })),
    );
  });

  it("stays open to list the shifts that now clash, each linking to the shift", async () => {
    serve({
      "GET /api/staff/ann/availability": [{ day_of_week: 6, start_time: "22:00:00", end_time: "06:00:00" }],
      "PUT /api/staff/ann/availability": {
        conflicting_shifts: [
          {
            shift_id: "s1",
            start_at: "2030-03-05T09:00:00Z",
            end_at: "2030-03-05T17:00:00Z",
            timezone: "UTC",
            client_name: "Ada Home",
            location_name: null,
            reason: "outside_availability",
          },
        ],
      },
    });
    const onClose = vi.fn();
    renderAt("/", <AvailabilityDialog person={ann} onClose={onClose} />);
    const user = userEvent.setup();
    expect(await screen.findByLabelText("Sunday from")).toHaveValue("22:00");
    await user.click(screen.getByRole("button", { name: "Save availability" }));
    const link = await screen.findByRole("link", { name: /Tue 5 Mar, 9:00 AM – 5:00 PM/ });
    expect(link).toHaveAttribute("href", "/staff/ann?week=2030-03-05&shift=s1");
    expect(screen.getByText("Ada Home · Outside availability")).toBeInTheDocument();
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe("MobileLoginDialog", () => {
  it("refuses a short password before any request, and keeps the dialog open when no account exists", async () => {
    const service = serve({ "POST /api/staff/ann/invite": { invited_user_found: false } });
    const onDone = vi.fn();
    renderAt("/", <MobileLoginDialog person={ann} onClose={() => {}} onDone={onDone} />);
    const user = userEvent.setup();
    await user.type(screen.getByLabelText("Temporary password"), "12345");
    await user.click(screen.getByRole("button", { name: "Create Login" }));
    expect(screen.getByRole("alert")).toHaveTextContent("Password must be at least 6 characters.");
    expect(service.requests).toHaveLength(0);

    await user.click(screen.getByRole("button", { name: "Invite existing user" }));
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    expect(screen.queryByLabelText(/password/i)).not.toBeInTheDocument();
    await user.clear(screen.getByLabelText("Email address"));
    await user.type(screen.getByLabelText("Email address"), " someone@else.test ");
    await user.click(screen.getByRole("button", { name: "Use staff email (ann@x.test)" }));
    expect(screen.getByLabelText("Email address")).toHaveValue("ann@x.test");
    await user.click(screen.getByRole("button", { name: "Send Invite" }));
    await waitFor(() =>
      expect(screen.getByRole("alert")).toHaveTextContent("No Rotaly account exists for that email yet."),
    );
    expect(service.calls("POST /api/staff/ann/invite")[0].body).toEqual({
      email: "ann@x.test",
      role: "staff",
    });
    expect(onDone).not.toHaveBeenCalled();
  });

  it("resets the password of a person with a login", async () => {
    const service = serve({
      "POST /api/staff/ann/reset-password": { status: 409, body: { error: "Not a login made here" } },
    });
    renderAt(
      "/",
      <MobileLoginDialog person={{ ...ann, user_id: "u1" }} onClose={() => {}} onDone={() => {}} />,
    );
    const user = userEvent.setup();
    const dialog = screen.getByRole("dialog", { name: "Reset Password" });
    expect(
      within(dialog).getByText("Current email is kept. Only the password will change."),
    ).toBeInTheDocument();
    expect(within(dialog).queryByRole("button", { name: /Invite existing user/ })).not.toBeInTheDocument();
    await user.type(within(dialog).getByLabelText("New password"), "newpass1");
    await user.click(within(dialog).getByRole("button", { name: "Show password" }));
    expect(within(dialog).getByLabelText("New password")).toHaveAttribute("type", "text");
    await user.click(within(dialog).getByRole("button", { name: "Update Password" }));
    await waitFor(() => expect(within(dialog).getByRole("alert")).toHaveTextContent("Not a login made here"));
    expect(service.calls("POST /api/staff/ann/reset-password")[0].body).toEqual({ new_password: "newpass1" });
  });
});
