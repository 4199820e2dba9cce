// The attendance screens against the real service: a clock-in from the board reads "Manual";
// on the staff page, with a granted position, a clock-in inside the fence goes through, one
// outside is refused with its distance, and another page's board shows the clock-in within
// seconds; flags excused and removed; an explanation reaches the queue; a correction shows its diff.
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser } from "../support/browser";
import { startService, type RunningService } from "../support/service";
import { api, signedInPage } from "./schedule-support";

let service: RunningService;
let browser: Browser;
let owner: Page;
let orgId: string;

// A person of our own with a phone login, so the demo's own scene never gets in the way.
const STAFF_EMAIL = "quinn.clock@staff.example.test";
const STAFF_NAME = "Quinn Clockwell";
const STAFF_PASSWORD = "clock-pass-123";
// A site with a fence centre, and two places: 30 m and about 1.1 km from it.
const SITE = { latitude: 51.5072, longitude: -0.1276 };
const INSIDE = { latitude: 51.50747, longitude: -0.1276 };
const OUTSIDE = { latitude: 51.5172, longitude: -0.1276 };

interface StaffRow {
  id: string;
  full_name: string;
  active: boolean;
}
interface Flag {
  id: string;
  staff_name: string;
  resolution: string;
  staff_responded_at: string | null;
}

const call = <T>(method: string, path: string, body?: unknown) =>
  api<T>(owner, service.baseUrl, method, path, body);

beforeAll(async () => {
  service = await startService();
  browser = await launchBrowser();
  ({ page: owner } = await signedInPage(browser, service.baseUrl));
  ({ org_id: orgId } = await call<{ org_id: string }>(
    "GET",
    "/api/auth/session",
  ));
  for (const name of [
    STAFF_NAME,
    "Rowan Board",
    "Sasha Flagg",
    "Tova Flagg",
    "Uma Trail",
  ]) {
    const person = await call<{ id: string }>("POST", "/api/staff", {
      org_id: orgId,
      full_name: name,
      skill_ids: [],
    });
    if (name === STAFF_NAME)
      await call("POST", `/api/staff/${person.id}/provision-login`, {
        email: STAFF_EMAIL,
        role: "staff",
        password: STAFF_PASSWORD,
      });
  }
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await service?.stop();
});

async function staffId(name: string): Promise<string> {
  const found = (await call<StaffRow[]>("GET", "/api/staff")).find(
    (s) => s.full_name === name,
  );
  if (!found) throw new Error(`no staff member ${name}`);
  return found.id;
}

/** A fenced site and a published shift there, running now, for `name`. */
async function fencedShiftNow(name: string): Promise<string> {
  const location = await call<{ id: string }>("POST", "/api/locations", {
    name: `Fenced site ${Date.now()}`,
    address: null,
    timezone: null,
    ...SITE,
  });
  const mobile = await call<Record<string, unknown>>(
    "GET",
    "/api/settings/mobile",
  );
  await call("PUT", "/api/settings/mobile", {
    ...mobile,
    mobile_clock_enabled: true,
    geofence_enabled: true,
    geofence_radius_meters: 150,
  });
  const start = new Date(Date.now() - 5 * 60_000);
  const shift = await call<{ id: string }>("POST", "/api/shifts", {
    org_id: orgId,
    start_at: start.toISOString(),
    end_at: new Date(start.getTime() + 4 * 3_600_000).toISOString(),
    location_id: location.id,
    publish: true,
  });
  await call("POST", `/api/shifts/${shift.id}/assignments`, {
    staff_id: await staffId(name),
  });
  return shift.id;
}

/** A finished published shift for `name`, flagged by hand. */
async function flaggedShift(name: string, hoursAgo: number): Promise<string> {
  const start = new Date(Date.now() - hoursAgo * 3_600_000);
  const shift = await call<{ id: string }>("POST", "/api/shifts", {
    org_id: orgId,
    start_at: start.toISOString(),
    end_at: new Date(start.getTime() + 2 * 3_600_000).toISOString(),
    publish: true,
  });
  const id = await staffId(name);
  await call("POST", `/api/shifts/${shift.id}/assignments`, { staff_id: id });
  await call("POST", `/api/shifts/${shift.id}/no-show`, { staff_id: id });
  return shift.id;
}

async function phonePage(position: {
  latitude: number;
  longitude: number;
}): Promise<{ context: BrowserContext; page: Page }> {
  const context = await browser.newContext({
    viewport: { width: 360, height: 760 },
    geolocation: position,
    permissions: ["geolocation"],
  });
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error("page error:", error.message));
  await page.goto(`${service.baseUrl}/staff/`);
  await page.getByLabel("Email").fill(STAFF_EMAIL);
  await page.getByLabel("Password").fill(STAFF_PASSWORD);
  await page.getByRole("button", { name: "Sign in" }).click();
  await page.getByText(`Signed in as`).waitFor();
  return { context, page };
}

function boardRow(page: Page, name: string) {
  return page
    .locator("tbody tr")
    .filter({ has: page.getByRole("link", { name, exact: true }) });
}

