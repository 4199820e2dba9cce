import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// The computer is in London while the organisation works in New York: the grid must draw and save
// New York wall-clock times.
// The type of `process` is not in this project's DOM typings.
const env = vi.hoisted(() => {
  const processEnv = (globalThis as unknown as { process: { env: Record<string, string | undefined> } })
    .process.env;
  const previous = processEnv.TZ;
  processEnv.TZ = "Europe/London";
  return { processEnv, previous };
});
afterAll(() => {
  if (env.previous === undefined) delete env.processEnv.TZ;
  else env.processEnv.TZ = env.previous;
});

const updateShift = vi.fn();
vi.mock("../api", () => ({ updateShift: (...args: unknown[]) => updateShift(...args) }));

// The organisation's zones as the service would answer them: one location in Sydney.
vi.mock("../../core/reference", () => ({
  getOrgTimeZone: () => Promise.resolve("America/New_York"),
  listLocations: () => Promise.resolve([{ id: "loc-syd", timezone: "Australia/Sydney" }]),
}));

import { loadOrgTimeZones, setOrgTimeZone, zoneSuffix } from "../../core/time";
import type { Shift } from "../types";
import { WeekTimeGrid } from "./WeekTimeGrid";

// The day columns sit at (100, 50) and are 700 px wide: one day column is 700 px, or 100 px each
// of a week.
const COLUMNS_LEFT = 100;
const COLUMNS_TOP = 50;
const yAt = (hh: number, mm = 0) => COLUMNS_TOP + (hh * 60 + mm) * 0.8;

const MONDAY = new Date(2025, 5, 2);
const WEEK = Array.from({ length: 7 }, (_, i) => new Date(2025, 5, 2 + i));

function shift(overrides: Partial<Shift> = {}): Shift {
  return {
    id: "s1",
    org_id: "o1",
    // 9:00–17:00 in New York (EDT, UTC−4).
    start_at: "2025-06-02T13:00:00.000Z",
    end_at: "2025-06-02T21:00:00.000Z",
    status: "published",
    series_id: null,
    client_id: "c1",
    service_type_id: null,
    location_id: null,
    notes: null,
    break_minutes: null,
    open_for_pickup: false,
    cancellation_reason: null,
    ...overrides,
  };
}

function setup(shifts: Shift[], days: Date[] = [MONDAY]) {
  const onSelect = vi.fn();
  const onUpdated = vi.fn().mockResolvedValue(undefined);
  render(<WeekTimeGrid days={days} shifts={shifts} onSelect={onSelect} onUpdated={onUpdated} />);
  return { onSelect, onUpdated };
}

const block = (name: RegExp | string = /9:00 AM – 5:00 PM/) => screen.getByRole("button", { name });

/** Press at (x, y) on `target`, move through `path`, release at the last point. */
function drag(target: Element, from: [number, number], path: [number, number][]) {
  fireEvent.pointerDown(target, { button: 0, pointerId: 7, clientX: from[0], clientY: from[1] });
  for (const [x, y] of path) fireEvent.pointerMove(window, { pointerId: 7, clientX: x, clientY: y });
  const [x, y] = path.length ? path[path.length - 1] : from;
  fireEvent.pointerUp(window, { pointerId: 7, clientX: x, clientY: y });
}

