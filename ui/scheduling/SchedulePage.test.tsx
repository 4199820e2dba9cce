import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { addDays, format, startOfDay } from "date-fns";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { sessionStore } from "../core/stores/sessionStore";
import SchedulePage from "./SchedulePage";
import { fakeService, refused } from "./testing/fakeService";
import type { Shift } from "./types";

const today = startOfDay(new Date());
const dayKey = (d: Date) => format(d, "yyyy-MM-dd");
// The organisation's zone is UTC, so 09:00 UTC of today's date is the wall-clock start.
const at = (d: Date, hour: number) => `${dayKey(d)}T${String(hour).padStart(2, "0")}:00:00.000Z`;

function shift(patch: Partial<Shift>): Shift {
  return {
    id: "s1",
    org_id: "org-1",
    start_at: at(today, 9),
    end_at: at(today, 17),
    status: "draft",
    series_id: null,
    client_id: null,
    service_type_id: null,
    location_id: null,
    notes: "Bring keys",
    break_minutes: null,
    open_for_pickup: false,
    cancellation_reason: null,
    ...patch,
  };
}

function setup(shifts: Shift[], routes: Record<string, unknown> = {}) {
  const service = fakeService({
    "GET /api/settings/timezone": "UTC",
    "GET /api/locations": [],
    "GET /api/staff": [
      { id: "ann", full_name: "Ann Lee", active: true, employment_type: "Casual" },
      { id: "bob", full_name: "Bob Ray", active: true, employment_type: null },
    ],
    "GET /api/clients": [],
    "GET /api/shifts": shifts,
    "GET /api/shifts/assignments": [{ shift_id: "s1", staff_id: "ann" }],
    "GET /api/shifts/segments": [],
    ...routes,
  });
  render(
    <MemoryRouter>
      <SchedulePage />
    </MemoryRouter>,
  );
  return { service, user: userEvent.setup() };
}

function drop(row: string, day: Date, from: string) {
  const cell = document.querySelector(`[data-row="${row}"] [data-day="${dayKey(day)}"]`)!;
  const data = JSON.stringify({ shiftId: "s1", row: from });
  fireEvent.drop(cell, { dataTransfer: { getData: () => data, types: ["application/json"] } });
}

describe("staff board drops", () => {
  beforeEach(() => sessionStore.setState({ orgId: "org-1", role: "scheduler", permissions: null }));
  afterEach(() => vi.unstubAllGlobals());

  it("reassigns between rows: assign the new person, then unassign the old, and warns of missing skills", async () => {
    const { service, user } = setup([shift({})], {
      "POST /api/shifts/s1/assignments": { missing_skills: ["CPR", "Hoist"] },
      "DELETE /api/shifts/s1/assignments/ann": undefined,
    });
    await screen.findByText("9:00am–5:00pm");
    drop("bob", today, "ann");
    const dialog = await screen.findByRole("alertdialog", { name: "Update shift?" });
    expect(dialog).toHaveTextContent("Reassign it from Ann Lee to Bob Ray.");
    const before = service.requests.length;
    await user.click(within(dialog).getByRole("button", { name: "Update shift" }));

    expect(await screen.findByText("Assigned, but missing skills: CPR, Hoist")).toBeInTheDocument();
    const writes = service.requests.slice(before).filter((r) => r.method !== "GET");
    expect(writes.map((r) => `${r.method} ${r.path}`)).toEqual([
      "POST /api/shifts/s1/assignments",
      "DELETE /api/shifts/s1/assignments/ann",
    ]);
    expect(writes[0].body).toEqual({ staff_id: "bob" });
    expect(writes[1].query).toBe("");
  });

  it("moving a series shift to another day asks the scope and keeps the other fields", async () => {
    const { service, user } = setup([shift({ series_id: "ser-1" })], { "PUT /api/shifts/s1": undefined });
    await screen.findByText(/9:00am–5:00pm/);
    drop("ann", addDays(today, 2), "ann");
    await user.click(await screen.findByRole("button", { name: /This and following shifts/ }));
    await waitFor(() => expect(service.sent("PUT", "/api/shifts/s1")).toHaveLength(1));
    expect(service.sent("PUT", "/api/shifts/s1")[0].body).toEqual({
      start_at: at(addDays(today, 2), 9),
      end_at: at(addDays(today, 2), 17),
      notes: "Bring keys",
      break_minutes: null,
      scope: "this_and_future",
    });
  });

  it("does nothing on the card's own cell and shows a refusal in a red bar", async () => {
    const { service, user } = setup([shift({})], {
      "PUT /api/shifts/s1": refused(409, "Past the edit cutoff"),
    });
    await screen.findByText("9:00am–5:00pm");
    drop("ann", today, "ann");
    expect(screen.queryByRole("alertdialog")).toBeNull();

    drop("ann", addDays(today, 1), "ann");
    const dialog = await screen.findByRole("alertdialog", { name: "Update shift?" });
    expect(dialog).toHaveTextContent(
      `Move it from ${format(today, "EEE, MMM d")} to ${format(addDays(today, 1), "EEE, MMM d")} (9:00am–5:00pm).`,
    );
    await user.click(within(dialog).getByRole("button", { name: "Update shift" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Past the edit cutoff");
    expect(service.sent("PUT", "/api/shifts/s1")).toHaveLength(1);
    await user.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
