import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeService, type FakeRoute } from "../core/frame/testing/fakeService";
import { StaffRequests } from "./StaffRequests";
import type { MyRequests } from "./types";
import { todayInZone } from "../core/time";

/** A date some days after today, so the requests stay inside the allowed year. */
function plusDays(days: number): string {
  const [y, m, d] = todayInZone().split("-").map(Number);
  return new Date(Date.UTC(y, m - 1, d + days)).toISOString().slice(0, 10);
}

const session = { token: "st", full_name: "Bo Park", staff_id: "b", org_id: "o1" };
const later = (days: number, hour: number) => new Date(Date.UTC(2030, 0, 10 + days, hour)).toISOString();

function requests(patch: Partial<MyRequests> = {}): MyRequests {
  return {
    time_off: [
      {
        id: "t1",
        start_date: "2030-02-01",
        end_date: "2030-02-03",
        kind: "vacation",
        reason: null,
        status: "approved",
      },
    ],
    swaps: [
      {
        id: "w1",
        shift_id: "x1",
        status: "pending",
        requester_name: "Ann Lee",
        target_name: "Bo Park",
        shift_start_at: later(1, 9),
        shift_end_at: later(1, 17),
        timezone: "UTC",
        location_name: "Harbour",
        note: "Family wedding",
        mine: false,
      },
    ],
    claims: [],
    open_shifts: [
      { id: "o1", start_at: later(2, 9), end_at: later(2, 17), timezone: "UTC", location_name: "Depot" },
    ],
    my_shifts: [
      { id: "m1", start_at: later(3, 9), end_at: later(3, 17), timezone: "UTC", location_name: "Depot" },
    ],
    time_off_enabled: true,
    ...patch,
  };
}

function setup(routes: Record<string, FakeRoute> = {}, data: MyRequests = requests()) {
  const service = installFakeService({
    "GET /api/staff-app/requests": {
      swaps: data.swaps.filter((s) => s.mine),
      claims: data.claims,
      time_off: data.time_off,
      time_off_enabled: data.time_off_enabled,
    },
    "GET /api/staff-app/swap-offers": data.swaps.filter((s) => !s.mine),
    "GET /api/staff-app/open-shifts": data.open_shifts.map(({ id, ...rest }) => ({ ...rest, shift_id: id })),
    "GET /api/staff-app/my-shifts": data.my_shifts,
    "GET /api/staff-app/notifications": [
      {
        id: "n1",
        kind: "time_off_approved",
        title: "Time off approved",
        body: "Enjoy the break",
        shift_id: null,
        created_at: later(0, 8),
        read_at: null,
      },
    ],
    ...routes,
  });
  const onSignOut = vi.fn();
  render(<StaffRequests session={session} onSignOut={onSignOut} />);
  return { service, onSignOut, user: userEvent.setup() };
}

describe("StaffRequests", () => {
  beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => {}));
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("shows my notifications and marks one read when tapped", async () => {
    const { service, user } = setup({ "POST /api/staff-app/notifications/n1/read": { status: 204 } });
    await user.click(await screen.findByRole("button", { name: /Time off approved/ }));
    await waitFor(() => expect(service.calls("POST /api/staff-app/notifications/n1/read")).toHaveLength(1));
    expect(service.calls("POST /api/staff-app/notifications/n1/read")[0].headers).toMatchObject({
      Authorization: "Bearer st",
    });
  });

  it("answers an offer, claims an open shift and offers one of mine to anyone", async () => {
    const { service, user } = setup({
      "POST /api/staff-app/swap-requests/w1/accept": { status: 204 },
      "POST /api/staff-app/claims": { status: 201, body: {} },
      "POST /api/staff-app/swap-requests": { status: 201, body: {} },
    });
    const offers = (await screen.findByRole("heading", { name: "Shifts offered to you" })).closest(
      "section",
    )!;
    expect(within(offers).getByText(/From Ann Lee · Harbour/)).toBeInTheDocument();
    await user.click(within(offers).getByRole("button", { name: "Accept" }));
    expect(await screen.findByRole("status")).toHaveTextContent("Accepted — a manager confirms it.");
    const open = screen.getByRole("heading", { name: "Open shifts" }).closest("section")!;
    await user.click(within(open).getByRole("button", { name: "Claim" }));
    await waitFor(() => expect(service.calls("POST /api/staff-app/claims")).toHaveLength(1));
    expect(service.calls("POST /api/staff-app/claims")[0].body).toEqual({ shift_id: "o1", note: null });
    const mine = screen.getByRole("heading", { name: "Offer one of my shifts" }).closest("section")!;
    await user.click(within(mine).getByRole("button", { name: "Offer" }));
    await waitFor(() => expect(service.calls("POST /api/staff-app/swap-requests")).toHaveLength(1));
    expect(service.calls("POST /api/staff-app/swap-requests")[0].body).toEqual({
      shift_id: "m1",
      target_staff_id: null,
      note: null,
    });
  });

  it("asks for time off, refusing a backwards range before sending and showing the service's refusal", async () => {
    const { service, user } = setup({
      "POST /api/staff-app/time-off": {
        status: 409,
        body: { error: "This overlaps your approved time off" },
      },
    });
    const form = (await screen.findByRole("heading", { name: "Ask for time off" })).closest("section")!;
    const first = within(form).getByLabelText("First day");
    const last = within(form).getByLabelText("Last day");
    await user.clear(first);
    await user.type(first, plusDays(10));
    await user.clear(last);
    await user.type(last, plusDays(9));
    await user.click(within(form).getByRole("button", { name: "Ask for time off" }));
    expect(within(form).getByRole("alert")).toHaveTextContent("The last day cannot be before the first.");
    expect(service.calls("POST /api/staff-app/time-off")).toHaveLength(0);
    await user.clear(last);
    await user.type(last, plusDays(11));
    await user.selectOptions(within(form).getByLabelText("Kind"), "personal");
    await user.click(within(form).getByRole("button", { name: "Ask for time off" }));
    expect(await screen.findByText("This overlaps your approved time off")).toBeInTheDocument();
    expect(service.calls("POST /api/staff-app/time-off")[0].body).toEqual({
      start_date: plusDays(10),
      end_date: plusDays(11),
      kind: "personal",
      reason: null,
    });
  });

  it("withdraws approved time off that has not begun; hides the form when the workplace switched it off", async () => {
    const { service, user } = setup(
      { "POST /api/staff-app/time-off/t1/cancel": { status: 204 } },
      requests({ time_off_enabled: false }),
    );
    const mine = (await screen.findByRole("heading", { name: "My requests" })).closest("section")!;
    expect(screen.queryByRole("heading", { name: "Ask for time off" })).toBeNull();
    expect(within(mine).getByText(/Approved/)).toBeInTheDocument();
    await user.click(within(mine).getByRole("button", { name: "Withdraw" }));
    await waitFor(() => expect(service.calls("POST /api/staff-app/time-off/t1/cancel")).toHaveLength(1));
  });
});