beforeEach(() => {
  setOrgTimeZone("America/New_York");
  updateShift.mockReset().mockResolvedValue(undefined);
  // Blocks sit where their style puts them inside the columns; everything else reports the columns.
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
    const isBlock = this.dataset.shiftId !== undefined;
    const top = isBlock ? COLUMNS_TOP + parseFloat(this.style.top) : COLUMNS_TOP;
    const height = isBlock ? parseFloat(this.style.height) : 1152;
    return DOMRect.fromRect({ x: COLUMNS_LEFT, y: top, width: 700, height });
  });
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe("dragging a one-off shift", () => {
  it("moves it after the confirmation and saves the new New York times as instants", async () => {
    const { onUpdated, onSelect } = setup([
      shift({ notes: null, break_minutes: null, service_type_id: "t1" }),
    ]);
    // Grabbed at 10:00 (an hour into the block) and dropped with the pointer at 12:05.
    drag(
      block(),
      [300, yAt(10)],
      [
        [300, yAt(10, 30)],
        [300, yAt(12, 5)],
      ],
    );

    const dialog = screen.getByRole("alertdialog", { name: "Update shift?" });
    expect(dialog).toHaveTextContent(
      "Change this shift to Mon, Jun 2, 11:00am–7:00pm EDT (was mon, jun 2, 9:00am–5:00pm).",
    );
    // The block already sits at its new place while the question is open.
    expect(block(/11:00 AM – 7:00 PM/)).toBeInTheDocument();
    expect(updateShift).not.toHaveBeenCalled();

    await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: "Update shift" })));

    expect(updateShift).toHaveBeenCalledTimes(1);
    const [id, body] = updateShift.mock.calls[0];
    expect(id).toBe("s1");
    // Null references and notes are left out; the break is copied as it is; no segments member.
    expect(body).toStrictEqual({
      start_at: "2025-06-02T15:00:00.000Z",
      end_at: "2025-06-02T23:00:00.000Z",
      client_id: "c1",
      service_type_id: "t1",
      break_minutes: null,
      scope: "this_only",
    });
    expect(onUpdated).toHaveBeenCalledTimes(1);
    expect(onSelect).not.toHaveBeenCalled();
  });

  it("moves it to another day column of the week and keeps its length past midnight", async () => {
    setup([shift({ start_at: "2025-06-02T13:00:00.000Z", end_at: "2025-06-02T17:00:00.000Z" })], WEEK);
    // Columns are 100 px wide; Thursday is the fourth. Grabbed ten minutes into the block.
    drag(block(/9:00 AM – 1:00 PM/), [COLUMNS_LEFT + 50, yAt(9, 10)], [[COLUMNS_LEFT + 350, yAt(23, 59)]]);

    const dialog = screen.getByRole("alertdialog", { name: "Update shift?" });
    expect(dialog).toHaveTextContent("Change this shift to Thu, Jun 5, 11:45pm–3:45am EDT");
    await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: "Update shift" })));
    expect(updateShift.mock.calls[0][1]).toMatchObject({
      start_at: "2025-06-06T03:45:00.000Z",
      end_at: "2025-06-06T07:45:00.000Z",
    });
  });

  it("resizes the end by its bottom strip, keeping the start", async () => {
    setup([shift()]);
    // The bottom 6 px of the block are its resize strip.
    drag(block(), [300, yAt(17) - 2], [[300, yAt(18, 20)]]);
    const dialog = screen.getByRole("alertdialog", { name: "Update shift?" });
    expect(dialog).toHaveTextContent("Change this shift to Mon, Jun 2, 9:00am–6:15pm EDT");
    await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: "Update shift" })));
    expect(updateShift.mock.calls[0][1]).toMatchObject({
      start_at: "2025-06-02T13:00:00.000Z",
      end_at: "2025-06-02T22:15:00.000Z",
    });
  });

  it("cancelling the confirmation puts the block back and sends nothing", () => {
    setup([shift()]);
    drag(block(), [300, yAt(9, 30)], [[300, yAt(14)]]);
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument();
    expect(block()).toBeInTheDocument();
    expect(updateShift).not.toHaveBeenCalled();
  });

  it("a drag that ends where it started asks nothing", () => {
    setup([shift()]);
    drag(
      block(),
      [300, yAt(9, 30)],
      [
        [300, yAt(11)],
        [300, yAt(9, 32)],
      ],
    );
    expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument();
    expect(block()).toBeInTheDocument();
  });

  it("a pointer cancel drops the preview", () => {
    setup([shift()]);
    fireEvent.pointerDown(block(), { button: 0, pointerId: 7, clientX: 300, clientY: yAt(9, 30) });
    fireEvent.pointerMove(window, { pointerId: 7, clientX: 300, clientY: yAt(13, 30) });
    expect(block(/1:00 PM – 9:00 PM/)).toBeInTheDocument();
    fireEvent.pointerCancel(window, { pointerId: 7 });
    expect(block()).toBeInTheDocument();
    expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument();
  });
});

