import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { sessionStore } from "../../core/stores/sessionStore";
import { fakeService, refused } from "../testing/fakeService";
import type { ShiftDetail } from "../types";
import { ScheduleList } from "./ScheduleList";

function row(id: string, status: ShiftDetail["status"], patch: Partial<ShiftDetail> = {}): ShiftDetail {
  return {
    shift_id: id,
    start_at: "2030-06-02T09:00:00.000Z",
    end_at: "2030-06-02T17:00:00.000Z",
    actual_start_at: null,
    actual_end_at: null,
    status,
    series_id: null,
    location_id: null,
    location_name: "North",
    client_name: "Ada",
    service_type_name: "Care",
    staff_names: null,
    open_for_pickup: false,
    notes: null,
    payroll_approved: false,
    billing_approved: false,
    ...patch,
  };
}

const rows = [
  row("d1", "draft"),
  row("p1", "published", {
    staff_names: "Bea Lo, Cy Po, Di Wu, Ed Xu, Flo Yi",
    actual_start_at: "2030-06-02T09:00:00.000Z",
  }),
  row("d2", "draft", { open_for_pickup: true }),
];

function setup(routes: Record<string, unknown> = {}) {
  const service = fakeService({ "GET /api/shifts/details": rows, ...routes });
  render(<ScheduleList refresh={0} onOpenShift={vi.fn()} />);
  return { service, user: userEvent.setup() };
}

describe("ScheduleList", () => {
  beforeEach(() => sessionStore.setState({ orgId: "org-1", role: "scheduler", permissions: null }));
  afterEach(() => vi.unstubAllGlobals());

  it("draws staff badges, the open marker and the worked state", async () => {
    setup();
    await screen.findByText("3 shifts");
    const [, p1, d2] = screen.getAllByRole("row").slice(1);
    expect(within(p1).getAllByTitle(/^(Bea Lo|Cy Po|Di Wu|Ed Xu)$/)).toHaveLength(4);
    expect(p1).toHaveTextContent("+1");
    expect(within(p1).getByTitle("Clocked in, not yet clocked out")).toHaveTextContent("Clocked in");
    expect(d2).toHaveTextContent("OPEN");
  });

  it("publishes only the drafts of the selection, then empties it and reloads", async () => {
    const { service, user } = setup({
      "POST /api/shifts/d1/publish": undefined,
      "POST /api/shifts/d2/publish": undefined,
    });
    await screen.findByText("3 shifts");
    await user.click(screen.getByRole("checkbox", { name: "Select page" }));
    const toolbar = screen.getByRole("toolbar", { name: "Selected shifts" });
    expect(toolbar).toHaveTextContent("3 shifts selected");
    await user.click(within(toolbar).getByRole("button", { name: "Publish 2 drafts" }));
    await waitFor(() => expect(screen.queryByRole("toolbar")).toBeNull());
    const published = service.requests.filter((r) => r.path.endsWith("/publish"));
    expect(published.map((r) => [r.path, r.body])).toEqual([
      ["/api/shifts/d1/publish", { scope: "this_only" }],
      ["/api/shifts/d2/publish", { scope: "this_only" }],
    ]);
    expect(service.sent("GET", "/api/shifts/details")).toHaveLength(2);
  });

  it("cancels the selection as one change set and offers Undo, showing the service's refusal", async () => {
    const refusal =
      "The shift Sun 2 Jun 09:00–17:00 cannot be put back: it was updated by Ann Lee at 14:02. Nothing was undone.";
    const { service, user } = setup({
      "DELETE /api/shifts/d1": undefined,
      "DELETE /api/shifts/p1": undefined,
      "DELETE /api/shifts/d2": undefined,
    });
    await screen.findByText("3 shifts");
    await user.click(screen.getByRole("checkbox", { name: "Select page" }));
    await user.click(screen.getByRole("button", { name: "Delete 3" }));
    expect(
      screen.getByText(
        /You can undo this for a minute from the message that follows, or later from the audit log\./,
      ),
    ).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Delete" }));
    await screen.findByText("Cancelled 3 shifts.");
    const removed = service.requests.filter((r) => r.method === "DELETE");
    expect(removed).toHaveLength(3);
    const set = removed[0].changeSet ?? "";
    expect(set).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(removed.every((r) => r.changeSet === set && (r.body as { mode: string }).mode === "cancel")).toBe(
      true,
    );

    // The service refuses: its text shows where Undo was clicked.
    service.answer(`POST /api/change-sets/${set}/undo`, refused(409, refusal));
    await user.click(screen.getByRole("button", { name: "Undo" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(refusal);
  });

  it("keeps the selection and does not reload when an approval fails", async () => {
    const { service, user } = setup({ "POST /api/shifts/approve": refused(403, "Not allowed") });
    await screen.findByText("3 shifts");
    await user.click(screen.getAllByRole("checkbox", { name: "Select shift" })[1]);
    await user.click(screen.getByRole("button", { name: "Payroll" }));
    await waitFor(() => expect(service.sent("POST", "/api/shifts/approve")).toHaveLength(1));
    expect(service.sent("POST", "/api/shifts/approve")[0].body).toEqual({
      shift_ids: ["p1"],
      approval_type: "payroll",
      approved: true,
    });
    expect(screen.getByRole("toolbar", { name: "Selected shifts" })).toHaveTextContent("1 shift selected");
    expect(service.sent("GET", "/api/shifts/details")).toHaveLength(1);
  });

  it("empties the selection when the search changes", async () => {
    const { user } = setup();
    await screen.findByText("3 shifts");
    await user.click(screen.getAllByRole("checkbox", { name: "Select shift" })[0]);
    await user.type(screen.getByPlaceholderText("Search shifts…"), "cy p");
    expect(screen.queryByRole("toolbar")).toBeNull();
    expect(screen.getByText("1 shift")).toBeInTheDocument();
  });
});