describe("attendance journeys", () => {
  it("a clock-in from the board reads Manual, and clocking out puts the person back", async () => {
    const name = "Rowan Board";
    await owner.goto(`${service.baseUrl}/whos-in`);
    const row = boardRow(owner, name);
    await row.waitFor();
    await row.hover();
    await row.getByRole("button", { name: `Clock in ${name}` }).click();
    await expect
      .poll(() => row.getByText("Manual").count(), { timeout: 10_000 })
      .toBe(1);
    await expect.poll(() => row.getByText("On site").count()).toBe(1);
    await row.hover();
    await row.getByRole("button", { name: `Clock out ${name}` }).click();
    await expect
      .poll(() => row.getByText("Not in").count(), { timeout: 10_000 })
      .toBe(1);
  });

  it("the staff page is refused outside the fence with the distance, clocks in inside, and the board shows it", async () => {
    await fencedShiftNow(STAFF_NAME);
    await owner.goto(`${service.baseUrl}/whos-in`);
    const row = boardRow(owner, STAFF_NAME);
    await row.waitFor();

    const far = await phonePage(OUTSIDE);
    await far.page.getByRole("button", { name: "Clock in" }).click();
    const refusal = far.page.getByRole("alert");
    await refusal.waitFor();
    expect(await refusal.textContent()).toMatch(/1\s?1\d\d m/);
    expect(await refusal.textContent()).toContain("150 m");
    await far.context.close();

    const near = await phonePage(INSIDE);
    await near.page.getByRole("button", { name: "Clock in" }).click();
    await near.page.getByRole("button", { name: "Clock out" }).waitFor();
    // The board was left open: its poll brings the clock-in within seconds, from a phone.
    await expect
      .poll(() => row.getByText("Mobile").count(), { timeout: 12_000 })
      .toBe(1);
    await near.page.getByRole("button", { name: "Clock out" }).click();
    await near.page.getByRole("button", { name: "Clock in" }).waitFor();
    await near.context.close();
  });

  it("excuses one flag with a note and removes another", async () => {
    await flaggedShift("Sasha Flagg", 30);
    await flaggedShift("Tova Flagg", 28);
    await owner.goto(`${service.baseUrl}/attendance`);
    const hazel = owner.locator("tbody tr").filter({ hasText: "Sasha Flagg" });
    await hazel.first().waitFor();
    await hazel
      .first()
      .getByRole("button", { name: "Review", exact: true })
      .click();
    const dialog = owner.getByRole("dialog", { name: "Missed shift" });
    await dialog.getByRole("radio", { name: /Excused/ }).click();
    await dialog
      .getByPlaceholder("What was agreed, who was told…")
      .fill("  Called in sick at 7  ");
    await dialog.getByRole("button", { name: "Save outcome" }).click();
    await dialog.waitFor({ state: "detached" });
    const excused = (
      await call<Flag[]>("GET", "/api/no-shows?resolution=excused")
    ).filter((f) => f.staff_name === "Sasha Flagg");
    expect(excused.length).toBeGreaterThan(0);

    owner.once("dialog", (box) => {
      expect(box.message()).toBe(
        "Remove the missed-shift flag for Tova Flagg? The shift goes back to scheduled.",
      );
      void box.accept();
    });
    const iris = owner
      .locator("tbody tr")
      .filter({ hasText: "Tova Flagg" })
      .first();
    await iris
      .getByRole("button", { name: "Remove flag — this wasn't a no-show" })
      .click();
    await expect
      .poll(async () =>
        (await call<Flag[]>("GET", "/api/no-shows?resolution=all")).some(
          (f) => f.staff_name === "Tova Flagg" && f.resolution === "pending",
        ),
      )
      .toBe(false);
  });

  it("an explanation from the staff page reaches the queue", async () => {
    await flaggedShift(STAFF_NAME, 26);
    const phone = await phonePage(INSIDE);
    const card = phone.page
      .locator("li")
      .filter({
        has: phone.page.getByRole("button", { name: "Send explanation" }),
      })
      .first();
    await card.getByLabel("What happened?").selectOption("transport");
    await card
      .getByLabel("In your own words (optional)")
      .fill("The bus never came");
    await card.getByRole("button", { name: "Send explanation" }).click();
    await phone.page
      .getByText(/Explanation sent: Transport problem/)
      .first()
      .waitFor();
    await phone.context.close();

    await owner.goto(`${service.baseUrl}/attendance`);
    const row = owner
      .locator("tbody tr")
      .filter({ hasText: STAFF_NAME })
      .filter({ hasText: "The bus never came" });
    await row.first().waitFor();
    expect(await row.first().getByText("Transport problem").count()).toBe(1);
  });

  it("a corrected clock-in shows its diff in the clock history", async () => {
    const name = "Uma Trail";
    const shiftId = await fencedShiftNow(name);
    const id = await staffId(name);
    await call("POST", "/api/clock-admin/in", {
      org_id: orgId,
      staff_id: id,
      shift_id: shiftId,
    });
    await owner.goto(`${service.baseUrl}/whos-in`);
    const row = boardRow(owner, name);
    await row.hover();
    await row.getByRole("button", { name: `Clock history of ${name}` }).click();
    const dialog = owner.getByRole("dialog", { name: "Clock history" });
    await dialog.getByRole("button", { name: "Edit clock in" }).click();
    const before = await dialog.getByLabel("New time").inputValue();
    // Four minutes earlier than recorded, still after the shift's start.
    const [h, m] = before.split(":").map(Number);
    const earlier = new Date(2000, 0, 1, h, m - 4);
    const typed = `${String(earlier.getHours()).padStart(2, "0")}:${String(earlier.getMinutes()).padStart(2, "0")}`;
    await dialog.getByLabel("New time").fill(typed);
    await dialog.getByRole("button", { name: "Save" }).click();
    await dialog.getByText(`${before} → ${typed}`).waitFor();
    expect(await dialog.getByText(/Corrected by/).count()).toBe(1);
  });
});
