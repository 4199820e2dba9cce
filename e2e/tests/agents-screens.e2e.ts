// Pictures of the agents roster and the detail screen of the demo's Shift Filler with a run
// expanded, in light and dark, for a person to look at (SCREENSHOT_DIR, default /tmp). Each
// picture waits for its content, so a blank screen fails here.
import path from "node:path";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser } from "../support/browser";
import { startService, type RunningService } from "../support/service";
import {
  agentCard,
  expandRun,
  openAgent,
  openBusyShiftFiller,
  openRoster,
} from "./agents-support";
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

describe.each(["light", "dark"] as const)("agents screens in %s", (scheme) => {
  it("draws the roster and an agent with its runs", async () => {
    const { context, page } = await signedInPage(browser, service.baseUrl, {
      colorScheme: scheme,
    });
    await openRoster(page, service.baseUrl);
    expect(
      await page.evaluate(() =>
        document.documentElement.classList.contains("dark"),
      ),
    ).toBe(scheme === "dark");
    await page.waitForTimeout(300);
    await page.screenshot({
      path: path.join(dir, `agents-roster-${scheme}.png`),
      fullPage: true,
    });

    await expandRun(await openBusyShiftFiller(page, service.baseUrl));
    await page.waitForTimeout(300);
    // The screen scrolls inside the frame: a tall window shows the open run whole.
    await page.setViewportSize({ width: 1440, height: 2400 });
    await page.waitForTimeout(300);
    await page.screenshot({
      path: path.join(dir, `agents-detail-${scheme}.png`),
    });
    await page.setViewportSize({ width: 1440, height: 900 });

    await openRoster(page, service.baseUrl);
    const desk = agentCard(page, "Request Desk").getByRole("button", {
      name: /^Hire/,
    });
    if ((await desk.count()) > 0) await desk.click();
    await openAgent(page, "Request Desk");
    await page.getByText("Preview mode is on.").waitFor();
    await page.waitForTimeout(300);
    await page.screenshot({
      path: path.join(dir, `agents-detail-preview-${scheme}.png`),
      fullPage: true,
    });
    await context.close();
  }, 120_000);
});
