import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeService, type FakeRoute } from "../core/frame/testing/fakeService";
import { renderAt } from "../core/frame/testing/renderRoute";
import { sessionStore } from "../core/stores/sessionStore";
import StaffPage from "./StaffPage";
import { staffRecord } from "./testing";

const staff = [
  staffRecord("ann", { full_name: "Ann Lee", email: "ann@x.test", skills: ["CPR"], user_id: "u1" }),
  staffRecord("bo", { full_name: "Bo Park", phone: "+1 555 0100", employment_type: "Casual" }),
  staffRecord("cy", { full_name: "Cy Diaz", active: false }),
];

function setup(role: "manager" | "office_user", routes: Record<string, FakeRoute> = {}) {
  sessionStore.setState({ orgId: "org-1", role, permissions: null, token: "t" });
  const service = installFakeService({
    "GET /api/staff": staff,
    "GET /api/org-invites": [{ id: "inv-1", staff_id: "bo", email: "bo@elsewhere.test" }],
    "DELETE /api/org-invites/inv-1": { status: 204 },
    "GET /api/skills": [{ id: "k1", name: "CPR" }],
    "GET /api/staff/ann/pay-rates": [],
    ...routes,
  });
  renderAt("/staff", <StaffPage />);
  return { service, user: userEvent.setup() };
}

const rows = () => screen.getAllByRole("row").slice(1);
const names = () => rows().map((r) => within(r).getAllByRole("cell")[0].textContent);

describe("StaffPage", () => {
  beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => {}));
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("starts on active staff with Clear shown, and the status chips keep one selected", async () => {
    const { user } = setup("manager");
    await screen.findByText("Ann Lee");
    expect(names()).toEqual(["AAnn Lee", "BBo Park"]);
    expect(screen.getByText("2 staff members")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Clear" }));
    expect(names()).toEqual(["AAnn Lee", "BBo Park"]);

    await user.click(screen.getByRole("button", { name: "Inactive" }));
    expect(screen.queryByRole("button", { name: "Clear" })).not.toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Active" }));
    expect(names()).toEqual(["CCy Diaz"]);
    await user.click(screen.getByRole("button", { name: "Inactive" }));
    expect(names()).toEqual(["CCy Diaz"]);

    await user.type(screen.getByRole("searchbox"), "zzz");
    expect(screen.getByText("No staff found")).toBeInTheDocument();
    expect(screen.getByText("0 staff members")).toBeInTheDocument();
  });

  it("marks logins and invitations, and revoking an invitation reloads", async () => {
    const { service, user } = setup("manager");
    await screen.findByText("Invite pending");
    const [ann, bo] = rows();
    expect(within(ann).getByText("Has login")).toBeInTheDocument();
    expect(within(ann).getByRole("button", { name: "Reset password" })).toBeInTheDocument();
    expect(within(bo).getByText("Invite pending").closest("[title]")).toHaveAttribute(
      "title",
      "Invitation sent to bo@elsewhere.test",
    );
    expect(within(bo).getByRole("button", { name: "Set up mobile login" })).toBeInTheDocument();
    await user.click(within(bo).getByRole("button", { name: "Revoke invitation" }));
    await waitFor(() => expect(service.calls("GET /api/staff")).toHaveLength(2));
    expect(service.calls("DELETE /api/org-invites/inv-1")).toHaveLength(1);
  });

  it("is a read-only list without staff.manage, and reads no invitations", async () => {
    const { service } = setup("office_user");
    await screen.findByText("Ann Lee");
    expect(screen.queryByRole("button", { name: "Add Staff" })).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Edit" })).not.toBeInTheDocument();
    expect(screen.getByText("No login")).toBeInTheDocument();
    expect(service.calls("GET /api/org-invites")).toHaveLength(0);
  });

  it("deactivates after listing future shifts, unassigning them when ticked", async () => {
    const future = {
      shift_id: "s9",
      start_at: "2030-03-04T09:00:00Z",
      end_at: "2030-03-04T17:00:00Z",
      timezone: "UTC",
      client_name: "Ada Home",
      location_name: null,
    };
    const { service, user } = setup("manager", {
      "POST /api/staff/bo/deactivate": (req) =>
        (req.body as { dry_run?: boolean }).dry_run
          ? { dry_run: true, summary: "Bo Park holds 1 future shift.", future_shifts: [future] }
          : { dry_run: false, summary: "Bo Park is inactive", unassigned: [future], kept: [] },
    });
    await screen.findByText("Bo Park");
    await user.click(within(rows()[1]).getByRole("button", { name: "Deactivate" }));
    const dialog = await screen.findByRole("alertdialog", { name: "Deactivate staff member" });
    expect(dialog).toHaveTextContent(
      "Bo Park will be marked inactive and removed from future scheduling. This can be undone by editing their profile.",
    );
    await within(dialog).findByText("Bo Park holds 1 future shift.");
    expect(dialog).toHaveTextContent("Mon 4 Mar, 9:00 AM – 5:00 PM · Ada Home");
    await user.click(within(dialog).getByRole("checkbox", { name: "Unassign future shifts" }));
    await user.click(within(dialog).getByRole("button", { name: "Deactivate" }));
    await waitFor(() => expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument());
    expect(service.calls("POST /api/staff/bo/deactivate").map((r) => r.body)).toEqual([
      { dry_run: true },
      { unassign_future: true },
    ]);
    await waitFor(() => expect(service.calls("GET /api/staff")).toHaveLength(2));
  });

  it("closes the login dialog 1.6 s after success and then reloads", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const { service } = setup("manager", { "POST /api/staff/bo/provision-login": { status: 204 } });
      const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
      await screen.findByText("Bo Park");
      await user.click(within(rows()[1]).getByRole("button", { name: "Set up mobile login" }));
      const dialog = await screen.findByRole("dialog", { name: "Set Up Mobile Login" });
      await user.type(within(dialog).getByLabelText("Email address"), "bo@x.test");
      await user.type(within(dialog).getByLabelText("Temporary password"), "secret1{Enter}");
      await within(dialog).findByText("Login created — they can now sign in to the mobile app.");
      expect(service.calls("POST /api/staff/bo/provision-login")[0].body).toEqual({
        email: "bo@x.test",
        password: "secret1",
        role: "staff",
      });
      await act(async () => void vi.advanceTimersByTime(1500));
      expect(screen.getByRole("dialog")).toBeInTheDocument();
      expect(service.calls("GET /api/staff")).toHaveLength(1);
      await act(async () => void vi.advanceTimersByTime(200));
      expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
      await waitFor(() => expect(service.calls("GET /api/staff")).toHaveLength(2));
    } finally {
      vi.useRealTimers();
    }
  });
});
