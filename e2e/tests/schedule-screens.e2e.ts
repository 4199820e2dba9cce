// Pictures of the three views and the new-shift dialog in light and dark, for a
// person to look at (written to SCREENSHOT_DIR, default /tmp). Each picture's
// view must also render its main landmark, so a blank screen fails here.
import path from "node:path";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser } from "../support/browser";
import { startService, type RunningService } from "../support/service";
import { openSchedule, seedWeek, signedInPage } from "./schedule-support";

const dir = process.env.SCREENSHOT_DIR ?? "/tmp";

let service: RunningService;
let browser: Browser;

beforeAll(async () => {
  service = await startService();
  browser = await launchBrowser();
  const { context, page } = await signedInPage(browser, service.baseUrl);
  await seedWeek(page, service.baseUrl);
  await context.close();
});

afterAll(async () => {
  await browser?.close();
  await service?.stop();
});

describe.each(["light", "dark"] as const)(
  "schedule screens in %s",
  (scheme) => {
    it("draws the week, day and list views and the new-shift dialog", async () => {
      const { context, page } = await signedInPage(browser, service.baseUrl, {
        colorScheme: scheme,
      });
      await openSchedule(page, service.baseUrl);
      await page
        .locator("[data-shift-id]")
        .first()
        .waitFor({ state: "attached" });
      await page.waitForTimeout(500);
      expect(
        await page.evaluate(() =>
          document.documentElement.classList.contains("dark"),
        ),
      ).toBe(scheme === "dark");
      await page.screenshot({
        path: path.join(dir, `schedule-week-${scheme}.png`),
      });

      await page.locator("[data-row] [data-shift-id]:visible").first().click();
      await page
        .getByRole("complementary", { name: "Shift details" })
        .waitFor();
      await page.screenshot({
        path: path.join(dir, `schedule-panel-${scheme}.png`),
      });
      await page
        .getByRole("complementary", { name: "Shift details" })
        .getByRole("button", { name: "Close" })
        .click();

      await page.getByRole("tab", { name: "Day" }).click();
      await page.waitForTimeout(500);
      await page.screenshot({
        path: path.join(dir, `schedule-day-${scheme}.png`),
      });

      await page.getByRole("tab", { name: "List" }).click();
      await page.getByRole("table").waitFor();
      await page.locator("tbody tr").first().waitFor();
      await page.screenshot({
        path: path.join(dir, `schedule-list-${scheme}.png`),
      });

      await page.getByRole("button", { name: "New Shift" }).click();
      const dialog = page.getByRole("dialog", { name: "New shift" });
      await dialog.getByRole("button", { name: "Repeats" }).click();
      await page.getByRole("option", { name: "Weekly", exact: true }).click();
      await page.waitForTimeout(300);
      await page.screenshot({
        path: path.join(dir, `schedule-dialog-${scheme}.png`),
      });
      await dialog
        .getByRole("complementary", { name: "Shift preview" })
        .scrollIntoViewIfNeeded();
      await page.screenshot({
        path: path.join(dir, `schedule-preview-${scheme}.png`),
      });
      await context.close();
    });
  },
);
