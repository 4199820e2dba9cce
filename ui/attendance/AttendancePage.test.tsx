import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeService, type FakeRoute } from "../core/frame/testing/fakeService";
import { renderAt } from "../core/frame/testing/renderRoute";
import { sessionStore } from "../core/stores/sessionStore";
import { clearCachedAnswers } from "../core/transport";
import AttendancePage from "./AttendancePage";
import type { NoShowFlag } from "./types";

function flag(name: string, patch: Partial<NoShowFlag> = {}): NoShowFlag {
  const id = name.split(" ")[0].toLowerCase();
  return {
    id,
    staff_id: `s-${id}`,
    staff_name: name,
    start_at: "2026-12-14T14:00:00Z",
    end_at: "2026-12-14T22:00:00Z",
    timezone: "UTC",
    client_name: null,
    location_name: null,
    service_type_name: null,
    flagged_at: new Date().toISOString(),
    source: "auto",
    staff_responded_at: null,
    staff_reason_code: null,
    staff_reason: null,
    resolution: "pending",
    resolved_by_name: null,
    resolution_note: null,
    ...patch,
  };
}

const pending = [
  flag("Ann Lee", { location_name: "Depot" }),
  flag("Bo Park", {
    source: "manual",
    staff_responded_at: "2026-12-15T08:00:00Z",
    staff_reason_code: "forgot_to_clock_in",
    staff_reason: "Badge reader was down",
    client_name: "Mrs Hale",
  }),
];
const decided = flag("Cy Diaz", {
  resolution: "excused",
  resolved_by_name: "Mia Boss",
  resolution_note: "Doctor's note",
});

function setup(role: "manager" | "office_user", routes: Record<string, FakeRoute> = {}) {
  sessionStore.setState({ orgId: "org-1", role, permissions: null, token: "t", userId: "u1" });
  const service = installFakeService({
    "GET /api/no-shows": (r) => (r.path.includes("resolution=pending") ? pending : [decided]),
    "GET /api/no-shows/summary": { pending: 2, unexcused: 4, excused: 1, worked: 3 },
    "GET /api/attendance/late": [],
    "POST /api/no-shows/bo/resolve": { status: 204 },
    "POST /api/no-shows/cy/resolve": { status: 204 },
    ...routes,
  });
  renderAt("/attendance", <AttendancePage />);
  return { service, user: userEvent.setup() };
}

describe("AttendancePage", () => {
  beforeEach(() => {
    clearCachedAnswers();
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("lists pending flags with their explanation, counters from the summary, and no late band", async () => {
    const { service } = setup("manager");
    await screen.findByText("Ann Lee");
    expect(service.calls("GET /api/no-shows")[0].path).toBe("/api/no-shows?resolution=pending");
    expect(screen.getByText("Unexcused (90d)").nextSibling).toHaveTextContent("4");
    const ann = screen.getByText("Ann Lee").closest("tr")!;
    expect(within(ann).getByText("No response yet")).toBeInTheDocument();
    expect(within(ann).getByText("Depot")).toBeInTheDocument();
    const bo = screen.getByText("Bo Park").closest("tr")!;
    expect(within(bo).getByText("Was there — forgot to clock in")).toBeInTheDocument();
    expect(within(bo).getByText(/· by a manager/)).toBeInTheDocument();
    expect(screen.queryByText(/Running late now/)).not.toBeInTheDocument();
  });

  it("sends resolution=all for All and says Nothing here. when empty", async () => {
    const { service, user } = setup("manager", {
      "GET /api/no-shows": (r) => (r.path.includes("resolution=pending") ? [] : []),
    });
    expect(await screen.findByText("Nothing to review — no missed shifts outstanding.")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "All" }));
    await waitFor(() =>
      expect(service.calls("GET /api/no-shows").at(-1)?.path).toBe("/api/no-shows?resolution=all"),
    );
    expect(await screen.findByText("Nothing here.")).toBeInTheDocument();
  });

  it("keeps Save disabled on a pending flag until an outcome is chosen, and leaves a blank note out", async () => {
    const { service, user } = setup("manager");
    await screen.findByText("Bo Park");
    await user.click(
      within(screen.getByText("Bo Park").closest("tr")!).getByRole("button", { name: "Review" }),
    );
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByText("Their explanation")).toBeInTheDocument();
    expect(within(dialog).getByText("Badge reader was down")).toBeInTheDocument();
    const save = within(dialog).getByRole("button", { name: "Save outcome" });
    expect(save).toBeDisabled();
    await user.click(within(dialog).getByRole("radio", { name: /They actually worked it/ }));
    await user.type(within(dialog).getByPlaceholderText("What was agreed, who was told…"), "   ");
    await user.click(save);
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    expect(service.calls("POST /api/no-shows/bo/resolve")[0].body).toEqual({ resolution: "worked" });
    expect(service.calls("GET /api/no-shows/summary")).toHaveLength(2);
  });

  it("opens a decided flag with its outcome and note, and a failed save keeps the dialog", async () => {
    const { service, user } = setup("manager", {
      "POST /api/no-shows/cy/resolve": { status: 500, body: { error: "boom" } },
    });
    await screen.findByText("Ann Lee");
    await user.click(screen.getByRole("button", { name: "Excused" }));
    await screen.findByText("Cy Diaz");
    expect(screen.getByText("Mia Boss · Doctor's note")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Change" }));
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByRole("radio", { name: /Excused/ })).toHaveAttribute("aria-checked", "true");
    expect(within(dialog).getByDisplayValue("Doctor's note")).toBeInTheDocument();
    await user.click(within(dialog).getByRole("button", { name: "Save outcome" }));
    await waitFor(() => expect(service.calls("POST /api/no-shows/cy/resolve")).toHaveLength(1));
    expect(service.calls("POST /api/no-shows/cy/resolve")[0].body).toEqual({
      resolution: "excused",
      note: "Doctor's note",
    });
    expect(screen.getByRole("dialog")).toBeInTheDocument();
  });

  it("removes a flag after the confirmation, and not when it is cancelled", async () => {
    const { service, user } = setup("manager", { "DELETE /api/no-shows/ann": { status: 204 } });
    await screen.findByText("Ann Lee");
    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    const bin = within(screen.getByText("Ann Lee").closest("tr")!).getByRole("button", {
      name: "Remove flag — this wasn't a no-show",
    });
    await user.click(bin);
    expect(service.calls("DELETE /api/no-shows/ann")).toHaveLength(0);
    await user.click(bin);
    expect(confirm).toHaveBeenLastCalledWith(
      "Remove the missed-shift flag for Ann Lee? The shift goes back to scheduled.",
    );
    await waitFor(() => expect(service.calls("DELETE /api/no-shows/ann")).toHaveLength(1));
  });

  it("shows the late band with minutes and place, and no actions without shifts.edit", async () => {
    setup("office_user", {
      "GET /api/attendance/late": [
        {
          shift_id: "s1",
          staff_id: "d",
          staff_name: "Di Ross",
          minutes_late: 7,
          location_name: "Depot",
          client_name: null,
        },
      ],
    });
    const band = await screen.findByRole("region", { name: "Running late now" });
    expect(within(band).getByText("Running late now (1)")).toBeInTheDocument();
    expect(within(band).getByText("7 min late")).toBeInTheDocument();
    expect(within(band).getByText("Depot")).toBeInTheDocument();
    await screen.findByText("Ann Lee");
    expect(screen.queryByRole("button", { name: "Review" })).not.toBeInTheDocument();
  });
});
