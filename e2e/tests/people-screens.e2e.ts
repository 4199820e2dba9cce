// Pictures of every people screen and dialog in light and dark, for a person to look at
// (written to SCREENSHOT_DIR, default /tmp, as people-<stop>-<scheme>.png).
import path from "node:path";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser } from "../support/browser";
import { startService, type RunningService } from "../support/service";
import { walkPeopleScreens } from "./people-support";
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

describe.each(["light", "dark"] as const)("people screens in %s", (scheme) => {
  it("draws every screen and dialog", async () => {
    const { context, page } = await signedInPage(browser, service.baseUrl, {
      colorScheme: scheme,
    });
    const taken: string[] = [];
    await walkPeopleScreens(page, service.baseUrl, async (name) => {
      const file = path.join(
        dir,
        `people-${name.replace(/[^a-z]+/gi, "-")}-${scheme}.png`,
      );
      await page.screenshot({ path: file });
      taken.push(file);
    });
    expect(
      await page.evaluate(() =>
        document.documentElement.classList.contains("dark"),
      ),
    ).toBe(scheme === "dark");
    expect(taken.length).toBeGreaterThan(10);
    await context.close();
  }, 120_000);
});
