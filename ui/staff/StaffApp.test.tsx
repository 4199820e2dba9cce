import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeService, type FakeRoute } from "../core/frame/testing/fakeService";
import { StaffApp } from "./StaffApp";
import type { TodayAnswer } from "./types";

function today(patch: Partial<TodayAnswer> = {}): TodayAnswer {
  const now = Date.now();
  return {
    clock_enabled: true,
    breaks_enabled: false,
    state: "out",
    open_shift_id: null,
    shifts: [
      {
        id: "sh1",
        start_at: new Date(now - 14 * 60_000 - 30_000).toISOString(),
        end_at: new Date(now + 4 * 3600_000).toISOString(),
        timezone: "UTC",
        location_name: "Depot",
        client_name: null,
        status: "published",
        is_late: true,
        fenced: true,
      },
    ],
    ...patch,
  };
}

function grantPosition(position: { latitude: number; longitude: number } | null) {
  const getCurrentPosition = vi.fn((ok: PositionCallback, fail?: PositionErrorCallback | null) => {
    if (position) ok({ coords: position } as GeolocationPosition);
    else fail?.({ code: 1, message: "denied" } as GeolocationPositionError);
  });
  vi.stubGlobal("navigator", { ...navigator, geolocation: { getCurrentPosition } });
}

function setup(routes: Record<string, FakeRoute> = {}) {
  const service = installFakeService({
    "POST /api/auth/staff-login": { token: "st", full_name: "Bo Park", staff_id: "b", org_id: "o1" },
    "GET /api/staff-app/today": today(),
    "GET /api/staff-app/no-shows": [],
    ...routes,
  });
  render(<StaffApp />);
  return { service, user: userEvent.setup() };
}

async function signIn(user: ReturnType<typeof userEvent.setup>) {
  await user.type(screen.getByLabelText("Email"), "bo@x.test");
  await user.type(screen.getByLabelText("Password"), "pw");
  await user.click(screen.getByRole("button", { name: "Sign in" }));
}

describe("StaffApp", () => {
  beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => {}));
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("signs in, shows today's shift with a ticking late banner, and clocks in with the position", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    grantPosition({ latitude: 51.5, longitude: -0.12 });
    const { service, user } = setup({ "POST /api/staff-app/punches": { status: 201, body: {} } });
    await signIn(user);
    expect(await screen.findByText("Late · 14 min")).toBeInTheDocument();
    expect(service.calls("POST /api/auth/staff-login")[0].body).toEqual({
      email: "bo@x.test",
      password: "pw",
    });
    expect(service.calls("GET /api/staff-app/today")[0].headers.Authorization).toBe("Bearer st");
    await act(() => vi.advanceTimersByTimeAsync(31_000));
    expect(screen.getByText("Late · 15 min")).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Clock in" }));
    await waitFor(() => expect(service.calls("POST /api/staff-app/punches")).toHaveLength(1));
    const body = service.calls("POST /api/staff-app/punches")[0].body as Record<string, unknown>;
    expect(body).toMatchObject({ event_type: "clock_in", shift_id: "sh1", latitude: 51.5, longitude: -0.12 });
    expect(body.device_id).toMatch(/^web-/);
    expect(typeof body.device_event_id).toBe("string");
  });

  it("shows a fence refusal with its distance and keeps the session", async () => {
    grantPosition({ latitude: 51.6, longitude: -0.12 });
    const { user } = setup({
      "POST /api/staff-app/punches": {
        status: 403,
        body: { error: "Too far from the site to clock in", distance_m: 1112.3, radius_m: 150 },
      },
    });
    await signIn(user);
    await user.click(await screen.findByRole("button", { name: "Clock in" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "Too far from the site to clock in You are 1112 m from the site; you need to be within 150 m.",
    );
    expect(screen.getByText("Bo Park")).toBeInTheDocument();
  });

  it("sends breaks without a position, and a refused position still sends the clock-out", async () => {
    grantPosition(null);
    const { service, user } = setup({
      "GET /api/staff-app/today": today({ state: "in", breaks_enabled: true, open_shift_id: "sh1" }),
      "POST /api/staff-app/punches": { status: 201, body: {} },
    });
    await signIn(user);
    await user.click(await screen.findByRole("button", { name: "Start break" }));
    await waitFor(() => expect(service.calls("POST /api/staff-app/punches")).toHaveLength(1));
    await user.click(await screen.findByRole("button", { name: "Clock out" }));
    await waitFor(() => expect(service.calls("POST /api/staff-app/punches")).toHaveLength(2));
    const [brk, out] = service
      .calls("POST /api/staff-app/punches")
      .map((r) => r.body as Record<string, unknown>);
    expect(brk).not.toHaveProperty("latitude");
    expect(out).toMatchObject({ event_type: "clock_out", shift_id: "sh1" });
    expect(out).not.toHaveProperty("latitude");
  });

  it("explains a missed shift with a reason and words", async () => {
    const missed = {
      id: "f1",
      start_at: "2026-12-14T09:00:00Z",
      end_at: "2026-12-14T17:00:00Z",
      timezone: "UTC",
      location_name: "Depot",
      client_name: null,
      staff_responded_at: null,
      staff_reason_code: null,
      staff_reason: null,
      resolution: "pending",
    };
    const { service, user } = setup({
      "GET /api/staff-app/no-shows": [missed, { ...missed, id: "f0", resolution: "excused" }],
      "POST /api/staff-app/no-shows/f1/explain": { status: 204 },
    });
    await signIn(user);
    const card = (await screen.findByText("Missed shifts")).parentElement!;
    const send = within(card).getByRole("button", { name: "Send explanation" });
    expect(send).toBeDisabled();
    await user.selectOptions(within(card).getByLabelText("What happened?"), "transport");
    await user.type(within(card).getByLabelText("In your own words (optional)"), " Bus cancelled ");
    await user.click(send);
    await waitFor(() => expect(service.calls("POST /api/staff-app/no-shows/f1/explain")).toHaveLength(1));
    expect(service.calls("POST /api/staff-app/no-shows/f1/explain")[0].body).toEqual({
      reason_code: "transport",
      reason: "Bus cancelled",
    });
  });

  it("goes back to sign-in when the staff session is refused", async () => {
    const { user } = setup({ "GET /api/staff-app/today": { status: 401, body: { error: "Sign in again" } } });
    await signIn(user);
    await waitFor(() => expect(screen.getByRole("button", { name: "Sign in" })).toBeInTheDocument());
    expect(localStorage.getItem("rotaly-staff-session")).toBeNull();
  });
});
