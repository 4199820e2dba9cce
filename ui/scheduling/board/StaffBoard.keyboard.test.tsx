import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { RangeAssignment, Shift } from "../types";
import type { BoardStaff } from "./boardModel";
import { StaffBoard, type StaffBoardProps } from "./StaffBoard";
import { cacheZoneOps } from "./zoneOps";

// Eligibility asked while dragging: everyone fits.
vi.mock("../api", () => ({ getEligibility: vi.fn(async () => []) }));

const zones = { ...cacheZoneOps(), zoneOf: () => "UTC" };
const WEEK = new Date(2026, 2, 2); // Monday 2 March 2026

const shift = (id: string, start: string, end: string, series: string | null = null): Shift => ({
  id,
  org_id: "org-1",
  start_at: start,
  end_at: end,
  status: "draft",
  series_id: series,
  client_id: null,
  service_type_id: null,
  location_id: null,
  notes: null,
  break_minutes: null,
  open_for_pickup: false,
  cancellation_reason: null,
});

const STAFF: BoardStaff[] = [
  { id: "ana", full_name: "Ana Silva", active: true, employment_type: null },
  { id: "ben", full_name: "Ben Okafor", active: true, employment_type: null },
];
const SHIFTS = [
  shift("open-1", "2026-03-02T09:00:00Z", "2026-03-02T17:00:00Z"),
  shift("ana-1", "2026-03-03T09:00:00Z", "2026-03-03T13:00:00Z", "series-1"),
];
const ASSIGNED: RangeAssignment[] = [{ shift_id: "ana-1", staff_id: "ana" }];

function setup(overrides: Partial<StaffBoardProps> = {}) {
  const props: StaffBoardProps = {
    weekStart: WEEK,
    shifts: SHIFTS,
    assignments: ASSIGNED,
    splitIds: new Set(),
    staff: STAFF,
    clientNames: new Map(),
    zones,
    selectedId: null,
    savingId: null,
    onSelect: vi.fn(),
    onAddShift: vi.fn(),
    onDrop: vi.fn(),
    onPaste: vi.fn(async () => {}),
    ...overrides,
  };
  const view = render(<StaffBoard {...props} />);
  return { props, view, user: userEvent.setup() };
}

const cell = (name: string) =>
  screen.getByRole("gridcell", {
    name: (accessible) => accessible === name || accessible.startsWith(name + " "),
  });
const card = (id: string) => document.querySelector<HTMLElement>(`[data-shift-id="${id}"]`)!;

