// axe-core over every screen and dialog the journeys visit, in light and in dark: no
// serious or critical finding (labels, contrast, roles, names) may remain.
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { seriousViolations } from "../support/a11y";
import { launchBrowser } from "../support/browser";
import { startService, type RunningService } from "../support/service";
import { walkAgentScreens } from "./agents-support";
import { walkInsightScreens } from "./insight-support";
import { walkPeopleScreens } from "./people-support";
import {
  BROWSER_ZONE,
  openSchedule,
  seedWeek,
  signedInPage,
} from "./schedule-support";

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

type Scheme = "light" | "dark";

async function themedPage(scheme: Scheme): Promise<Page> {
  const context = await browser.newContext({
    colorScheme: scheme,
    timezoneId: BROWSER_ZONE,
    viewport: { width: 1440, height: 900 },
  });
  await context.addInitScript((mode) => {
    localStorage.setItem(
      "rotaly-theme",
      JSON.stringify({ state: { mode }, version: 0 }),
    );
  }, scheme);
  return context.newPage();
}

describe.each(["light", "dark"] as const)("accessibility in %s", (scheme) => {
  it("finds nothing serious on the account screens", async () => {
    const page = await themedPage(scheme);
    const found: string[] = [];
    const check = async (screen: string) => {
      await page.waitForTimeout(200); // let transitions settle: contrast is measured as drawn
      found.push(...(await seriousViolations(page, `${scheme} ${screen}`)));
    };

    await page.goto(`${service.baseUrl}/login`);
    await page.getByRole("heading", { name: "Welcome back" }).waitFor();
    await check("sign-in");
    await page.getByLabel("Email").fill("owner@demo.rotaly.test");
    await page.getByLabel("Password", { exact: true }).fill("not-the-password");
    await page.getByRole("button", { name: "Sign in" }).click();
    await page.getByRole("alert").waitFor();
    await check("sign-in with an error");

    await page.goto(`${service.baseUrl}/signup`);
    await page.getByLabel("Organisation name").waitFor();
    await check("sign-up");
    await page.getByLabel("Organisation name").fill("Axe Checks");
    await page.getByLabel("Your name").fill("Ada Axe");
    await page.getByLabel("Email").fill(`axe-${scheme}@example.test`);
    await page.getByLabel("Password", { exact: true }).fill("axe-pass-123");
    await page.getByRole("button", { name: "Create account" }).click();
    await page.getByRole("heading", { name: "Check your email" }).waitFor();
    await check("verify e-mail");

    await page.goto(`${service.baseUrl}/forgot-password`);
    await page.getByRole("button", { name: "Send reset code" }).waitFor();
    await check("forgot password");
    // One account per run: the service spaces out reset codes to the same address.
    await page
      .getByLabel("Email")
      .fill(`${scheme === "light" ? "office" : "scheduler"}@demo.rotaly.test`);
    await page.getByRole("button", { name: "Send reset code" }).click();
    await page.getByLabel("Reset code").waitFor();
    await check("reset password");

    await page.context().close();
    if (found.length > 0) console.log(found.join("\n"));
    expect(found).toEqual([]);
  }, 120_000);

  it("finds nothing serious on the schedule, its dialogs and the header menus", async () => {
    const { context, page } = await signedInPage(browser, service.baseUrl, {
      colorScheme: scheme,
    });
    const found: string[] = [];
    const check = async (screen: string) => {
      await page.waitForTimeout(200);
      found.push(...(await seriousViolations(page, `${scheme} ${screen}`)));
    };

    await check("dashboard");
    await openSchedule(page, service.baseUrl);
    await page
      .locator("[data-shift-id]")
      .first()
      .waitFor({ state: "attached" });
    await check("schedule week");

    await page.locator("[data-row] [data-shift-id]:visible").first().click();
    const panel = page.getByRole("complementary", { name: "Shift details" });
    await panel.waitFor();
    await check("shift panel");
    await panel.getByRole("button", { name: "Close" }).click();

    await page.getByRole("button", { name: "Copy last week" }).click();
    await page.getByRole("dialog").waitFor();
    await check("copy week dialog");
    await page.keyboard.press("Escape");
    await page.getByRole("dialog").waitFor({ state: "detached" });

    await page.getByRole("button", { name: "New Shift" }).click();
    const dialog = page.getByRole("dialog", { name: "New shift" });
    await dialog.waitFor();
    await check("new shift dialog");
    await dialog.getByRole("button", { name: "Repeats" }).click();
    await page.getByRole("option", { name: "Weekly", exact: true }).click();
    await check("new shift dialog, repeating");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });

    await page.getByRole("tab", { name: "Day" }).click();
    await page.waitForTimeout(300);
    await check("schedule day");
    await page.getByRole("tab", { name: "List" }).click();
    await page.locator("tbody tr").first().waitFor();
    await check("schedule list");

    for (const [button, dialogName] of [
      ["Help & support", "Contact support"],
      ["Notifications", "Notifications"],
    ]) {
      await page.getByRole("button", { name: button }).click();
      await page.getByRole("dialog", { name: dialogName }).waitFor();
      await check(`${dialogName} menu`);
      await page.keyboard.press("Escape");
      await page
        .getByRole("dialog", { name: dialogName })
        .waitFor({ state: "detached" });
    }
    await page
      .getByTestId("title-bar")
      .locator("button[aria-haspopup]")
      .last()
      .click();
    await page.getByRole("dialog", { name: "Profile" }).waitFor();
    await check("profile menu");

    await context.close();
    if (found.length > 0) console.log(found.join("\n"));
    expect(found).toEqual([]);
  }, 120_000);

  it("finds nothing serious on the people screens, their dialogs and the peek card", async () => {
    const { context, page } = await signedInPage(browser, service.baseUrl, {
      colorScheme: scheme,
    });
    const found: string[] = [];
    await walkPeopleScreens(page, service.baseUrl, async (screen) => {
      await page.waitForTimeout(200);
      found.push(...(await seriousViolations(page, `${scheme} ${screen}`)));
    });
    await context.close();
    if (found.length > 0) console.log(found.join("\n"));
    expect(found).toEqual([]);
  }, 120_000);

  it("finds nothing serious on the settings tabs and their forms", async () => {
    const { context, page } = await signedInPage(browser, service.baseUrl, {
      colorScheme: scheme,
    });
    const found: string[] = [];
    const check = async (screen: string) => {
      await page.waitForTimeout(300);
      found.push(...(await seriousViolations(page, `${scheme} ${screen}`)));
    };

    await page.goto(`${service.baseUrl}/settings`);
    await page.getByText("Organization default timezone").waitFor();
    await check("settings general");
    await page.getByRole("button", { name: "Add location" }).click();
    await page.getByRole("button", { name: "Add type" }).click();
    await check("settings general, add forms open");

    const tabs: [string, string][] = [
      ["Team", "Location scope"],
      ["Pay rates", "Bulk rate adjustment"],
      ["Billing rates", "Current rates"],
      ["Permissions", "Role Permissions"],
      ["Scheduling", "Shift Operation Policy"],
      ["Mobile", "Geofenced clocking"],
      ["Notifications", "Staff Shift Notifications"],
      ["Automations", "Changes take effect immediately."],
      ["Integrations", "Receive a signed JSON POST"],
      ["Docs", "System documentation"],
    ];
    for (const [tab, marker] of tabs) {
      await page.getByRole("tab", { name: tab, exact: true }).click();
      await page.getByText(marker).first().waitFor();
      await check(`settings ${tab}`);
      if (tab === "Team") {
        await page.getByRole("button", { name: "Add member" }).click();
        await check("settings new team member");
        await page
          .getByRole("button", { name: /^Deactivate / })
          .first()
          .click();
        await page.getByRole("alertdialog").waitFor();
        await check("settings deactivate dialog");
        await page
          .getByRole("alertdialog")
          .getByRole("button", { name: "Cancel" })
          .click();
      }
      if (tab === "Integrations") {
        await page.getByRole("button", { name: "Add webhook" }).click();
        await page
          .getByRole("button", { name: "Deliveries", exact: true })
          .first()
          .click();
        await page
          .getByRole("heading", { name: /^Deliveries to / })
          .first()
          .waitFor();
        await check("settings integrations, add form and a delivery log open");
      }
      if (tab === "Docs") {
        await page.getByLabel("Search the docs").fill("grace");
        await page.getByRole("status").filter({ hasText: "match" }).waitFor();
        await check("settings docs search");
      }
    }

    await context.close();
    if (found.length > 0) console.log(found.join("\n"));
    expect(found).toEqual([]);
  }, 120_000);

  it("finds nothing serious on Who's In, Attendance, the clock history and the staff page", async () => {
    const { context, page } = await signedInPage(browser, service.baseUrl, {
      colorScheme: scheme,
    });
    const found: string[] = [];
    const check = async (target: Page, screen: string) => {
      await target.waitForTimeout(200);
      found.push(...(await seriousViolations(target, `${scheme} ${screen}`)));
    };

    await page.goto(`${service.baseUrl}/whos-in`);
    await page.locator("tbody tr").first().waitFor();
    await check(page, "who's in");
    await page.getByRole("button", { name: "All locations" }).click();
    await page.getByRole("menu").waitFor();
    await check(page, "who's in, location menu");
    await page.getByRole("button", { name: "All locations" }).click();
    const row = page.locator("tbody tr").first();
    await row.hover();
    await row.getByRole("button", { name: /^Clock history of/ }).click();
    await page.getByRole("dialog", { name: "Clock history" }).waitFor();
    await check(page, "clock history");
    await page.keyboard.press("Escape");

    await page.goto(`${service.baseUrl}/attendance`);
    await page.getByRole("heading", { name: "Attendance" }).waitFor();
    await page.getByRole("button", { name: "All", exact: true }).click();
    await page.waitForTimeout(500);
    await check(page, "attendance");
    const review = page
      .getByRole("button", { name: /^(Review|Change)$/ })
      .first();
    if ((await review.count()) > 0) {
      await review.click();
      await page.getByRole("dialog", { name: "Missed shift" }).waitFor();
      await check(page, "outcome dialog");
      await page.getByRole("button", { name: "Cancel" }).click();
    }
    await context.close();

    const phone = await browser.newContext({
      colorScheme: scheme,
      viewport: { width: 360, height: 760 },
    });
    const staffPage = await phone.newPage();
    await staffPage.goto(`${service.baseUrl}/staff/`);
    await staffPage.getByLabel("Email").waitFor();
    await check(staffPage, "staff sign-in");
    await staffPage
      .getByLabel("Email")
      .fill("amelia.carter@staff.demo.rotaly.test");
    await staffPage.getByLabel("Password").fill("demo-password");
    await staffPage.getByRole("button", { name: "Sign in" }).click();
    await staffPage.getByText("Signed in as").waitFor();
    await check(staffPage, "staff page");
    await phone.close();

    if (found.length > 0) console.log(found.join("\n"));
    expect(found).toEqual([]);
  });

  it("finds nothing serious on the dashboard, the margin dialog, the reports and the audit log", async () => {
    const { context, page } = await signedInPage(browser, service.baseUrl, {
      colorScheme: scheme,
    });
    const found: string[] = [];
    await walkInsightScreens(page, service.baseUrl, async (screen) => {
      await page.waitForTimeout(300);
      found.push(...(await seriousViolations(page, `${scheme} ${screen}`)));
    });
    await context.close();
    if (found.length > 0) console.log(found.join("\n"));
    expect(found).toEqual([]);
  }, 180_000);

  it("finds nothing serious on the requests screen's three tabs", async () => {
    const { context, page } = await signedInPage(browser, service.baseUrl, {
      colorScheme: scheme,
    });
    const found: string[] = [];
    await page.goto(`${service.baseUrl}/swap-requests`);
    await page.getByRole("heading", { name: /Requests/ }).waitFor();
    await page.getByText("Loading…").waitFor({ state: "detached" });
    for (const tab of ["Shift Swaps", "Open Shifts", "Time Off"]) {
      await page.getByRole("tab", { name: new RegExp(tab) }).click();
      await page.getByRole("button", { name: /^All/ }).click();
      await page.waitForTimeout(200);
      found.push(
        ...(await seriousViolations(page, `${scheme} requests ${tab}`)),
      );
    }
    await context.close();
    if (found.length > 0) console.log(found.join("\n"));
    expect(found).toEqual([]);
  }, 120_000);

  it("finds nothing serious on the agents roster, an agent's detail with a run open and its cancel dialog", async () => {
    const { context, page } = await signedInPage(browser, service.baseUrl, {
      colorScheme: scheme,
    });
    const found: string[] = [];
    await walkAgentScreens(page, service.baseUrl, async (screen) => {
      await page.waitForTimeout(200);
      found.push(...(await seriousViolations(page, `${scheme} ${screen}`)));
    });
    await context.close();
    if (found.length > 0) console.log(found.join("\n"));
    expect(found).toEqual([]);
  }, 120_000);
});
