// The settings screen against the real service: a location found by its address, a team
// account from creation to deactivation, a bulk rate change and a cancel cut-off each
// through the service's preview, and the cut-off then refusing a cancel on the schedule.
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser } from "../support/browser";
import { startService, type RunningService } from "../support/service";
import {
  api,
  BROWSER_ZONE,
  signedInPage,
  type Shift,
} from "./schedule-support";

let service: RunningService;
let browser: Browser;
let owner: Page;
let orgId: string;

beforeAll(async () => {
  service = await startService();
  browser = await launchBrowser();
  ({ page: owner } = await signedInPage(browser, service.baseUrl));
  orgId = (
    await api<{ org_id: string }>(
      owner,
      service.baseUrl,
      "GET",
      "/api/auth/session",
    )
  ).org_id;
  // The place index loads on its own thread after start-up; wait until it answers.
  const deadline = Date.now() + 60_000;
  const search = `${service.baseUrl}/api/geocode/search?q=Lyon&limit=1`;
  while ((await owner.request.get(search)).status() !== 200) {
    if (Date.now() > deadline)
      throw new Error("the address search did not start");
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await service?.stop();
});

async function openTab(page: Page, tab: string) {
  await page.goto(`${service.baseUrl}/settings?tab=${tab}`);
  await page.getByRole("heading", { name: "Settings", exact: true }).waitFor();
}

describe("settings journeys", () => {
  it("adds a location found by its address, with its geofence centre", async () => {
    await openTab(owner, "general");
    await owner.getByRole("button", { name: "Add location" }).click();
    await owner.getByLabel("Location name").fill("Lyon Depot");
    await owner
      .getByRole("combobox", { name: "Address", exact: true })
      .pressSequentially("Lyon, France", { delay: 40 });
    const suggestion = owner
      .getByRole("listbox", { name: "Address suggestions" })
      .getByRole("option")
      .first();
    await suggestion.waitFor({ timeout: 15_000 });
    await expect.poll(() => suggestion.textContent()).toContain("Lyon");
    await owner.keyboard.press("Enter");
    await owner
      .getByText(
        /^Geofence centre set from this address \(45\.\d{5}, 4\.\d{5}\)$/,
      )
      .waitFor();
    await owner.getByRole("button", { name: "Save", exact: true }).click();
    await owner.getByText("Lyon Depot", { exact: true }).waitFor();

    const locations = await api<
      {
        name: string;
        latitude: number | null;
        longitude: number | null;
        address: string;
      }[]
    >(owner, service.baseUrl, "GET", "/api/locations");
    const depot = locations.find((l) => l.name === "Lyon Depot");
    expect(depot?.latitude).toBeCloseTo(45.75, 1);
    expect(depot?.longitude).toBeCloseTo(4.85, 1);
    expect(depot?.address).toContain("Lyon");
  }, 60_000);

  it("creates a scheduler who signs in, then deactivates them and their session ends", async () => {
    const email = "new.scheduler@demo.rotaly.test";
    const password = "Tulip-42-river";
    await openTab(owner, "team");
    await owner.getByRole("button", { name: "Add member" }).click();
    await owner.getByLabel("Full name").fill("Nadia Novak");
    await owner.getByLabel("Email", { exact: true }).fill(email);
    await owner.getByLabel("Temporary password").fill(password);
    await owner.getByLabel("Role", { exact: true }).selectOption("scheduler");
    await owner.getByRole("button", { name: "Create account" }).click();
    await owner
      .getByText("Account created — share these credentials")
      .waitFor();
    await owner.getByText(`Email: ${email}`).waitFor();

    const context = await browser.newContext({
      timezoneId: BROWSER_ZONE,
      viewport: { width: 1440, height: 900 },
    });
    const scheduler = await context.newPage();
    await scheduler.goto(`${service.baseUrl}/login`);
    await scheduler.getByLabel("Email").fill(email);
    await scheduler.getByLabel("Password", { exact: true }).fill(password);
    await scheduler.getByRole("button", { name: "Sign in" }).click();
    await scheduler.waitForURL((url) => url.pathname !== "/login");

    await owner.getByRole("button", { name: "Deactivate Nadia Novak" }).click();
    const dialog = owner.getByRole("alertdialog", {
      name: "Deactivate account",
    });
    await dialog.getByRole("button", { name: "Deactivate" }).click();
    await dialog.waitFor({ state: "detached" });
    await expect
      .poll(async () =>
        owner.getByRole("row", { name: /Nadia Novak/ }).textContent(),
      )
      .toContain("Inactive");

    // The scheduler's next call is refused and the screen goes back to sign-in.
    await scheduler.goto(`${service.baseUrl}/schedule`);
    await scheduler.waitForURL((url) => url.pathname === "/login", {
      timeout: 20_000,
    });
    await scheduler.getByLabel("Email").fill(email);
    await scheduler.getByLabel("Password", { exact: true }).fill(password);
    await scheduler.getByRole("button", { name: "Sign in" }).click();
    await scheduler.getByRole("alert").waitFor();
    expect(new URL(scheduler.url()).pathname).toBe("/login");
    await context.close();
  }, 90_000);

  it("applies a bulk rate change after its preview", async () => {
    await openTab(owner, "payrates");
    await owner.getByRole("cell", { name: "Driving" }).first().waitFor();
    await owner.getByLabel("Skill").selectOption({ label: "Driving" });
    await owner.getByLabel("Adjustment ($/hr)").fill("1.25");
    await owner
      .getByRole("button", { name: "Apply adjustment to all matching staff" })
      .click();
    const dialog = owner.getByRole("alertdialog");
    await dialog.waitFor();
    const summary = (await dialog.textContent()) ?? "";
    const people = Number(/(\d+) staff members? gets?/.exec(summary)?.[1]);
    expect(people).toBeGreaterThan(0);
    await dialog.getByRole("button", { name: "Apply adjustment" }).click();
    await owner
      .getByText(
        `+$1.25 applied to ${people} staff member${people === 1 ? "" : "s"}`,
      )
      .waitFor();
  }, 60_000);

  it("sets a cancel cut-off through its preview, and the schedule then refuses a cancel inside it", async () => {
    const soon = new Date(Date.now() + 3 * 3600_000);
    soon.setUTCMinutes(0, 0, 0);
    const shift = await api<Shift>(
      owner,
      service.baseUrl,
      "POST",
      "/api/shifts",
      {
        org_id: orgId,
        start_at: soon.toISOString(),
        end_at: new Date(soon.getTime() + 2 * 3600_000).toISOString(),
        notes: "cut-off journey",
      },
    );

    await openTab(owner, "scheduling");
    const cutoff = owner.getByLabel("Cancel cutoff");
    await expect.poll(() => cutoff.inputValue()).toBe("120");
    await cutoff.fill("480");
    await owner.getByRole("button", { name: "Save policy" }).click();
    const dialog = owner.getByRole("alertdialog");
    await dialog.waitFor();
    expect(await dialog.textContent()).toMatch(
      /This change affects \d+ upcoming shifts?\./,
    );
    await dialog.getByRole("button", { name: "Save policy" }).click();
    await owner.getByRole("button", { name: "Saved" }).waitFor();
    const policy = await api<{ cancel_cutoff_minutes: number }>(
      owner,
      service.baseUrl,
      "GET",
      "/api/settings/shift-policy",
    );
    expect(policy.cancel_cutoff_minutes).toBe(480);

    await owner.goto(`${service.baseUrl}/schedule`);
    // The week opens on the browser's today (Tokyo) while the card sits on its date in the
    // organisation's zone (New York): late in the UTC day Tokyo is already a day ahead.
    const dateIn = (timeZone: string, at: Date) =>
      new Intl.DateTimeFormat("en-CA", { timeZone }).format(at);
    if (dateIn("America/New_York", soon) < dateIn(BROWSER_ZONE, new Date())) {
      await owner.getByRole("button", { name: "Previous week" }).click();
    }
    const card = owner
      .locator(`[data-row] [data-shift-id="${shift.id}"]:visible`)
      .first();
    await card.click();
    const panel = owner.getByRole("complementary", { name: "Shift details" });
    await panel.getByRole("button", { name: "Cancel", exact: true }).click();
    await owner
      .getByRole("dialog", { name: "Cancel shift" })
      .getByRole("button", { name: "Cancel shift" })
      .click();
    const refusal = owner
      .getByRole("alert")
      .filter({ hasText: /cut-?off|within/i });
    await refusal.waitFor({ timeout: 15_000 });
    const stored = await api<Shift>(
      owner,
      service.baseUrl,
      "GET",
      `/api/shifts/${shift.id}`,
    );
    expect(stored.status).not.toBe("cancelled");
  }, 90_000);
});
