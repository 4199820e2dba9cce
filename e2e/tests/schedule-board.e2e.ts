// The Week view against the real service: creating a shift from the board,
// dragging it to another day and person, and copying last week twice.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { RunningService } from "../support/service";
import {
  addDaysText,
  api,
  closeJourney,
  type Journey,
  locationId,
  openJourney,
  openSchedule,
  range,
  type Shift,
  wall,
} from "./schedule-support";

const LONDON = "Europe/London";

let service: RunningService;
let journey: Journey | undefined;
let page: Page;

beforeAll(async () => {
  journey = await openJourney();
  ({ service, page } = journey);
});

afterAll(() => closeJourney(journey));

/** Today's date in the browser's zone, where the board's week starts. */
async function browserToday(): Promise<string> {
  return page.evaluate(() => {
    const d = new Date();
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
  });
}

function londonLabel(instant: string): string {
  return (
    new Intl.DateTimeFormat("en-US", {
      timeZone: LONDON,
      timeZoneName: "short",
    })
      .formatToParts(new Date(instant))
      .find((p) => p.type === "timeZoneName")?.value ?? LONDON
  );
}

async function shiftsAround(date: string): Promise<Shift[]> {
  const from = new Date(`${addDaysText(date, -2)}T00:00:00Z`);
  const to = new Date(`${addDaysText(date, 10)}T00:00:00Z`);
  return api<Shift[]>(
    page,
    service.baseUrl,
    "GET",
    "/api/shifts" + range(from, to),
  );
}

describe("staff board", () => {
  let created: Shift;
  let day: string;

  it("creates a one-off shift from a day header and shows it in the open row", async () => {
    await openSchedule(page, service.baseUrl);
    const today = await browserToday();
    day = addDaysText(today, 2);
    const header = page.locator(`button[title^="Add shift on"]`).nth(2);
    await header.click();
    const dialog = page.getByRole("dialog", { name: "New shift" });
    await dialog.waitFor();
    await dialog.getByLabel("Date", { exact: true }).fill(day);
    await dialog.getByRole("button", { name: "Location" }).click();
    await page.getByRole("option", { name: /London Office/ }).click();
    await dialog.getByLabel("Start", { exact: true }).fill("10:00");
    await dialog.getByLabel("End", { exact: true }).fill("14:00");
    await dialog.getByPlaceholder("Optional notes…").fill("e2e board shift");
    await expect
      .poll(() => dialog.getByText("Times are in Europe/London.").count())
      .toBe(1);
    await dialog.getByRole("button", { name: "Create shift" }).click();
    await dialog.waitFor({ state: "detached" });

    const mine = (await shiftsAround(day)).filter(
      (s) => s.notes === "e2e board shift",
    );
    expect(mine).toHaveLength(1);
    created = mine[0];
    expect(wall(created.start_at, LONDON)).toBe(`${day} 10:00`);
    expect(wall(created.end_at, LONDON)).toBe(`${day} 14:00`);
    expect(created.location_id).toBe(
      await locationId(page, service.baseUrl, "London Office"),
    );

    const card = page.locator(
      `[data-row="open"] [data-day="${day}"] [data-shift-id="${created.id}"]`,
    );
    await expect
      .poll(() => card.textContent())
      .toContain(`10:00am–2:00pm ${londonLabel(created.start_at)}`);
  });

  it("drags the shift to the next day and onto a person after confirming", async () => {
    const staff = await api<
      { id: string; full_name: string; active: boolean }[]
    >(page, service.baseUrl, "GET", "/api/staff");
    const person = staff
      .filter((s) => s.active)
      .sort((a, b) => a.full_name.localeCompare(b.full_name))[0];
    const target = addDaysText(day, 1);
    const targetCell = page.locator(
      `[data-row="${person.id}"] [data-day="${target}"]`,
    );
    await targetCell.scrollIntoViewIfNeeded();
    await page.locator(`[data-shift-id="${created.id}"]`).dragTo(targetCell);

    const confirm = page.getByRole("alertdialog", { name: "Update shift?" });
    await confirm.waitFor();
    const text = await confirm.textContent();
    expect(text).toContain("Move it from ");
    expect(text).toContain(
      `(10:00am–2:00pm ${londonLabel(created.start_at)}).`,
    );
    expect(text).toContain(`Assign it to ${person.full_name}.`);
    await confirm.getByRole("button", { name: "Update shift" }).click();

    await expect
      .poll(async () => {
        const moved = (await shiftsAround(day)).find(
          (s) => s.id === created.id,
        );
        return moved ? wall(moved.start_at, LONDON) : null;
      })
      .toBe(`${target} 10:00`);
    const assignments = await api<{ staff_id: string }[]>(
      page,
      service.baseUrl,
      "GET",
      `/api/shifts/${created.id}/assignments`,
    );
    expect(assignments.map((a) => a.staff_id)).toEqual([person.id]);
    await targetCell.locator(`[data-shift-id="${created.id}"]`).waitFor();
    expect(
      await page
        .locator(`[data-row="open"] [data-shift-id="${created.id}"]`)
        .count(),
    ).toBe(0);
  });

  it("copies last week, and a second copy creates nothing and says so", async () => {
    const today = await browserToday();
    // A manual shift in the source week (seven days before the shown week).
    const sourceDay = addDaysText(today, -5);
    const london = await locationId(page, service.baseUrl, "London Office");
    await api(page, service.baseUrl, "POST", "/api/shifts", {
      org_id: (
        await api<{ org_id: string }>(
          page,
          service.baseUrl,
          "GET",
          "/api/auth/session",
        )
      ).org_id,
      start_at: `${sourceDay}T09:00:00.000Z`,
      end_at: `${sourceDay}T11:00:00.000Z`,
      location_id: london,
      notes: "e2e copy source",
    });

    await openSchedule(page, service.baseUrl);
    const copyOnce = async () => {
      await page.getByRole("button", { name: "Copy last week" }).click();
      const dialog = page.getByRole("dialog", { name: "Copy last week" });
      await dialog.getByRole("button", { name: "Copy shifts" }).click();
      await dialog.getByRole("button", { name: "Done" }).waitFor();
      const text = (await dialog.textContent()) ?? "";
      await dialog.getByRole("button", { name: "Done" }).click();
      await dialog.waitFor({ state: "detached" });
      return text;
    };

    const first = await copyOnce();
    const copied = Number(
      /(\d+) shifts? copied as drafts into/.exec(first)?.[1],
    );
    expect(copied).toBeGreaterThanOrEqual(1);
    expect(first).toContain("Review the drafts, then publish to notify staff.");

    const second = await copyOnce();
    expect(second).toContain("0 shifts copied as drafts into");
    const skipped = Number(
      /(\d+) skipped — an identical shift already exists in this week\./.exec(
        second,
      )?.[1],
    );
    expect(skipped).toBeGreaterThanOrEqual(copied);

    const target = (await shiftsAround(today)).filter(
      (s) =>
        s.notes === "e2e copy source" &&
        wall(s.start_at, "UTC").startsWith(addDaysText(sourceDay, 7)),
    );
    expect(target).toHaveLength(1);
    expect(target[0].status).toBe("draft");
  });
});
