// A weekly series created from a chosen future date in a location whose zone
// is not the browser's keeps its wall-clock time across a daylight-saving
// change; editing one occurrence "and following" leaves the earlier ones.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { RunningService } from "../support/service";
import {
  addDaysText,
  api,
  closeJourney,
  type Journey,
  nextOffsetChange,
  openJourney,
  openSchedule,
  range,
  type Shift,
  wall,
} from "./schedule-support";

// Demo locations and their zones (Downtown inherits the organisation's), then zones whose
// changes fall at other times of the year, added as locations when the service allows it.
// No zone whose future changes are forecasts that zone databases disagree on (Casablanca's
// Ramadan changes): the browser's and the service's own copies must name the same offsets.
const CANDIDATES: { location: string; zone: string; create?: boolean }[] = [
  { location: "West Coast Hub", zone: "America/Los_Angeles" },
  { location: "London Office", zone: "Europe/London" },
  { location: "Downtown Office", zone: "America/New_York" },
  { location: "e2e Santiago", zone: "America/Santiago", create: true },
  { location: "e2e Sydney", zone: "Australia/Sydney", create: true },
  { location: "e2e Auckland", zone: "Pacific/Auckland", create: true },
];
// The service generates occurrences through 90 days after the organisation's today, which is
// at most a day behind UTC's: a change within 89 days of UTC's today is always generated.
const HORIZON_DAYS = 89;
const OCCURRENCES = 4;

let service: RunningService;
let journey: Journey | undefined;
let page: Page;
let pick: { location: string; zone: string; change: string } | null = null;

beforeAll(async () => {
  journey = await openJourney();
  ({ service, page } = journey);
  const today = new Date().toISOString().slice(0, 10);
  const ranked = CANDIDATES.map((c) => ({
    ...c,
    change: nextOffsetChange(c.zone, new Date(), HORIZON_DAYS),
  }))
    .filter(
      (c): c is typeof c & { change: string } =>
        c.change !== null && c.change > addDaysText(today, 5),
    )
    .sort((a, b) => a.change.localeCompare(b.change));
  const { org_id } = await api<{ org_id: string }>(
    page,
    service.baseUrl,
    "GET",
    "/api/auth/session",
  );
  for (const c of ranked) {
    if (c.create) {
      try {
        await api(page, service.baseUrl, "POST", "/api/locations", {
          org_id,
          name: c.location,
          address: null,
          timezone: c.zone,
          latitude: null,
          longitude: null,
          active: true,
        });
      } catch {
        continue; // this service cannot add locations; try the next zone
      }
    }
    pick = c;
    break;
  }
});

afterAll(() => closeJourney(journey));

function zoneLabel(zone: string, instant: string): string {
  return (
    new Intl.DateTimeFormat("en-US", { timeZone: zone, timeZoneName: "short" })
      .formatToParts(new Date(instant))
      .find((p) => p.type === "timeZoneName")?.value ?? zone
  );
}

async function occurrences(from: string, to: string): Promise<Shift[]> {
  const all = await api<Shift[]>(
    page,
    service.baseUrl,
    "GET",
    "/api/shifts" +
      range(new Date(`${from}T00:00:00Z`), new Date(`${to}T00:00:00Z`)),
  );
  return all
    .filter((s) => s.series_id !== null && s.notes === "e2e series")
    .sort((a, b) => a.start_at.localeCompare(b.start_at));
}

