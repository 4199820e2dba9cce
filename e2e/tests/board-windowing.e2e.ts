// A week board of many staff draws only the rows near the viewport: a row far down is reached
// by scrolling and by the keyboard, and a card dropped on it lands there.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { seriousViolations } from "../support/a11y";
import type { RunningService } from "../support/service";
import {
  addDaysText,
  api,
  BROWSER_ZONE,
  closeJourney,
  type Journey,
  locationId,
  openJourney,
  openSchedule,
  type Shift,
  wall,
} from "./schedule-support";

const STAFF = 150;

let service: RunningService;
let journey: Journey | undefined;
let page: Page;

beforeAll(async () => {
  journey = await openJourney({ extraArgs: ["--demo-staff", String(STAFF)] });
  ({ service, page } = journey);
});

afterAll(() => closeJourney(journey));

const board = () => page.getByTestId("staff-board");
const drawn = (row: string) =>
  page.locator(`[data-testid="staff-board"] [data-row="${row}"]`).count();
const scrollBoard = (to: "top" | "bottom") =>
  board().evaluate((el, where) => {
    el.scrollTop = where === "top" ? 0 : el.scrollHeight;
  }, to);

describe("a week board of many staff", () => {
  let near: { id: string; full_name: string };
  let far: { id: string; full_name: string };
  let shift: Shift;
  let day: string;

  it("draws the rows near the viewport and a row far down once scrolled to", async () => {
    const { org_id } = await api<{ org_id: string }>(
      page,
      service.baseUrl,
      "GET",
      "/api/auth/session",
    );
    const collator = new Intl.Collator(undefined, { sensitivity: "base" });
    const staff = (
      await api<{ id: string; full_name: string; active: boolean }[]>(
        page,
        service.baseUrl,
        "GET",
        "/api/staff",
      )
    )
      .filter((s) => s.active)
      .sort((a, b) => collator.compare(a.full_name, b.full_name));
    expect(staff.length).toBeGreaterThan(100);
    [near, far] = staff.slice(-2);
    day = addDaysText(wall(new Date(), BROWSER_ZONE).slice(0, 10), 1);
    shift = await api<Shift>(page, service.baseUrl, "POST", "/api/shifts", {
      org_id,
      start_at: `${day}T10:00:00.000Z`,
      end_at: `${day}T14:00:00.000Z`,
      location_id: await locationId(page, service.baseUrl, "London Office"),
      notes: "e2e far row",
    });
    await api(
      page,
      service.baseUrl,
      "POST",
      `/api/shifts/${shift.id}/assignments`,
      { staff_id: near.id },
    );

    await openSchedule(page, service.baseUrl);
    await page
      .locator('[data-testid="staff-board"] [data-row]')
      .nth(3)
      .waitFor();
    const rowCount = Number(
      await page.getByRole("grid").getAttribute("aria-rowcount"),
    );
    expect(rowCount).toBeGreaterThan(STAFF / 2);
    expect(
      await page.locator('[data-testid="staff-board"] [data-row]').count(),
    ).toBeLessThan(rowCount - 1);
    expect(await drawn(far.id)).toBe(0);

    await scrollBoard("bottom");
    await expect.poll(() => drawn(far.id)).toBe(1);
    const lastRow = page.locator(`[data-row="${far.id}"]`);
    expect(Number(await lastRow.getAttribute("aria-rowindex"))).toBeGreaterThan(
      rowCount - 5,
    );
    await expect.poll(() => lastRow.isVisible()).toBe(true);
    await page
      .locator(`[data-row="${near.id}"] [data-shift-id="${shift.id}"]`)
      .waitFor();
  });

  it("scrolls while a card is dragged to the board's lower edge, drawing the rows it reaches", async () => {
    await scrollBoard("top");
    await expect.poll(() => drawn(far.id)).toBe(0);
    const card = page
      .locator(
        '[data-testid="staff-board"] [data-row]:not([data-row="open"]) [data-shift-id][draggable="true"]',
      )
      .first();
    await card.waitFor();
    const source = await card.evaluate(
      (el) => el.closest<HTMLElement>("[data-row]")!.dataset.row!,
    );
    const from = (await card.boundingBox())!;
    const edge = (await board().boundingBox())!;
    const lastDrawn = () =>
      page
        .locator('[data-testid="staff-board"] [data-row]')
        .evaluateAll((rows) =>
          Math.max(...rows.map((r) => Number(r.getAttribute("aria-rowindex")))),
        );
    const before = await lastDrawn();
    await page.mouse.move(from.x + 5, from.y + 5);
    await page.mouse.down();
    await page.mouse.move(from.x + 5, edge.y + edge.height - 5, { steps: 10 });
    // Hold the card at the edge (moving a pixel at a time) until rows well below are drawn.
    for (let i = 0; i < 100 && (await lastDrawn()) < before + 20; i++) {
      await page.mouse.move(from.x + 5 + (i % 2), edge.y + edge.height - 4);
      await page.waitForTimeout(100);
    }
    expect(await lastDrawn()).toBeGreaterThanOrEqual(before + 20);
    // The row the drag started from stays drawn while the card is in the air.
    expect(await drawn(source)).toBe(1);
    await page.mouse.up();
    const confirm = page.getByRole("alertdialog", { name: "Update shift?" });
    // Dropped on another person's day it asks first: this drag changes nothing.
    if (
      await confirm.waitFor({ timeout: 3000 }).then(
        () => true,
        () => false,
      )
    )
      await confirm.getByRole("button", { name: "Cancel" }).click();
    await confirm.waitFor({ state: "detached" });
    await scrollBoard("bottom");
  });

  it("passes the accessibility check with rows left out, scrolled into the middle", async () => {
    await board().evaluate((el) => {
      el.scrollTop = el.scrollHeight / 2;
    });
    await expect.poll(() => drawn(far.id)).toBe(0);
    expect(await seriousViolations(page, "long week board")).toEqual([]);
    await scrollBoard("bottom");
  });

  it("drops a card on the row far down and it lands there", async () => {
    const target = page.locator(`[data-row="${far.id}"] [data-day="${day}"]`);
    await target.scrollIntoViewIfNeeded();
    await page.locator(`[data-shift-id="${shift.id}"]`).dragTo(target);
    const confirm = page.getByRole("alertdialog", { name: "Update shift?" });
    await confirm.waitFor();
    expect(await confirm.textContent()).toContain(
      `Reassign it from ${near.full_name} to ${far.full_name}.`,
    );
    await confirm.getByRole("button", { name: "Update shift" }).click();

    await expect
      .poll(async () =>
        (
          await api<{ staff_id: string }[]>(
            page,
            service.baseUrl,
            "GET",
            `/api/shifts/${shift.id}/assignments`,
          )
        ).map((a) => a.staff_id),
      )
      .toEqual([far.id]);
    await target.locator(`[data-shift-id="${shift.id}"]`).waitFor();
  });

  it("reaches the last row from the top with Ctrl+End, drawing it and moving the focus there", async () => {
    await scrollBoard("top");
    await expect.poll(() => drawn(far.id)).toBe(0);
    await page.locator('[data-cell-row="open"]').first().click();
    await page.keyboard.press("Control+End");
    await page.waitForFunction(
      (id) =>
        document.activeElement?.closest<HTMLElement>("[data-cell-row]")?.dataset
          .cellRow === id,
      far.id,
    );
    await expect
      .poll(() => page.locator(`[data-row="${far.id}"]`).isVisible())
      .toBe(true);
    // Into the cards of the row's days, then back to the first row.
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowDown");
    await page.waitForFunction((id) => {
      const el = document.activeElement as HTMLElement | null;
      return (
        !!el?.dataset.shiftId &&
        el.closest<HTMLElement>("[data-cell-row]")?.dataset.cellRow === id
      );
    }, far.id);
    await page.keyboard.press("Control+Home");
    await page.waitForFunction(
      () =>
        document.activeElement?.closest<HTMLElement>("[data-cell-row]")?.dataset
          .cellRow === "open",
    );
  });
});