describe("presses that are not drags", () => {
  it.each([
    { label: "moving 3 px and releasing selects the shift", travel: 3, selects: true },
    { label: "releasing in place selects the shift", travel: 0, selects: true },
  ])("$label and sends nothing", ({ travel, selects }) => {
    const { onSelect } = setup([shift()]);
    drag(block(), [300, yAt(10)], [[300 + travel, yAt(10)]]);
    expect(onSelect).toHaveBeenCalledTimes(selects ? 1 : 0);
    expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument();
    expect(updateShift).not.toHaveBeenCalled();
  });

  it("a click on a resize strip selects nothing", () => {
    const { onSelect } = setup([shift()]);
    // The top 6 px of the block are its resize strip.
    drag(block(), [300, yAt(9) + 2], []);
    expect(onSelect).not.toHaveBeenCalled();
  });

  it.each(["completed", "cancelled"] as const)("a %s shift is neither selected nor dragged", (status) => {
    const { onSelect } = setup([shift({ status })]);
    const locked = block();
    expect(locked.className).not.toMatch(/cursor-ns-resize/);
    drag(locked, [300, yAt(10)], [[300, yAt(10)]]);
    drag(locked, [300, yAt(10)], [[300, yAt(14)]]);
    expect(onSelect).not.toHaveBeenCalled();
    expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument();
  });

  it("ignores presses of a button other than the primary one", () => {
    const { onSelect } = setup([shift()]);
    fireEvent.pointerDown(block(), { button: 2, pointerId: 7, clientX: 300, clientY: yAt(10) });
    fireEvent.pointerUp(window, { pointerId: 7, clientX: 300, clientY: yAt(10) });
    expect(onSelect).not.toHaveBeenCalled();
  });
});

describe("series shifts and saving", () => {
  it("asks for the scope of a series shift and sends the one chosen", async () => {
    setup([shift({ series_id: "r1" })]);
    drag(block(), [300, yAt(9, 30)], [[300, yAt(10, 30)]]);
    const prompt = screen.getByRole("dialog", { name: "Edit recurring shift" });
    expect(prompt).toHaveTextContent("This shift is part of a series. Which shifts do you want to edit?");
    await act(async () =>
      fireEvent.click(within(prompt).getByRole("button", { name: /This and following shifts/ })),
    );
    expect(updateShift.mock.calls[0][1]).toMatchObject({
      start_at: "2025-06-02T14:00:00.000Z",
      scope: "this_and_future",
    });
  });

  it.each([
    {
      label: "the service's message",
      failure: new Error("Outside the edit cutoff"),
      text: "Outside the edit cutoff",
    },
    {
      label: "the fallback for an error without one",
      failure: new Error(""),
      text: "Failed to update shift",
    },
  ])("shows $label in a red bar that Dismiss clears, and the block returns", async ({ failure, text }) => {
    const { onUpdated } = setup([shift()]);
    updateShift.mockRejectedValueOnce(failure);
    drag(block(), [300, yAt(9, 30)], [[300, yAt(12, 30)]]);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Update shift" })));

    expect(screen.getByRole("alert")).toHaveTextContent(text);
    expect(onUpdated).not.toHaveBeenCalled();
    expect(block()).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });

  it("no block takes a press while a save is running, and the saved block pulses", async () => {
    let finish: () => void = () => {};
    updateShift.mockReturnValueOnce(new Promise<void>((resolve) => (finish = resolve)));
    const other = shift({
      id: "s2",
      start_at: "2025-06-02T20:00:00.000Z",
      end_at: "2025-06-02T22:00:00.000Z",
    });
    const { onSelect } = setup([shift(), other]);
    drag(block(), [300, yAt(9, 30)], [[300, yAt(12, 30)]]);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Update shift" })));

    expect(block(/12:00 PM – 8:00 PM/)).toHaveClass("animate-pulse");
    drag(block(/4:00 PM – 6:00 PM/), [500, yAt(16, 30)], [[500, yAt(16, 30)]]);
    expect(onSelect).not.toHaveBeenCalled();

    await act(async () => finish());
    drag(block(/4:00 PM – 6:00 PM/), [500, yAt(16, 30)], [[500, yAt(16, 30)]]);
    expect(onSelect).toHaveBeenCalledTimes(1);
  });
});

