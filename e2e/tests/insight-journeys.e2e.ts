// Journeys through the dashboard, the reports and the audit log on the demo organisation,
// against the real service; pictures of each stop in light and dark go to SCREENSHOT_DIR
// (default /tmp) as insight-<stop>-<scheme>.png.
import { readFileSync } from "node:fs";
import path from "node:path";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser } from "../support/browser";
import { startService, type RunningService } from "../support/service";
import {
  chooseReport,
  dashboardSettled,
  runReport,
  signInAs,
  walkInsightScreens,
} from "./insight-support";
import { api, parseCsv, type Shift } from "./schedule-support";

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

async function box(page: Page, title: string) {
  const found = await page
    .getByRole("region", { name: title, exact: true })
    .boundingBox();
  if (!found) throw new Error(`no widget ${title}`);
  return found;
}

async function exportedCsv(
  page: Page,
): Promise<{ name: string; rows: Record<string, string>[]; text: string }> {
  const [download] = await Promise.all([
    page.waitForEvent("download"),
    page.getByRole("button", { name: "Export CSV" }).click(),
  ]);
  const file = await download.path();
  const text = readFileSync(file, "utf8");
  return { name: download.suggestedFilename(), rows: parseCsv(text), text };
}

describe("the dashboard", () => {
  it("keeps an arrangement made in one browser for the same user in another", async () => {
    const first = await signInAs(
      browser,
      service.baseUrl,
      "manager@demo.rotaly.test",
    );
    const page = first.page;
    await page.goto(`${service.baseUrl}/dashboard`);
    await dashboardSettled(page);
    // The demo manager's own arrangement has Top Clients five columns wide at column 3.
    const target = "Top Clients by Revenue";
    const before = await box(page, target);

    await page.getByRole("button", { name: "Edit" }).click();
    const header = page
      .getByRole("region", { name: target, exact: true })
      .locator("header");
    const grip = await header.boundingBox();
    if (!grip) throw new Error("no header");
    // Three columns to the left and four rows down: whole cells, whatever the pointer's rest.
    const pitch = (before.width + 12) / 5;
    await page.mouse.move(grip.x + 20, grip.y + 10);
    await page.mouse.down();
    await page.mouse.move(
      grip.x + 20 - pitch * 3 - 10,
      grip.y + 10 + 42 * 4 + 8,
      { steps: 8 },
    );
    await page.mouse.up();
    await page.getByRole("button", { name: "Add widget" }).click();
    await page
      .getByRole("group", { name: "Scheduling" })
      .getByRole("button", { name: "Who's In Now" })
      .click();
    await page.getByRole("button", { name: "Done" }).click();
    const moved = await box(page, target);
    expect(Math.round(moved.x - before.x)).toBe(Math.round(-pitch * 3));
    expect(Math.round(moved.y - before.y)).toBe(42 * 4);
    await page.waitForTimeout(1500); // the layout is saved 800 ms after the last change

    const second = await signInAs(
      browser,
      service.baseUrl,
      "manager@demo.rotaly.test",
    );
    await second.page.goto(`${service.baseUrl}/dashboard`);
    await second.page.getByRole("region", { name: "Who's In Now" }).waitFor();
    const there = await box(second.page, target);
    expect([there.x, there.y]).toEqual([moved.x, moved.y]);
    await first.context.close();
    await second.context.close();
  }, 120_000);

  it("shows a scheduler no money, and the service refuses it the money too", async () => {
    const { context, page } = await signInAs(
      browser,
      service.baseUrl,
      "scheduler@demo.rotaly.test",
    );
    await page.goto(`${service.baseUrl}/dashboard`);
    await dashboardSettled(page);
    await page.getByRole("region", { name: "Total Shifts" }).waitFor();
    for (const title of [
      "Revenue",
      "Labor Cost",
      "Margin",
      "Revenue vs Cost",
      "Top Clients by Revenue",
    ]) {
      expect(
        await page.getByRole("region", { name: title, exact: true }).count(),
      ).toBe(0);
    }
    await page.getByRole("button", { name: "Edit" }).click();
    await page.getByRole("button", { name: "Add widget" }).click();
    expect(await page.getByRole("group", { name: "Financial" }).count()).toBe(
      0,
    );
    const now = new Date();
    const query = `?from=${encodeURIComponent(new Date(now.getTime() - 7 * 864e5).toISOString())}&to=${encodeURIComponent(now.toISOString())}`;
    for (const path of [
      "/api/financial/summary",
      "/api/financial/margin",
      "/api/audit-log",
    ]) {
      const answer = await page.request.get(service.baseUrl + path + query);
      expect([path, answer.status()]).toEqual([path, 403]);
    }
    await context.close();
  }, 120_000);

  it("opens a client's margin into its visits", async () => {
    const { context, page } = await signInAs(
      browser,
      service.baseUrl,
      "owner@demo.rotaly.test",
    );
    await page.goto(`${service.baseUrl}/dashboard`);
    await dashboardSettled(page);
    await page
      .getByRole("region", { name: "Margin" })
      .getByRole("button", { name: "By client" })
      .click();
    const dialog = page.getByRole("dialog", { name: "Margin by client" });
    const first = dialog.locator("tbody tr").first();
    await first.waitFor();
    // Losses lead, in red: the demo has a client served at a loss.
    await expect(
      first.locator(".text-red-700").count(),
    ).resolves.toBeGreaterThan(0);
    await first.getByRole("button").click();
    await dialog.locator("tbody table tbody tr").first().waitFor();
    expect(
      await dialog.locator("tbody table tbody tr").count(),
    ).toBeGreaterThan(0);
    await context.close();
  }, 120_000);
});

