// The notification bell against a real service: a notification the service
// posts (when a series finishes generating) reaches the bell within one poll,
// and marks round-trip through the service.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "../support/browser";
import { startService, type RunningService } from "../support/service";

let service: RunningService;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  service = await startService();
  browser = await launchBrowser();
  page = await (
    await browser.newContext({ viewport: { width: 1280, height: 800 } })
  ).newPage();
  await page.goto(`${service.baseUrl}/login`);
  await page.getByLabel("Email").fill("scheduler@demo.rotaly.test");
  await page.getByLabel("Password", { exact: true }).fill("demo-password");
  await page.getByRole("button", { name: "Sign in" }).click();
  await page.waitForURL(`${service.baseUrl}/schedule`);
});

afterAll(async () => {
  await browser?.close();
  await service?.stop();
});

const bell = () => page.getByRole("button", { name: "Notifications" });
const badge = () => bell().getByTestId("notification-badge");

/** Unread count as the service sees it, asked with the page's own session cookie. */
function serviceUnreadCount(): Promise<number> {
  return page.evaluate(async () => {
    const response = await fetch("/api/notifications/unread-count", {
      credentials: "include",
    });
    return ((await response.json()) as { count: number }).count;
  });
}

describe("notification bell", () => {
  it("shows a notification the service posts within one 30-second poll", async () => {
    await bell().waitFor();
    // The demo holds more unread notifications than the badge counts ("9+"): start from none.
    await page.evaluate(() =>
      fetch("/api/notifications/read-all", {
        method: "POST",
        credentials: "include",
        headers: { "Content-Type": "application/json" },
        body: "{}",
      }),
    );
    const before = await serviceUnreadCount();
    const status = await page.evaluate(async () => {
      const session = await (
        await fetch("/api/auth/session", { credentials: "include" })
      ).json();
      const response = await fetch("/api/series", {
        method: "POST",
        credentials: "include",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({
          org_id: session.org_id,
          rrule: "FREQ=DAILY;COUNT=3",
          start_time: "09:00:00",
          end_time: "13:00:00",
          min_staff: 1,
        }),
      });
      return response.status;
    });
    expect(status).toBeLessThan(300);

    // Generation runs in the background; the bell must catch up within one poll after it ends.
    await badge()
      .filter({ hasText: String(before + 1) })
      .waitFor({ timeout: 40_000 });
    await bell().click();
    const panel = page.getByRole("dialog", { name: "Notifications" });
    await panel
      .getByRole("button", { name: /Recurring shifts created/ })
      .waitFor();
  }, 60_000);

  it("marks one notification read, then the rest, in the panel and in the service", async () => {
    const panel = page.getByRole("dialog", { name: "Notifications" });
    if (!(await panel.isVisible())) await bell().click();
    const before = await serviceUnreadCount();
    expect(before).toBeGreaterThan(0);

    await panel
      .getByRole("button", { name: /Recurring shifts created/ })
      .click();
    await expect.poll(serviceUnreadCount).toBe(before - 1);

    if (before - 1 > 0) {
      await panel.getByRole("button", { name: "Mark all read" }).click();
      await expect.poll(serviceUnreadCount).toBe(0);
    }
    await badge().waitFor({ state: "detached" });
    expect(
      await panel.getByRole("button", { name: "Mark all read" }).count(),
    ).toBe(0);
  });
});
