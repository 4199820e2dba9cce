// The week board from the keyboard against the real service: walking cells and cards, moving a
// one-off shift and a series occurrence (with its scope prompt) with Shift+arrows, copying and
// pasting a shift into a person's day, the "?" sheet and Enter on a day. Pictures of a focused
// cell and the sheet in light and dark go to SCREENSHOT_DIR (default /tmp).
import path from "node:path";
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
  offsetMinutes,
  openJourney,
  openSchedule,
  range,
  type Shift,
  signedInPage,
  wall,
} from "./schedule-support";

const dir = process.env.SCREENSHOT_DIR ?? "/tmp";
const ZONE = "Europe/London";
const MARK = "kb-journey";

let service: RunningService;
let journey: Journey | undefined;
let page: Page;
let orgId: string;
let london: string;
/** The board's days, as the browser sees its first day (today where the browser is). */
let days: string[];

/** The instant of a wall-clock time in London on a date. */
function londonInstant(date: string, time: string): string {
  const guess = Date.parse(`${date}T${time}:00Z`);
  return new Date(
    guess - offsetMinutes(ZONE, new Date(guess)) * 60_000,
  ).toISOString();
}

async function shiftsOfWeek(): Promise<Shift[]> {
  const from = new Date(Date.parse(`${days[0]}T00:00:00Z`) - 2 * 86_400_000);
  const to = new Date(Date.parse(`${days[6]}T00:00:00Z`) + 3 * 86_400_000);
  return api<Shift[]>(
    page,
    service.baseUrl,
    "GET",
    "/api/shifts" + range(from, to),
  );
}

/** The focused element's shift id, or its cell's row and day. */
async function focused(): Promise<{
  shiftId: string | null;
  row: string | null;
  day: string | null;
}> {
  return page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    const cell = el?.closest<HTMLElement>("[data-cell-row][data-day]");
    return {
      shiftId: el?.dataset.shiftId ?? null,
      row: cell?.dataset.cellRow ?? null,
      day: cell?.dataset.day ?? null,
    };
  });
}

async function waitForFocusOn(shiftId: string, day: string): Promise<void> {
  await page.waitForFunction(
    ([id, d]) => {
      const el = document.activeElement as HTMLElement | null;
      return (
        el?.dataset.shiftId === id &&
        el.closest<HTMLElement>("[data-day]")?.dataset.day === d
      );
    },
    [shiftId, day],
  );
}

async function focusCard(shiftId: string): Promise<void> {
  await page.locator(`[data-shift-id="${shiftId}"]`).first().focus();
}

async function said(): Promise<string> {
  return (await page.getByRole("status").last().textContent()) ?? "";
}

beforeAll(async () => {
  journey = await openJourney();
  ({ service, page } = journey);
  ({ org_id: orgId } = await api<{ org_id: string }>(
    page,
    service.baseUrl,
    "GET",
    "/api/auth/session",
  ));
  london = await locationId(page, service.baseUrl, "London Office");
  const today = wall(new Date(), BROWSER_ZONE).slice(0, 10);
  days = Array.from({ length: 7 }, (_, i) => addDaysText(today, i));
});

afterAll(() => closeJourney(journey));

