// Pictures of the requests screen's tabs, the shift panel with pending claims and the staff
// page's request screens, in light and dark, for a person to look at (SCREENSHOT_DIR, default
// /tmp). Each picture waits for its content, so a blank screen fails here.
import path from "node:path";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser } from "../support/browser";
import { startService, type RunningService } from "../support/service";
import { signedInPage } from "./schedule-support";

const dir = process.env.SCREENSHOT_DIR ?? "/tmp";

let service: RunningService;
let browser: Browser;

beforeAll(async () => {
  service = await startService();
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await service?.stop();
});

describe.each(["light", "dark"] as const)("request screens in %s", (scheme) => {
  it("draws each tab, the panel's claims and the staff page's requests", async () => {
    const { context, page } = await signedInPage(browser, service.baseUrl, {
      colorScheme: scheme,
    });
    await page.goto(`${service.baseUrl}/swap-requests`);
    await page.locator("tbody tr").first().waitFor();
    expect(
      await page.evaluate(() =>
        document.documentElement.classList.contains("dark"),
      ),
    ).toBe(scheme === "dark");
    for (const [tab, name] of [
      ["Shift Swaps", "swaps"],
      ["Open Shifts", "claims"],
      ["Time Off", "time-off"],
    ]) {
      await page.getByRole("tab", { name: new RegExp(tab) }).click();
      await page.locator("tbody tr").first().waitFor();
      await page.waitForTimeout(300);
      await page.screenshot({
        path: path.join(dir, `requests-${name}-${scheme}.png`),
      });
    }

    const claims = (await (
      await page.request.get(`${service.baseUrl}/api/claims?status=pending`)
    ).json()) as { shift_id: string }[];
    await page.goto(`${service.baseUrl}/schedule`);
    await page
      .locator("[data-shift-id]")
      .first()
      .waitFor({ state: "attached" });
    // The first claimed shift drawn on this week's board.
    let card = page.locator("[data-shift-id]").first();
    for (const claim of claims) {
      const candidate = page
        .locator(`[data-shift-id="${claim.shift_id}"]`)
        .first();
      if ((await candidate.count()) > 0) {
        card = candidate;
        break;
      }
    }
    await card.scrollIntoViewIfNeeded();
    await card.click();
    await page
      .getByRole("complementary", { name: "Shift details" })
      .getByText(/pending claim/)
      .waitFor();
    await page.waitForTimeout(300);
    await page.screenshot({
      path: path.join(dir, `requests-panel-${scheme}.png`),
    });
    await context.close();

    const phone = await browser.newContext({
      colorScheme: scheme,
      viewport: { width: 360, height: 760 },
    });
    const staff = await phone.newPage();
    await staff.goto(`${service.baseUrl}/staff/`);
    await staff
      .getByLabel("Email")
      .fill("amelia.carter@staff.demo.rotaly.test");
    await staff.getByLabel("Password").fill("demo-password");
    await staff.getByRole("button", { name: "Sign in" }).click();
    await staff.getByRole("heading", { name: "My requests" }).waitFor();
    await staff.waitForTimeout(300);
    await staff.screenshot({
      path: path.join(dir, `requests-staff-${scheme}.png`),
      fullPage: true,
    });
    await phone.close();
  }, 120_000);
});