describe("the week board from the keyboard", () => {
  it("is one tab stop whose place follows the arrows, and Enter opens what is focused", async () => {
    const { props, user } = setup();
    screen.getByTitle("Add shift on Mar 8").focus(); // the last control before the grid
    await user.tab();
    expect(cell("Open shifts, Mon, Mar 2")).toHaveFocus();
    expect(document.querySelectorAll('[data-testid="staff-board"] [tabindex="0"]')).toHaveLength(1);

    await user.keyboard("{ArrowDown}");
    expect(card("open-1")).toHaveFocus();
    await user.keyboard("{ArrowDown}{ArrowRight}");
    expect(cell("Ana Silva, Tue, Mar 3")).toHaveFocus();
    await user.keyboard("{Enter}");
    expect(props.onAddShift).toHaveBeenCalledWith(new Date(2026, 2, 3));
    await user.keyboard("{ArrowDown}{Enter}");
    expect(props.onSelect).toHaveBeenCalledWith(SHIFTS[1]);
    expect(document.querySelectorAll('[data-testid="staff-board"] [tabindex="0"]')).toHaveLength(1);
    expect(card("ana-1")).toHaveAttribute("tabindex", "0");
  });

  it("moves a card through the drop path and follows it to its new cell", async () => {
    const { props, view, user } = setup();
    await user.click(card("ana-1"));
    await user.keyboard("{Shift>}{ArrowRight}{/Shift}");
    expect(props.onDrop).toHaveBeenCalledWith("ana-1", "ana", { row: "ana", day: "2026-03-04" });

    // The service answered and the board reloaded with the shift a day later.
    const moved = [SHIFTS[0], shift("ana-1", "2026-03-04T09:00:00Z", "2026-03-04T13:00:00Z", "series-1")];
    view.rerender(<StaffBoard {...props} shifts={moved} />);
    await waitFor(() => expect(card("ana-1")).toHaveFocus());
    expect(card("ana-1").closest("[role=gridcell]")).toBe(cell("Ana Silva, Wed, Mar 4"));
    await waitFor(() =>
      expect(screen.getByRole("status")).toHaveTextContent("Moved to Wed, Mar 4, Ana Silva"),
    );
  });

  it("copies a card and pastes it into another row's day", async () => {
    const { props, user } = setup();
    await user.click(card("open-1"));
    await user.keyboard("{Control>}v{/Control}");
    expect(props.onPaste).not.toHaveBeenCalled();
    await user.keyboard(
      "{Control>}c{/Control}{ArrowDown}{ArrowDown}{ArrowRight}{ArrowRight}{Control>}v{/Control}",
    );
    expect(props.onPaste).toHaveBeenCalledWith(SHIFTS[0], { row: "ben", day: "2026-03-04" });
    await waitFor(() =>
      expect(screen.getByRole("status")).toHaveTextContent("Pasted a draft copy on Wed, Mar 4, Ben Okafor"),
    );
  });

  it("leaves keys typed in the filter alone and opens the key sheet with ?, closing it with Escape", async () => {
    const { props, user } = setup();
    await user.type(screen.getByRole("searchbox"), "?{ArrowDown}{Enter}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(props.onAddShift).not.toHaveBeenCalled();
    await user.clear(screen.getByRole("searchbox"));

    await user.click(cell("Ben Okafor, Fri, Mar 6"));
    await user.keyboard("?");
    expect(screen.getByRole("dialog", { name: "Keyboard shortcuts" })).toHaveTextContent("Shift+↑ / Shift+↓");
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(cell("Ben Okafor, Fri, Mar 6")).toHaveFocus();
  });
});

describe("a long board drawn a window of rows at a time", () => {
  const MANY: BoardStaff[] = Array.from({ length: 150 }, (_, i) => ({
    id: `s${i}`,
    full_name: `Staff ${String(i).padStart(3, "0")}`,
    active: true,
    employment_type: null,
  }));
  const LAST_SHIFT = shift("last-1", "2026-03-04T09:00:00Z", "2026-03-04T13:00:00Z");
  const long = (overrides: Partial<StaffBoardProps> = {}) =>
    setup({
      staff: MANY,
      shifts: [SHIFTS[0], LAST_SHIFT],
      assignments: [{ shift_id: "last-1", staff_id: "s149" }],
      ...overrides,
    });
  const drawnRows = () => [...document.querySelectorAll<HTMLElement>("[data-row]")].map((r) => r.dataset.row);

  it("draws the rows near the top, counts every row for assistive technology and draws all when filtered down", async () => {
    const { user } = long();
    const drawn = drawnRows();
    expect(drawn.length).toBeGreaterThan(5);
    expect(drawn.length).toBeLessThan(100);
    expect(drawn.slice(0, 3)).toEqual(["open", "s0", "s1"]);
    expect(screen.getByRole("grid")).toHaveAttribute("aria-rowcount", "152");
    expect(document.querySelector('[data-row="s1"]')).toHaveAttribute("aria-rowindex", "4");

    await user.type(screen.getByRole("searchbox"), "Staff 1");
    // The open row and Staff 100–149: below the threshold, every row is drawn as on a small board.
    await waitFor(() => expect(drawnRows()).toHaveLength(51));
    expect(screen.getByRole("grid")).not.toHaveAttribute("aria-rowcount");
  });

  it("reaches rows not drawn yet with the keyboard and keeps the focused row drawn", async () => {
    const { props, user } = long();
    expect(document.querySelector('[data-row="s149"]')).toBeNull();
    await user.click(card("open-1"));
    await user.keyboard("{Control>}{End}{/Control}");
    await waitFor(() => expect(cell("Staff 149, Mon, Mar 2")).toHaveFocus());
    await user.keyboard("{ArrowUp}");
    await waitFor(() => expect(cell("Staff 148, Mon, Mar 2")).toHaveFocus());
    await user.keyboard("{ArrowDown}{ArrowRight}{ArrowRight}{ArrowDown}{Enter}");
    await waitFor(() => expect(props.onSelect).toHaveBeenCalledWith(LAST_SHIFT));
    // The move's target row is drawn so the focus can follow the card there.
    await user.keyboard("{Shift>}{ArrowUp}{/Shift}");
    expect(props.onDrop).toHaveBeenCalledWith("last-1", "s149", { row: "s148", day: "2026-03-04" });
    expect(drawnRows()).toEqual(expect.arrayContaining(["s148", "s149"]));
    expect(card("last-1")).toHaveFocus();
  });

  it("keeps the row a drag started from drawn until the drop", async () => {
    const { props, user } = long();
    await user.click(card("open-1"));
    await user.keyboard("{Control>}{End}{/Control}");
    await waitFor(() => expect(cell("Staff 149, Mon, Mar 2")).toHaveFocus());
    await user.keyboard("{ArrowRight}{ArrowRight}{ArrowDown}");
    expect(card("last-1")).toHaveFocus();
    fireEvent.dragStart(card("last-1"), { dataTransfer: { setData: () => {}, effectAllowed: "" } });
    // The focus goes back to the first row; the dragged card's row stays.
    await user.keyboard("{Control>}{Home}{/Control}");
    expect(cell("Open shifts, Wed, Mar 4")).toHaveFocus();
    expect(drawnRows()).toContain("s149");

    const data = JSON.stringify({ shiftId: "last-1", row: "s149" });
    fireEvent.drop(cell("Open shifts, Wed, Mar 4"), {
      dataTransfer: { getData: () => data, types: ["application/json"] },
    });
    expect(props.onDrop).toHaveBeenCalledWith("last-1", "s149", { row: "open", day: "2026-03-04" }, []);
    await waitFor(() => expect(drawnRows()).not.toContain("s149"));
  });

  it("draws every row for printing, and a window again afterwards", () => {
    long();
    fireEvent(window, new Event("beforeprint"));
    expect(drawnRows()).toHaveLength(151);
    fireEvent(window, new Event("afterprint"));
    expect(drawnRows().length).toBeLessThan(100);
  });

  it("keeps the row of the selected shift drawn", () => {
    long({ selectedId: "last-1" });
    expect(drawnRows()).toContain("s149");
    expect(drawnRows()).not.toContain("s120");
  });
});
