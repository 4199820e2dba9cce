// The service goes away under an open schedule: the window keeps what it shows, a notice
// names the address it retries, and the notice goes once the service is back on the same
// port. Pictures of the notice go to SCREENSHOT_DIR (default /tmp).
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
});

afterAll(async () => {
  await browser?.close();
  await service?.stop();
});

describe("when the service cannot be reached", () => {
  it("shows a notice over the unchanged schedule, retries, and clears it when the service is back", async () => {
    const { context, page } = await signedInPage(browser, service.baseUrl);
    await seedWeek(page, service.baseUrl);
    // A controllable clock lets the schedule's one-minute reload happen now.
    await page.clock.install();
    await openSchedule(page, service.baseUrl);
    const cards = page.locator("[data-shift-id]");
    await cards.first().waitFor({ state: "attached" });
    const shown = await cards.count();

    const notice = page.getByText(
      `Can't reach the scheduling service at ${service.baseUrl}. Retrying…`,
      {
        exact: true,
      },
    );
    expect(await notice.count()).toBe(0);

    const { port, dataDir } = service;
    await service.stop({ keepData: true });
    await page.clock.fastForward(60_000);
    await notice.waitFor();
    expect(await cards.count()).toBe(shown);
    await expect(page.getByTestId("staff-board").isVisible()).resolves.toBe(
      true,
    );

    await page.screenshot({ path: path.join(dir, "notice-light.png") });
    await page.evaluate(() => document.documentElement.classList.add("dark"));
    await page.screenshot({ path: path.join(dir, "notice-dark.png") });
    await page.evaluate(() =>
      document.documentElement.classList.remove("dark"),
    );

    service = await startService({ port, dataDir });
    // Probes come 1, 2, 4… seconds apart: the next one finds the service.
    await notice.waitFor({ state: "detached", timeout: 20_000 });
    expect(await cards.count()).toBe(shown);
    await context.close();
  });
});