describe("the reports", () => {
  it("runs each report, exports what the table shows, and prints without the form", async () => {
    const { context, page } = await signInAs(
      browser,
      service.baseUrl,
      "owner@demo.rotaly.test",
    );
    await page.goto(`${service.baseUrl}/reports`);
    await page.getByRole("button", { name: /^Report type/ }).click();
    const labels = (await page.getByRole("option").allTextContents()).map((t) =>
      [
        "Staff Hours",
        "Client Visits",
        "Unfilled Shifts",
        "Shift Roster",
        "Shift Variance",
        "Client Demand",
        "Staffing Demand",
      ].find((l) => t.startsWith(l)),
    );
    await page.keyboard.press("Escape");
    const expectations: Record<string, { stem: string; header: string[] }> = {
      "Staff Hours": {
        stem: "staff-hours",
        header: ["Name", "Shifts", "Total Hours"],
      },
      "Client Visits": {
        stem: "client-visits",
        header: ["Client", "Visits", "Total Hours"],
      },
      "Unfilled Shifts": {
        stem: "unfilled-shifts",
        header: ["Date", "Start", "End", "Min Staff", "Assigned"],
      },
      "Shift Roster": {
        stem: "shift-roster",
        header: [
          "Date",
          "Start",
          "End",
          "Status",
          "Client",
          "Service Type",
          "Location",
          "Staff",
        ],
      },
      "Shift Variance": {
        stem: "shift-variance",
        header: [
          "Date",
          "Time",
          "Client",
          "Staff",
          "Scheduled Hours",
          "Worked Hours",
          "Variance (min)",
          "Result",
        ],
      },
      "Client Demand": {
        stem: "client-demand",
        header: [
          "Client",
          "Avg Visits/Week",
          "Avg Hours/Week",
          "Forecast Visits",
          "Booked Visits",
          "Forecast Hours",
          "Booked Hours",
          "Trend",
          "Weeks Sampled",
        ],
      },
    };
    for (const label of labels) {
      if (!label || !expectations[label]) continue;
      await chooseReport(page, label);
      const forecast = label.endsWith("Demand");
      await page
        .getByRole("button", { name: forecast ? "Next 4 weeks" : "This month" })
        .click();
      await runReport(page);
      const table = page.getByRole("region", { name: label });
      await table.waitFor();
      const shown = await table.locator("tbody tr").count();
      const { name, rows, text } = await exportedCsv(page);
      expect(name).toMatch(
        new RegExp(
          `^${expectations[label].stem}-\\d{4}-\\d{2}-\\d{2}_to_\\d{4}-\\d{2}-\\d{2}\\.csv$`,
        ),
      );
      expect(Object.keys(rows[0] ?? {})).toEqual(expectations[label].header);
      const totals =
        label === "Staff Hours" || label === "Client Visits" ? 1 : 0;
      expect([label, rows.length]).toEqual([label, shown - totals]);
      expect(text.endsWith("\n")).toBe(false);
      if (label === "Shift Variance") {
        const results = new Set(rows.map((r) => r.Result));
        // The demo's worked history: on time, long, short, no clock-out, no clock-in.
        for (const kind of ["On time", "Long", "Short", "No clock-out", "none"])
          expect([kind, results.has(kind)]).toEqual([kind, true]);
      }
      if (label === "Client Demand") {
        // The backtest arrives with the forecast, possibly after the table is drawn.
        const accuracy = page.getByText(
          /^Over the last 4 weeks this forecast was off by \d+% on average$/,
        );
        await accuracy.waitFor();
        expect(await accuracy.count()).toBe(1);
      }
    }

    await chooseReport(page, "Staff Hours");
    await runReport(page);
    await page.getByRole("region", { name: "Staff Hours" }).waitFor();
    await page.emulateMedia({ media: "print" });
    expect(await page.getByTestId("report-form").isVisible()).toBe(false);
    expect(await page.getByRole("button", { name: "Print" }).isVisible()).toBe(
      false,
    );
    expect(
      await page.getByRole("region", { name: "Staff Hours" }).isVisible(),
    ).toBe(true);
    expect(await page.getByRole("navigation").first().isVisible()).toBe(false);
    await page.screenshot({
      path: path.join(dir, "insight-print-preview.png"),
      fullPage: true,
    });
    await page.emulateMedia({ media: "screen" });
    expect(await page.getByTestId("report-form").isVisible()).toBe(true);
    await context.close();
  }, 240_000);
});

