import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeService, type FakeRoute } from "../core/frame/testing/fakeService";
import { renderAt } from "../core/frame/testing/renderRoute";
import { sessionStore } from "../core/stores/sessionStore";
import { ClockHistoryDialog } from "./ClockHistoryDialog";
import type { HistoryEvent } from "./types";

const shift = {
  shift_id: "s1",
  shift_start_at: "2026-12-14T14:00:00Z",
  shift_end_at: "2026-12-14T22:00:00Z",
  timezone: "America/New_York",
  location_name: "Depot",
};

const events: HistoryEvent[] = [
  {
    id: "e1",
    staff_id: "a",
    staff_name: "Ann Lee",
    event_type: "clock_in",
    occurred_at: "2026-12-14T14:00:00Z",
    is_adjusted: true,
    original_occurred_at: "2026-12-14T14:12:00Z",
    adjusted_by_name: "Mia Boss",
    ...shift,
  },
  {
    id: "e2",
    staff_id: "a",
    staff_name: "Ann Lee",
    event_type: "clock_out",
    occurred_at: "2026-12-14T18:00:00Z",
    is_adjusted: false,
    original_occurred_at: null,
    adjusted_by_name: null,
    deleted_at: "2026-12-14T19:00:00Z",
    deleted_by_name: "Mia Boss",
    ...shift,
  },
];

function setup(role: "manager" | "office_user", routes: Record<string, FakeRoute> = {}) {
  sessionStore.setState({ orgId: "org-1", role, permissions: null, token: "t", userId: "u1" });
  const service = installFakeService({ "GET /api/staff/a/clock-events": events, ...routes });
  const onChanged = vi.fn();
  renderAt(
    "/",
    <ClockHistoryDialog staffId="a" staffName="Ann Lee" onClose={() => {}} onChanged={onChanged} />,
  );
  return { service, onChanged, user: userEvent.setup() };
}

describe("ClockHistoryDialog", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("shows a correction as a diff in the shift's zone, and a deleted punch struck through", async () => {
    const { service } = setup("office_user");
    expect(await screen.findByText("09:12 → 09:00")).toBeInTheDocument();
    expect(screen.getByText(/Corrected by Mia Boss/)).toBeInTheDocument();
    expect(screen.getByText("13:00")).toHaveClass("line-through");
    expect(screen.getByText(/Deleted by Mia Boss/)).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: /Mon, Dec 14 · 09:00–17:00 EST/ })).toBeInTheDocument();
    expect(service.requests[0].path).toMatch(/^\/api\/staff\/a\/clock-events\?from=2/);
    expect(screen.queryByRole("button", { name: /Edit/ })).not.toBeInTheDocument();
  });

  it("moves a punch to a typed time in the shift's zone, and adds a missed clock-out", async () => {
    const { service, onChanged, user } = setup("manager", {
      "POST /api/clock-events/e1/adjust": { status: 204 },
      "POST /api/clock-admin/out": { status: 204 },
    });
    await screen.findByText("09:12 → 09:00");
    await user.click(screen.getByRole("button", { name: "Edit clock in" }));
    const time = screen.getByLabelText("New time");
    await user.clear(time);
    await user.type(time, "08:55");
    await user.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(service.calls("POST /api/clock-events/e1/adjust")).toHaveLength(1));
    expect(service.calls("POST /api/clock-events/e1/adjust")[0].body).toEqual({
      new_time: "2026-12-14T13:55:00.000Z",
    });
    expect(onChanged).toHaveBeenCalled();

    await user.click(screen.getByRole("button", { name: "Add missed punch" }));
    const form = screen.getByRole("button", { name: "Add punch" }).closest("form")!;
    await user.selectOptions(within(form).getByRole("combobox"), "out");
    await user.type(within(form).getByLabelText("Time of the missed punch"), "17:00");
    await user.click(within(form).getByRole("button", { name: "Add punch" }));
    await waitFor(() => expect(service.calls("POST /api/clock-admin/out")).toHaveLength(1));
    expect(service.calls("POST /api/clock-admin/out")[0].body).toEqual({
      org_id: "org-1",
      staff_id: "a",
      shift_id: "s1",
      occurred_at: "2026-12-14T22:00:00.000Z",
    });
  });

  it("shows the service's refusal of a correction and keeps the history", async () => {
    const { user } = setup("manager", {
      "DELETE /api/clock-events/e1": {
        status: 409,
        body: { error: "That would leave a clock-out with nothing open" },
      },
    });
    await screen.findByText("09:12 → 09:00");
    vi.spyOn(window, "confirm").mockReturnValue(true);
    await user.click(screen.getByRole("button", { name: "Delete clock in" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "That would leave a clock-out with nothing open",
    );
    expect(screen.getByText("09:12 → 09:00")).toBeInTheDocument();
  });
});