describe("the week board from the keyboard", () => {
  let oneOff: Shift;

  it("walks from a card to the cells around it and back with the arrows", async () => {
    oneOff = await api<Shift>(page, service.baseUrl, "POST", "/api/shifts", {
      org_id: orgId,
      start_at: londonInstant(days[1], "10:00"),
      end_at: londonInstant(days[1], "14:00"),
      location_id: london,
      notes: MARK,
    });
    await openSchedule(page, service.baseUrl);
    await page.locator(`[data-shift-id="${oneOff.id}"]`).waitFor();
    await focusCard(oneOff.id);
    expect(await focused()).toEqual({
      shiftId: oneOff.id,
      row: "open",
      day: days[1],
    });

    await page.keyboard.press("ArrowRight");
    expect(await focused()).toEqual({
      shiftId: null,
      row: "open",
      day: days[2],
    });
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("Home");
    expect(await focused()).toEqual({
      shiftId: null,
      row: "open",
      day: days[0],
    });
    await page.keyboard.press("ArrowLeft");
    await expect.poll(said).toBe("First day of the week");
    // One tab stop: the focused cell alone is in the tab order.
    expect(
      await page.locator('[data-testid="staff-board"] [tabindex="0"]').count(),
    ).toBe(1);
  });

  it("moves a one-off shift a day later with Shift+→ after the confirmation, and the focus follows it", async () => {
    await focusCard(oneOff.id);
    await page.keyboard.press("Shift+ArrowRight");
    const confirm = page.getByRole("alertdialog", { name: "Update shift?" });
    await confirm.waitFor();
    await confirm.getByRole("button", { name: "Update shift" }).press("Enter");
    await waitForFocusOn(oneOff.id, days[2]);
    await expect.poll(said).toMatch(/^Moved to .*, Open shifts$/);

    const moved = await api<Shift>(
      page,
      service.baseUrl,
      "GET",
      `/api/shifts/${oneOff.id}`,
    );
    expect(wall(moved.start_at, ZONE)).toBe(`${days[2]} 10:00`);
    expect(Date.parse(moved.end_at) - Date.parse(moved.start_at)).toBe(
      4 * 3_600_000,
    );
  });

  it("moves one occurrence of a series after asking which shifts change", async () => {
    const queued = await api<{ job_id: string }>(
      page,
      service.baseUrl,
      "POST",
      "/api/series",
      {
        org_id: orgId,
        rrule: "FREQ=DAILY;COUNT=4",
        start_time: "07:00:00",
        end_time: "09:00:00",
        min_staff: 1,
        start_date: days[1],
        location_id: london,
        notes: MARK + "-series",
      },
    );
    await expect
      .poll(
        async () =>
          (
            await api<{ status: string }>(
              page,
              service.baseUrl,
              "GET",
              `/api/jobs/${queued.job_id}`,
            )
          ).status,
      )
      .toBe("completed");
    const occurrences = (await shiftsOfWeek())
      .filter((s) => s.notes === MARK + "-series")
      .sort((a, b) => a.start_at.localeCompare(b.start_at));
    expect(occurrences.map((s) => wall(s.start_at, ZONE))).toEqual(
      [1, 2, 3, 4].map((i) => `${days[i]} 07:00`),
    );
    await openSchedule(page, service.baseUrl);
    const second = occurrences[1];
    await page.locator(`[data-shift-id="${second.id}"]`).waitFor();
    await focusCard(second.id);
    await page.keyboard.press("Shift+ArrowRight");
    const prompt = page.getByRole("dialog", { name: "Edit recurring shift" });
    await prompt.waitFor();
    await prompt
      .getByRole("button", { name: /^This shift only/ })
      .press("Enter");
    await waitForFocusOn(second.id, days[3]);

    const after = (await shiftsOfWeek())
      .filter((s) => s.notes === MARK + "-series")
      .map((s) => [s.id, wall(s.start_at, ZONE)]);
    expect(Object.fromEntries(after)).toEqual({
      [occurrences[0].id]: `${days[1]} 07:00`,
      [second.id]: `${days[3]} 07:00`,
      [occurrences[2].id]: `${days[3]} 07:00`,
      [occurrences[3].id]: `${days[4]} 07:00`,
    });
  });

  it("copies a shift with Ctrl+C and pastes it into a person's day as a draft with Ctrl+V", async () => {
    await focusCard(oneOff.id);
    await page.keyboard.press("Control+c");
    await expect.poll(said).toMatch(/^Shift copied/);
    // Down through the open row's cards to the first person's cell, then a day later.
    for (let i = 0; i < 40 && (await focused()).row === "open"; i++)
      await page.keyboard.press("ArrowDown");
    while ((await focused()).shiftId !== null)
      await page.keyboard.press("ArrowUp");
    await page.keyboard.press("ArrowRight");
    const target = await focused();
    expect(target.row).not.toBe("open");
    expect(target.day).toBe(days[3]);
    await page.keyboard.press("Control+v");
    await expect
      .poll(said, { timeout: 15_000 })
      .toMatch(/^Pasted a draft copy on /);

    const copies = (await shiftsOfWeek()).filter(
      (s) => s.notes === MARK && s.id !== oneOff.id,
    );
    expect(copies).toHaveLength(1);
    expect(copies[0]).toMatchObject({
      status: "draft",
      series_id: null,
      location_id: london,
    });
    expect(wall(copies[0].start_at, ZONE)).toBe(`${days[3]} 10:00`);
    const people = await api<{ staff_id: string }[]>(
      page,
      service.baseUrl,
      "GET",
      `/api/shifts/${copies[0].id}/assignments`,
    );
    expect(people.map((p) => p.staff_id)).toEqual([target.row]);
  });

  it("opens the key sheet with ? and a day's new-shift form with Enter, the focus coming back each time", async () => {
    await page.keyboard.press("?");
    const sheet = page.getByRole("dialog", { name: "Keyboard shortcuts" });
    await sheet.waitFor();
    await page.keyboard.press("Escape");
    await sheet.waitFor({ state: "detached" });
    const cell = await focused();
    expect(cell.day).toBe(days[3]);

    await page.keyboard.press("Enter");
    const form = page.getByRole("dialog", { name: "New shift" });
    await form.waitFor();
    expect(await form.getByLabel("Date").inputValue()).toBe(days[3]);
    await page.keyboard.press("Escape");
    await form.waitFor({ state: "detached" });
    expect(await focused()).toEqual(cell);
  });
});

describe.each(["light", "dark"] as const)("pictures in %s", (scheme) => {
  it("a focused cell and the key sheet", async () => {
    const { context: own, page: p } = await signedInPage(
      journey!.browser,
      service.baseUrl,
      { colorScheme: scheme },
    );
    await openSchedule(p, service.baseUrl);
    await p.locator("[data-shift-id]").first().waitFor({ state: "attached" });
    await p
      .getByTitle(/^Add shift on /)
      .last()
      .focus();
    await p.keyboard.press("Tab");
    await p.keyboard.press("ArrowDown");
    await p.keyboard.press("ArrowDown");
    await p.keyboard.press("ArrowRight");
    await p.waitForTimeout(300);
    expect(
      await p.evaluate(() => document.activeElement?.getAttribute("role")),
    ).toMatch(/^(gridcell|null)$/);
    await p.screenshot({
      path: path.join(dir, `board-focused-cell-${scheme}.png`),
    });
    await p.keyboard.press("?");
    await p.getByRole("dialog", { name: "Keyboard shortcuts" }).waitFor();
    await p.waitForTimeout(300);
    await p.screenshot({
      path: path.join(dir, `board-key-sheet-${scheme}.png`),
    });
    await own.close();
  });
});
