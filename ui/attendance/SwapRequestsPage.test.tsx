import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeService, type FakeRoute } from "../core/frame/testing/fakeService";
import { renderAt } from "../core/frame/testing/renderRoute";
import type { Claim } from "../core/requests/claims";
import { sessionStore } from "../core/stores/sessionStore";
import { clearCachedAnswers } from "../core/transport";
import SwapRequestsPage from "./SwapRequestsPage";
import type { SwapRequest, TimeOffRequest } from "./types";

const created = new Date(Date.now() - 3 * 3600_000).toISOString();

const swaps: SwapRequest[] = [
  {
    id: "sw1",
    status: "accepted_by_staff",
    requester_name: "Ann Lee",
    target_name: "Dee Ford",
    shift_start_at: "2026-12-14T14:00:00Z",
    shift_end_at: "2026-12-14T22:00:00Z",
    timezone: "UTC",
    location_name: "Harbour",
    service_type_name: "Day care",
    service_type_color: "#3b82f6",
    note: "Family wedding",
    created_at: created,
  },
  {
    id: "sw2",
    status: "pending",
    requester_name: "Eve Moss",
    target_name: null,
    shift_start_at: "2026-12-15T14:00:00Z",
    shift_end_at: "2026-12-15T22:00:00Z",
    timezone: "UTC",
    location_name: null,
    service_type_name: null,
    service_type_color: null,
    note: null,
    created_at: created,
  },
];

const claim = (id: string, patch: Partial<Claim>): Claim => ({
  id,
  shift_id: "sh-open",
  staff_name: "Bo Park",
  note: null,
  status: "pending",
  start_at: "2026-12-16T14:00:00Z",
  end_at: "2026-12-16T22:00:00Z",
  timezone: "UTC",
  location_name: null,
  service_type_name: null,
  service_type_color: null,
  outside_availability: false,
  would_exceed_weekly_limit: false,
  created_at: created,
  ...patch,
});

const timeOff: TimeOffRequest[] = [
  {
    id: "to1",
    staff_name: "Cy Diaz",
    start_date: "2026-12-21",
    end_date: "2026-12-21",
    kind: "vacation",
    reason: "Moving house",
    conflicting_shift_count: 3,
    status: "pending",
    created_at: created,
  },
];

function setup(permissions: string[] | null, routes: Record<string, FakeRoute> = {}) {
  sessionStore.setState({ orgId: "org-1", role: "scheduler", permissions, token: "t", userId: "u1" });
  const service = installFakeService({
    "GET /api/swap-requests": swaps,
    "GET /api/claims": [
      claim("c1", { staff_name: "Bo Park", outside_availability: true, would_exceed_weekly_limit: true }),
      claim("c2", { staff_name: "Gus Hill", note: "Can start early" }),
      claim("c3", { staff_name: "Hal Ito", status: "expired" }),
    ],
    "GET /api/time-off": timeOff,
    ...routes,
  });
  renderAt("/swap-requests", <SwapRequestsPage />);
  return { service, user: userEvent.setup() };
}

const ALL = ["requests.view", "swaps.manage", "claims.manage", "time_off.manage"];