describe("the audit log", () => {
  it("finds a shift edit with its before and after", async () => {
    const { context, page } = await signInAs(
      browser,
      service.baseUrl,
      "manager@demo.rotaly.test",
    );
    const from = new Date(Date.now() + 2 * 864e5);
    const to = new Date(Date.now() + 9 * 864e5);
    const query = `?from=${encodeURIComponent(from.toISOString())}&to=${encodeURIComponent(to.toISOString())}`;
    const shifts = await api<Shift[]>(
      page,
      service.baseUrl,
      "GET",
      `/api/shifts${query}`,
    );
    // A one-off shift, sent back whole: fields left out of an update are cleared.
    const shift = shifts.find((s) => s.status !== "cancelled" && !s.series_id)!;
    const whole = shift as Shift & { service_type_id?: string | null };
    const note = `Gate code changed ${Date.now()}`;
    await api(page, service.baseUrl, "PUT", `/api/shifts/${shift.id}`, {
      start_at: shift.start_at,
      end_at: shift.end_at,
      client_id: whole.client_id ?? undefined,
      location_id: whole.location_id ?? undefined,
      service_type_id: whole.service_type_id ?? undefined,
      notes: note,
      break_minutes: null,
      scope: "this_only",
    });

    await page.goto(`${service.baseUrl}/audit-log`);
    await page.getByLabel("Action").selectOption({ label: "Updated" });
    await page.getByLabel("Table").selectOption("shifts");
    await page.getByRole("button", { name: "Load" }).click();
    const row = page.locator("tbody tr").filter({ hasText: shift.id });
    await row.first().waitFor();
    await expect(row.first().textContent()).resolves.toContain("Marcus Reid");
    await row.first().click();
    await page.getByText(note).first().waitFor();
    expect(
      await page.getByRole("heading", { name: "Before" }).count(),
    ).toBeGreaterThan(0);

    const { name, rows } = await exportedCsv(page);
    expect(name).toBe("audit-log.csv");
    expect(
      rows.some((r) => r["Record ID"] === shift.id && r.Action === "updated"),
    ).toBe(true);
    await context.close();
  }, 120_000);
});

describe.each(["light", "dark"] as const)("insight screens in %s", (scheme) => {
  it("draws every stop", async () => {
    const { context, page } = await signInAs(
      browser,
      service.baseUrl,
      "owner@demo.rotaly.test",
      {
        colorScheme: scheme,
      },
    );
    await page.evaluate(
      (mode) =>
        localStorage.setItem(
          "rotaly-theme",
          JSON.stringify({ state: { mode }, version: 0 }),
        ),
      scheme,
    );
    await walkInsightScreens(page, service.baseUrl, async (name) => {
      await page.waitForTimeout(300);
      await page.screenshot({
        path: path.join(
          dir,
          `insight-${name.replace(/[^a-z]+/gi, "-")}-${scheme}.png`,
        ),
      });
    });
    expect(
      await page.evaluate(() =>
        document.documentElement.classList.contains("dark"),
      ),
    ).toBe(scheme === "dark");
    await context.close();
  }, 180_000);
});