describe("series across a daylight-saving change", () => {
  let location = "";
  let zone = "UTC";
  let change = "";
  let firstDay = "";
  let days: string[] = [];

  it("keeps 9:00 on the location's wall clock before and after the change", async (ctx) => {
    if (!pick) {
      console.warn(
        "no daylight-saving change within the generation window in any usable zone",
      );
      ctx.skip();
      return;
    }
    ({ location, zone, change } = pick);
    // Three occurrences before the change and the first one after it.
    firstDay = addDaysText(change, -(OCCURRENCES - 1));
    days = Array.from({ length: OCCURRENCES }, (_, i) =>
      addDaysText(firstDay, i),
    );

    await openSchedule(page, service.baseUrl);
    await page.getByRole("button", { name: "New Shift" }).click();
    const dialog = page.getByRole("dialog", { name: "New shift" });
    await dialog.getByRole("button", { name: "Location" }).click();
    await page.getByRole("option", { name: new RegExp(location) }).click();
    await dialog.getByLabel("Date", { exact: true }).fill(firstDay);
    await dialog.getByLabel("Start", { exact: true }).fill("09:00");
    await dialog.getByLabel("End", { exact: true }).fill("17:00");
    await dialog.getByRole("button", { name: "Repeats" }).click();
    await page.getByRole("option", { name: "Weekly", exact: true }).click();
    for (const day of ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]) {
      const toggle = dialog.getByRole("button", { name: day, exact: true });
      if ((await toggle.getAttribute("aria-pressed")) !== "true")
        await toggle.click();
    }
    await dialog.getByRole("radio", { name: /After N occurrences/ }).check();
    await dialog
      .getByRole("spinbutton", { name: "Occurrences" })
      .fill(String(OCCURRENCES));
    await dialog.getByPlaceholder("Optional notes…").fill("e2e series");
    await expect
      .poll(() =>
        dialog.getByText(`Times are in ${zone.replaceAll("_", " ")}.`).count(),
      )
      .toBe(1);
    await dialog.getByRole("button", { name: "Create series" }).click();
    await dialog.waitFor({ state: "detached" });

    await page
      .getByText("Recurring shifts created")
      .waitFor({ timeout: 60_000 });
    const made = await occurrences(
      addDaysText(firstDay, -1),
      addDaysText(firstDay, 8),
    );
    expect(made.map((s) => wall(s.start_at, zone))).toEqual(
      days.map((d) => `${d} 09:00`),
    );
    expect(made.map((s) => wall(s.end_at, zone))).toEqual(
      days.map((d) => `${d} 17:00`),
    );
    // The UTC time moved with the change, so the local time could stay put.
    expect(new Set(made.map((s) => s.start_at.slice(11, 16))).size).toBe(2);

    // On the board, each card shows 9:00am with the zone's label of its own date. The board's
    // week starts today, so the four occurrences fall in one or two consecutive weeks.
    const today = await page.evaluate(() =>
      new Date().toLocaleDateString("en-CA"),
    );
    const weeks = Math.floor(
      (Date.parse(`${firstDay}T12:00:00Z`) - Date.parse(`${today}T12:00:00Z`)) /
        (7 * 86_400_000),
    );
    for (let i = 0; i < weeks; i++)
      await page.getByRole("button", { name: "Next week" }).click();
    const checked = new Set<string>();
    for (let week = 0; week < 2 && checked.size < made.length; week++) {
      if (week > 0)
        await page.getByRole("button", { name: "Next week" }).click();
      // The board loads the shown week after the last click; wait for the series to appear.
      await page
        .locator(made.map((s) => `[data-shift-id="${s.id}"]`).join(", "))
        .first()
        .waitFor();
      for (const shift of made) {
        const card = page.locator(`[data-shift-id="${shift.id}"]`);
        if (checked.has(shift.id) || (await card.count()) === 0) continue;
        await expect
          .poll(() => card.first().textContent())
          .toContain(`9:00am–5:00pm ${zoneLabel(zone, shift.start_at)}`);
        checked.add(shift.id);
      }
    }
    expect(checked.size).toBe(made.length);
  });

  it("edits one occurrence with 'This and following shifts'", async (ctx) => {
    if (!pick) {
      ctx.skip();
      return;
    }
    const before = await occurrences(
      addDaysText(firstDay, -1),
      addDaysText(firstDay, 8),
    );
    const third = before[2];
    await openSchedule(page, service.baseUrl);
    const today = await page.evaluate(() =>
      new Date().toLocaleDateString("en-CA"),
    );
    const weeks = Math.floor(
      (Date.parse(`${days[2]}T12:00:00Z`) - Date.parse(`${today}T12:00:00Z`)) /
        (7 * 86_400_000),
    );
    for (let i = 0; i < weeks; i++)
      await page.getByRole("button", { name: "Next week" }).click();
    const card = page.locator(`[data-shift-id="${third.id}"]`).first();
    await card.click();
    const panel = page.getByRole("complementary", { name: "Shift details" });
    await panel.getByRole("button", { name: "Edit shift" }).click();
    await panel.getByLabel("Start", { exact: true }).fill("10:00");
    await panel.getByLabel("End", { exact: true }).fill("18:00");
    await panel.getByRole("button", { name: "Save" }).click();
    await page
      .getByRole("button", { name: /This and following shifts/ })
      .click();

    await expect
      .poll(async () =>
        (
          await occurrences(addDaysText(firstDay, -1), addDaysText(firstDay, 8))
        ).map((s) => wall(s.start_at, zone)),
      )
      .toEqual(days.map((d, i) => `${d} ${i < 2 ? "09:00" : "10:00"}`));
    const after = await occurrences(
      addDaysText(firstDay, -1),
      addDaysText(firstDay, 8),
    );
    expect(after.map((s) => wall(s.end_at, zone))).toEqual(
      days.map((d, i) => `${d} ${i < 2 ? "17:00" : "18:00"}`),
    );
  });
});