describe("drawing", () => {
  it("draws shifts on their start date in their own zone, with the zone label", () => {
    // 02:30 UTC on 3 June is 22:30 on 2 June in New York: Monday's column, not Tuesday's.
    setup(
      [shift({ id: "late", start_at: "2025-06-03T02:30:00.000Z", end_at: "2025-06-03T10:30:00.000Z" })],
      WEEK.slice(0, 2),
    );
    const monday = screen.getByRole("group", { name: "Monday, June 2" });
    expect(within(monday).getByRole("button", { name: /^10:30 PM – 6:30 AM EDT/ })).toBeInTheDocument();
    expect(
      within(screen.getByRole("group", { name: "Tuesday, June 3" })).queryAllByRole("button"),
    ).toHaveLength(0);
  });

  it("draws a location's shifts in the location's zone once the zones have loaded", async () => {
    // 23:00 UTC on 1 June: 7:00 PM that Sunday in New York, 9:00 AM on Monday in Sydney.
    const sydney = shift({
      location_id: "loc-syd",
      start_at: "2025-06-01T23:00:00.000Z",
      end_at: "2025-06-02T07:00:00.000Z",
    });
    setup([sydney], [new Date(2025, 5, 1), MONDAY]);
    const sunday = screen.getByRole("group", { name: "Sunday, June 1" });
    expect(within(sunday).getByRole("button", { name: /^7:00 PM – 3:00 AM EDT/ })).toBeInTheDocument();

    await act(() => loadOrgTimeZones());

    const label = `9:00 AM – 5:00 PM${zoneSuffix("Australia/Sydney", new Date(sydney.start_at))}`;
    expect(label).not.toBe("9:00 AM – 5:00 PM");
    const monday = screen.getByRole("group", { name: "Monday, June 2" });
    expect(within(monday).getByRole("button", { name: label })).toBeInTheDocument();
    expect(within(sunday).queryAllByRole("button")).toHaveLength(0);
  });

  it("shows the block's lines by status, series and notes, and only the time on compact blocks", () => {
    render(
      <WeekTimeGrid
        days={[MONDAY]}
        shifts={[
          shift({ status: "in_progress", series_id: "r1", notes: "Bring the keys" }),
          shift({
            id: "short",
            start_at: "2025-06-02T23:00:00.000Z",
            end_at: "2025-06-02T23:30:00.000Z",
            notes: "hidden",
          }),
        ]}
        onSelect={() => {}}
        onUpdated={() => {}}
        subtitleFor={(s) => (s.id === "s1" ? "Ana Silva · Home care" : null)}
      />,
    );
    expect(block()).toHaveTextContent(
      "9:00 AM – 5:00 PM EDTAna Silva · Home care● In progress↻ RecurringBring the keys",
    );
    expect(block(/7:00 PM – 7:30 PM/)).not.toHaveTextContent("hidden");
  });

  it("offers adding a shift from the day header and a double click on empty space only", () => {
    const onAddShift = vi.fn();
    render(
      <WeekTimeGrid
        days={[MONDAY]}
        shifts={[shift()]}
        onSelect={() => {}}
        onUpdated={() => {}}
        onAddShift={onAddShift}
      />,
    );
    fireEvent.doubleClick(block());
    expect(onAddShift).not.toHaveBeenCalled();
    fireEvent.doubleClick(screen.getByRole("group", { name: "Monday, June 2" }));
    fireEvent.click(screen.getByTitle("Add shift on Jun 2"));
    expect(onAddShift.mock.calls.map(([date]) => (date as Date).getDate())).toEqual([2, 2]);
  });
});
