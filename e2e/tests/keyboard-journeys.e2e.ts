// Two tasks done with the keyboard alone, as a person who cannot use a mouse would: sign
// in, then create a shift on the schedule. Every step moves the focus with Tab and acts
// with Enter or the arrow keys; reaching a control proves it sits in the focus order.
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser } from "../support/browser";
import { startService, type RunningService } from "../support/service";
import { api, BROWSER_ZONE, range } from "./schedule-support";

let service: RunningService;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  service = await startService();
  browser = await launchBrowser();
  const context = await browser.newContext({
    timezoneId: BROWSER_ZONE,
    viewport: { width: 1440, height: 900 },
  });
  page = await context.newPage();
});

afterAll(async () => {
  await browser?.close();
  await service?.stop();
});

/** What a person hears for the focused control: its name (label, aria-label, title, text). */
async function focusedName(): Promise<string> {
  return page.evaluate(() => {
    const element = document.activeElement as HTMLElement | null;
    if (!element || element === document.body) return "";
    const label = (element as HTMLInputElement).labels?.[0]?.textContent;
    return (
      element.getAttribute("aria-label") ??
      label ??
      element.getAttribute("title") ??
      element.textContent ??
      ""
    ).trim();
  });
}

/** Presses Tab until the focused control's name matches; fails when it is not in the focus order. */
async function tabTo(name: RegExp, limit = 80): Promise<void> {
  const passed: string[] = [];
  for (let i = 0; i < limit; i++) {
    await page.keyboard.press("Tab");
    const current = await focusedName();
    if (name.test(current)) return;
    passed.push(current);
  }
  throw new Error(
    `${name} is not reachable with Tab; the focus went through: ${passed.join(" | ")}`,
  );
}

describe("with the keyboard alone", () => {
  it("signs in", async () => {
    await page.goto(`${service.baseUrl}/login`);
    await page.getByRole("heading", { name: "Welcome back" }).waitFor();
    await tabTo(/^Email/);
    await page.keyboard.type("scheduler@demo.rotaly.test");
    await tabTo(/^Password/);
    await page.keyboard.type("demo-password");
    await page.keyboard.press("Enter");
    await page.waitForURL(`${service.baseUrl}/schedule`);
    await page.getByTestId("staff-board").waitFor();
  });

  it("creates a shift on the schedule", async () => {
    await tabTo(/^New Shift$/);
    await page.keyboard.press("Enter");
    const dialog = page.getByRole("dialog", { name: "New shift" });
    await dialog.waitFor();

    await tabTo(/^Location:/);
    await page.keyboard.press("Enter");
    await page.getByRole("listbox").waitFor();
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await page.getByRole("listbox").waitFor({ state: "detached" });
    expect(await focusedName()).toMatch(/^Location: (?!Select)/);

    await tabTo(/^Notes$/);
    await page.keyboard.type("typed without a mouse");
    await tabTo(/^Create shift$/);
    await page.keyboard.press("Enter");
    await dialog.waitFor({ state: "detached" });

    const now = Date.now();
    const shifts = await api<{ id: string; notes: string | null }[]>(
      page,
      service.baseUrl,
      "GET",
      "/api/shifts" +
        range(new Date(now - 2 * 86_400_000), new Date(now + 3 * 86_400_000)),
    );
    const created = shifts.filter((s) => s.notes === "typed without a mouse");
    expect(created).toHaveLength(1);
    await page
      .locator(`[data-shift-id="${created[0].id}"]`)
      .first()
      .waitFor({ state: "attached" });
  });
});
