import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeService, type FakeRoute, type SeenRequest } from "../core/frame/testing/fakeService";
import { renderAt } from "../core/frame/testing/renderRoute";
import { sessionStore } from "../core/stores/sessionStore";
import { clearCachedAnswers } from "../core/transport";
import type { LateRow, PresenceRow } from "./types";
import WhosInPage, { BOARD_POLL_MS } from "./WhosInPage";

function presence(id: string, name: string, patch: Partial<PresenceRow> = {}): PresenceRow {
  return {
    staff_id: id,
    full_name: name,
    employment_type: null,
    is_clocked_in: false,
    on_break: false,
    clocked_in_at: null,
    location_name: null,
    client_id: null,
    client_name: null,
    shift_id: null,
    device_id: null,
    ...patch,
  };
}

const locations = [
  { id: "l1", name: "Depot", active: true },
  { id: "l2", name: "Harbour", active: true },
  { id: "l3", name: "Old yard", active: false },
];

/** Answers with an ETag, and 304 when the client already holds the current one. */
function tagged(current: () => { etag: string; body: unknown }): FakeRoute {
  return (request: SeenRequest) => {
    const { etag, body } = current();
    return request.headers["If-None-Match"] === etag
      ? { status: 304 }
      : { status: 200, body, headers: { ETag: etag } };
  };
}

function setup(role: "manager" | "office_user", routes: Record<string, FakeRoute> = {}) {
  sessionStore.setState({ orgId: "org-1", role, permissions: null, token: "t", userId: "u1" });
  const service = installFakeService({
    "GET /api/whos-in": [
      presence("a", "Ann Lee", {
        is_clocked_in: true,
        clocked_in_at: new Date(Date.now() - 125 * 60_000).toISOString(),
        location_name: "Depot",
        device_id: "phone-1",
        employment_type: "part-time",
      }),
      presence("b", "Bo Park", { location_name: "Depot" }),
      presence("c", "Cy Diaz", {
        is_clocked_in: true,
        on_break: true,
        clocked_in_at: new Date().toISOString(),
        location_name: "Harbour",
        shift_id: "s9",
      }),
    ],
    "GET /api/locations": locations,
    "GET /api/attendance/late": [],
    ...routes,
  });
  renderAt("/whos-in", <WhosInPage />);
  return { service };
}

const rowOf = (name: string) => screen.getByText(name).closest("tr")!;

describe("WhosInPage", () => {
  beforeEach(() => {
    clearCachedAnswers();
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("shows counters, states, time and source, and filters by status, location name and search", async () => {
    setup("manager");
    await screen.findByText("Ann Lee");
    expect(screen.getByText("On site", { selector: "div" }).nextSibling).toHaveTextContent("2");
    expect(screen.getByText("Not in", { selector: "div" }).nextSibling).toHaveTextContent("1");
    expect(screen.getByText("Total staff").nextSibling).toHaveTextContent("3");

    const ann = rowOf("Ann Lee");
    expect(within(ann).getByText("2h 5m")).toBeInTheDocument();
    expect(within(ann).getByText("Mobile")).toBeInTheDocument();
    expect(within(ann).getByText("Part-Time")).toBeInTheDocument();
    expect(within(ann).getByText("AL")).toBeInTheDocument();
    expect(within(rowOf("Cy Diaz")).getByText("On break")).toBeInTheDocument();
    expect(within(rowOf("Cy Diaz")).getByText("Manual")).toBeInTheDocument();
    expect(within(rowOf("Bo Park")).getAllByText("—")).toHaveLength(2);

    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "All locations" }));
    const menu = screen.getByRole("menu");
    expect(within(menu).queryByText("Old yard")).not.toBeInTheDocument();
    await user.click(within(menu).getByRole("menuitem", { name: "Depot" }));
    expect(screen.queryByText("Cy Diaz")).not.toBeInTheDocument();
    await user.click(
      within(screen.getByRole("group", { name: "Status" })).getByRole("button", { name: "On site" }),
    );
    expect(screen.getByText("Ann Lee")).toBeInTheDocument();
    expect(screen.queryByText("Bo Park")).not.toBeInTheDocument();
    await user.type(screen.getByRole("searchbox"), "zed");
    expect(screen.getByText("No staff match your filters.")).toBeInTheDocument();
  });

  it("clocks a person in with no shift and out with the row's shift, then reloads", async () => {
    const { service } = setup("manager", {
      "POST /api/clock-admin/in": { status: 204 },
      "POST /api/clock-admin/out": { status: 204 },
    });
    await screen.findByText("Bo Park");
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Clock in Bo Park" }));
    await waitFor(() => expect(service.calls("GET /api/whos-in")).toHaveLength(2));
    expect(service.calls("POST /api/clock-admin/in")[0].body).toEqual({ org_id: "org-1", staff_id: "b" });
    await user.click(screen.getByRole("button", { name: "Clock out Cy Diaz" }));
    await waitFor(() => expect(service.calls("POST /api/clock-admin/out")).toHaveLength(1));
    expect(service.calls("POST /api/clock-admin/out")[0].body).toEqual({
      org_id: "org-1",
      staff_id: "c",
      shift_id: "s9",
    });
  });

  it("offers no clock actions without staff.manage", async () => {
    setup("office_user");
    await screen.findByText("Bo Park");
    expect(screen.queryByRole("button", { name: /^Clock in/ })).not.toBeInTheDocument();
  });

  it("polls every few seconds with the last ETag, keeps its rows on 304 and shows a change", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    let board = { etag: '"v1"', body: [presence("a", "Ann Lee")] as PresenceRow[] };
    const { service } = setup("manager", { "GET /api/whos-in": tagged(() => board) });
    await screen.findByText("Ann Lee");

    await act(() => vi.advanceTimersByTimeAsync(BOARD_POLL_MS));
    await waitFor(() => expect(service.calls("GET /api/whos-in")).toHaveLength(2));
    expect(service.calls("GET /api/whos-in")[1].headers["If-None-Match"]).toBe('"v1"');
    expect(within(rowOf("Ann Lee")).getByText("Not in")).toBeInTheDocument();
    expect(service.calls("GET /api/locations")).toHaveLength(1);

    board = {
      etag: '"v2"',
      body: [presence("a", "Ann Lee", { is_clocked_in: true, clocked_in_at: new Date().toISOString() })],
    };
    await act(() => vi.advanceTimersByTimeAsync(BOARD_POLL_MS));
    await waitFor(() => expect(within(rowOf("Ann Lee")).getByText("On site")).toBeInTheDocument());
  });

  it("marks a late person in amber and ticks the minutes each second", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const start = Date.now() - (12 * 60_000 + 58_000);
    const late: LateRow[] = [
      {
        shift_id: "s1",
        staff_id: "b",
        staff_name: "Bo Park",
        minutes_late: 12,
        location_name: null,
        client_name: null,
        start_at: new Date(start).toISOString(),
      },
    ];
    setup("manager", { "GET /api/attendance/late": late });
    expect(await screen.findByText("Late · 12 min")).toBeInTheDocument();
    await act(() => vi.advanceTimersByTimeAsync(3_000));
    expect(screen.getByText("Late · 13 min")).toBeInTheDocument();
  });
});