describe("SwapRequestsPage", () => {
  beforeEach(() => {
    clearCachedAnswers();
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("loads the three lists at once, counts what awaits a decision, and shows swaps needing review", async () => {
    const { service } = setup(ALL);
    expect(screen.getByText("Loading…")).toBeInTheDocument();
    await screen.findByText("Ann Lee");
    expect(service.calls("GET /api/claims")[0].path).toBe("/api/claims");
    expect(service.calls("GET /api/time-off")[0].path).toBe("/api/time-off");
    expect(screen.getByLabelText("5 awaiting a decision")).toHaveTextContent("5");
    expect(screen.getByRole("tab", { name: /Shift Swaps/ })).toHaveTextContent("2");
    expect(screen.getByRole("tab", { name: /Open Shifts/ })).toHaveTextContent("2");
    expect(screen.getByText("2 requests")).toBeInTheDocument();
    const named = screen.getByText("Ann Lee").closest("tr")!;
    expect(within(named).getByText("Staff Accepted")).toBeInTheDocument();
    expect(within(named).getByRole("img", { name: "Staff accepted" })).toBeInTheDocument();
    expect(within(named).getByText("Mon 14 Dec")).toBeInTheDocument();
    expect(within(named).getByText(/about 3 hours ago/)).toBeInTheDocument();
    const open = screen.getByText("Eve Moss").closest("tr")!;
    expect(within(open).getByText("Unassigned")).toBeInTheDocument();
  });

  it("approves a swap in place, dropping the review count without a reload", async () => {
    const { service, user } = setup(ALL, { "POST /api/swap-requests/sw1/approve": { status: 204 } });
    const row = (await screen.findByText("Ann Lee")).closest("tr")!;
    await user.click(within(row).getByRole("button", { name: "Approve" }));
    await waitFor(() => expect(screen.queryByText("Ann Lee")).not.toBeInTheDocument());
    expect(screen.getByRole("tab", { name: /Shift Swaps/ })).toHaveTextContent("1");
    expect(service.calls("GET /api/swap-requests")).toHaveLength(1);
    await user.click(screen.getByRole("button", { name: /^All/ }));
    expect(within(screen.getByText("Ann Lee").closest("tr")!).getByText("Approved")).toBeInTheDocument();
  });

  it("a refused swap decision shows the service's text and keeps the row", async () => {
    const text = "Dee Ford is already on this shift";
    const { user } = setup(ALL, {
      "POST /api/swap-requests/sw1/reject": { status: 409, body: { error: text } },
    });
    const row = (await screen.findByText("Ann Lee")).closest("tr")!;
    await user.click(within(row).getByRole("button", { name: "Reject" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(text);
    expect(within(row).getByText("Staff Accepted")).toBeInTheDocument();
    await user.click(within(screen.getByRole("alert")).getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });

  it("opens a swap's note by clicking the row, but not from its buttons", async () => {
    const { user } = setup(ALL, { "POST /api/swap-requests/sw1/reject": { status: 500 } });
    const row = (await screen.findByText("Ann Lee")).closest("tr")!;
    await user.click(within(row).getByRole("button", { name: "Reject" }));
    expect(screen.queryByText("“Family wedding”")).not.toBeInTheDocument();
    await user.click(within(row).getByText("Harbour"));
    expect(screen.getByText("“Family wedding”")).toBeInTheDocument();
    await user.click(within(row).getByText("Harbour"));
    expect(screen.queryByText("“Family wedding”")).not.toBeInTheDocument();
  });

  it("without the decision keys the rows show a dash, per kind", async () => {
    const { user } = setup(["requests.view", "claims.manage"]);
    await screen.findByText("Ann Lee");
    expect(screen.queryByRole("button", { name: "Approve" })).not.toBeInTheDocument();
    await user.click(screen.getByRole("tab", { name: /Open Shifts/ }));
    expect(screen.getAllByRole("button", { name: "Approve" })).toHaveLength(2);
    await user.click(screen.getByRole("tab", { name: /Time Off/ }));
    expect(screen.queryByRole("button", { name: "Approve" })).not.toBeInTheDocument();
  });

  it("shows both flags on a claim, approves it anyway and reloads every list", async () => {
    const { service, user } = setup(ALL, { "POST /api/claims/c1/approve": { status: 204 } });
    await screen.findByText("Ann Lee");
    await user.click(screen.getByRole("tab", { name: /Open Shifts/ }));
    const row = screen.getByText("Bo Park").closest("tr")!;
    expect(within(row).getByText("Outside availability")).toBeInTheDocument();
    expect(within(row).getByText("Overtime risk")).toBeInTheDocument();
    expect(screen.queryByText("Hal Ito")).not.toBeInTheDocument();
    await user.click(within(row).getByRole("button", { name: "Approve" }));
    await waitFor(() => expect(service.calls("GET /api/claims")).toHaveLength(2));
    expect(service.calls("GET /api/swap-requests")).toHaveLength(2);
    expect(service.calls("GET /api/time-off")).toHaveLength(2);
    expect(screen.queryByText("Loading…")).not.toBeInTheDocument();
  });

  it("a refused claim decision shows its text and still reloads", async () => {
    const { service, user } = setup(ALL, {
      "POST /api/claims/c2/decline": { status: 409, body: { error: "This claim was already declined" } },
    });
    await screen.findByText("Ann Lee");
    await user.click(screen.getByRole("tab", { name: /Open Shifts/ }));
    await user.click(
      within(screen.getByText("Gus Hill").closest("tr")!).getByRole("button", { name: "Decline" }),
    );
    expect(await screen.findByRole("alert")).toHaveTextContent("This claim was already declined");
    await waitFor(() => expect(service.calls("GET /api/claims")).toHaveLength(2));
  });

  it("approving time off over held shifts sends a null note and reads the notice; declining clears it", async () => {
    const { service, user } = setup(ALL, {
      "POST /api/time-off/to1/approve": { conflicting_shifts: [{ id: "a" }, { id: "b" }, { id: "c" }] },
      "POST /api/time-off/to1/decline": { status: 204 },
    });
    await screen.findByText("Ann Lee");
    await user.click(screen.getByRole("tab", { name: /Time Off/ }));
    const row = screen.getByText("Cy Diaz").closest("tr")!;
    expect(within(row).getByText("Mon 21 Dec")).toBeInTheDocument();
    expect(within(row).getByText("3 shifts assigned")).toBeInTheDocument();
    expect(within(row).getByText("Vacation")).toBeInTheDocument();
    await user.click(within(row).getByRole("button", { name: "Approve" }));
    expect(await screen.findByRole("status")).toHaveTextContent(
      "Approved — heads up: 3 shifts are still assigned to this person inside the range. Reassign or cancel them from the Schedule.",
    );
    expect(service.calls("POST /api/time-off/to1/approve")[0].body).toEqual({ manager_note: null });
    await user.click(
      within(screen.getByText("Cy Diaz").closest("tr")!).getByRole("button", { name: "Decline" }),
    );
    await waitFor(() => expect(screen.queryByText(/heads up/)).not.toBeInTheDocument());
  });

  it("searches across tabs with one text and names the empty state of the chip", async () => {
    const { user } = setup(ALL);
    await screen.findByText("Ann Lee");
    await user.type(screen.getByRole("searchbox"), "zzz");
    expect(screen.getByText("No swap requests found")).toBeInTheDocument();
    expect(screen.getByText("Nothing pending your approval.")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: /^Rejected/ }));
    expect(screen.getByText("Try adjusting the filter.")).toBeInTheDocument();
    await user.clear(screen.getByRole("searchbox"));
    await user.click(screen.getByRole("tab", { name: /Time Off/ }));
    await user.type(screen.getByRole("searchbox"), "VACATION");
    expect(screen.getByText("Cy Diaz")).toBeInTheDocument();
    expect(screen.getByText("1 request")).toBeInTheDocument();
  });

  it("a failed reload keeps the lists shown", async () => {
    const { service, user } = setup(ALL);
    await screen.findByText("Ann Lee");
    service.on("GET /api/time-off", { status: 500, body: { error: "down" } });
    await user.click(screen.getByRole("button", { name: "Refresh" }));
    await waitFor(() => expect(service.calls("GET /api/time-off")).toHaveLength(2));
    await waitFor(() => expect(screen.getByRole("button", { name: "Refresh" })).toBeEnabled());
    expect(screen.getByText("Ann Lee")).toBeInTheDocument();
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });
});
