// Drafting in plain words inside a stand-in for the desktop host: the page gets a bridge that
// answers the parsing commands the way the host's do (drafts with the context's ids), so the
// "AI Schedule" dialog and the "Describe the shift" box can be seen and used against the real
// service. Pictures in light and dark go to SCREENSHOT_DIR (default /tmp). In a plain browser
// neither exists, which the first case checks.
import path from "node:path";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { seriousViolations } from "../support/a11y";
import { launchBrowser } from "../support/browser";
import { startService, type RunningService } from "../support/service";
import {
  addDaysText,
  api,
  BROWSER_ZONE,
  openSchedule,
  range,
  signedInPage,
  wall,
  type Shift,
} from "./schedule-support";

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

/** Installed before the page's scripts: the host's globals and a bridge answering by command. */
function fakeHostScript({
  apiBase,
  tomorrow,
  monday,
}: {
  apiBase: string;
  tomorrow: string;
  monday: string;
}) {
  type Named = { id: string; name: string };
  type Context = { staff: Named[]; locations: Named[]; services: Named[] };
  const draft = (members: Record<string, string | null>) => ({
    staffId: null,
    staffName: null,
    locationId: null,
    serviceTypeId: null,
    startTime: null,
    endTime: null,
    rrule: null,
    date: null,
    notes: null,
    ...members,
  });
  const answers: Record<
    string,
    (args: { text?: string; context?: Context }) => unknown
  > = {
    ai_available: () => true,
    "app.version": () => "1.1.7",
    parse_shift_request: ({ context }) =>
      draft({
        startTime: "07:30",
        endTime: "15:30",
        date: tomorrow,
        locationId: context!.locations[0].id,
      }),
    parse_schedule_request: ({ context }) => {
      const [ana, ben] = context!.staff;
      const place = context!.locations[0];
      return [
        draft({
          staffId: ana.id,
          staffName: ana.name,
          locationId: place.id,
          startTime: "09:00",
          endTime: "17:00",
          rrule: "FREQ=WEEKLY;BYDAY=MO,WE",
          date: monday,
        }),
        draft({
          staffId: ben.id,
          staffName: ben.name,
          locationId: place.id,
          serviceTypeId: context!.services[0]?.id ?? null,
          startTime: "10:00",
          endTime: "16:00",
          date: tomorrow,
          notes: "drafted-in-journey",
        }),
        draft({
          startTime: "22:00",
          endTime: "06:00",
          rrule: "FREQ=DAILY;INTERVAL=2;COUNT=3",
          locationId: place.id,
        }),
        draft({ staffName: ben.name, staffId: ben.id, date: tomorrow }),
      ];
    },
  };
  (window as unknown as { __ROTALY_HOST__: unknown }).__ROTALY_HOST__ = {
    launchKey: "k".repeat(20),
    tokens: {},
    apiBase,
    version: "1.1.7",
  };
  (window as unknown as { webkit: unknown }).webkit = {
    messageHandlers: {
      host: {
        postMessage: async (message: {
          cmd: string;
          args: { text?: string; context?: Context };
        }) => answers[message.cmd]?.(message.args) ?? null,
      },
    },
  };
}

function nextMonday(from: string): string {
  for (let i = 1; i <= 7; i++) {
    const day = addDaysText(from, i);
    if (new Date(`${day}T12:00:00Z`).getUTCDay() === 1) return day;
  }
  throw new Error("no Monday");
}

async function hostPage(scheme: "light" | "dark"): Promise<Page> {
  const context = await browser.newContext({
    timezoneId: BROWSER_ZONE,
    viewport: { width: 1440, height: 900 },
    colorScheme: scheme,
  });
  const today = wall(new Date(), BROWSER_ZONE).slice(0, 10);
  await context.addInitScript(fakeHostScript, {
    apiBase: service.baseUrl,
    tomorrow: addDaysText(today, 1),
    monday: nextMonday(today),
  });
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error("page error:", error.message));
  await page.goto(`${service.baseUrl}/login`);
  await page.evaluate(
    (mode) =>
      localStorage.setItem(
        "rotaly-theme",
        JSON.stringify({ state: { mode }, version: 0 }),
      ),
    scheme,
  );
  await page.getByLabel("Email").fill("scheduler@demo.rotaly.test");
  await page.getByLabel("Password", { exact: true }).fill("demo-password");
  await page.getByRole("button", { name: "Sign in" }).click();
  await page.waitForURL((url) => url.pathname !== "/login");
  return page;
}

describe("drafting", () => {
  it("is absent in a plain browser", async () => {
    const { context, page } = await signedInPage(browser, service.baseUrl);
    await openSchedule(page, service.baseUrl);
    await page.getByRole("button", { name: "New Shift" }).click();
    await page.getByRole("dialog", { name: "New shift" }).waitFor();
    expect(await page.getByText("Describe the shift").count()).toBe(0);
    expect(
      await page.getByRole("button", { name: "AI Schedule" }).count(),
    ).toBe(0);
    await context.close();
  });

  it.each(["light", "dark"] as const)(
    "drafts a week, shows the cards and creates them (%s)",
    async (scheme) => {
      const page = await hostPage(scheme);
      await page.getByRole("button", { name: "AI Schedule" }).click();
      const dialog = page.getByRole("dialog", { name: "AI Schedule" });
      await dialog
        .getByRole("textbox")
        .fill(
          "Ana Mon and Wed 9-5 at Riverside from next week, Ben tomorrow 10-4",
        );
      await dialog.getByRole("button", { name: "Generate" }).click();
      const cards = dialog
        .getByRole("list", { name: "Drafted shifts" })
        .getByRole("listitem");
      await expect.poll(() => cards.count()).toBe(4);
      await expect
        .poll(() => cards.nth(0).textContent())
        .toMatch(/Weekly on Mon, Wed · from \d{4}-\d\d-\d\d/);
      expect(await cards.nth(2).textContent()).toContain("Every 2 days, 3×");
      expect(await cards.nth(3).textContent()).toContain(
        "Missing date/time — this one will be skipped.",
      );
      await page.waitForTimeout(300);
      await page.screenshot({
        path: path.join(dir, `drafting-dialog-${scheme}.png`),
      });

      if (scheme === "light") {
        await dialog.getByRole("button", { name: "Create 3 shifts" }).click();
        await dialog.waitFor({ state: "detached" });
        const from = new Date(Date.now() - 86_400_000);
        const to = new Date(Date.now() + 9 * 86_400_000);
        const { context: office, page: reader } = await signedInPage(
          browser,
          service.baseUrl,
        );
        const made = (
          await api<Shift[]>(
            reader,
            service.baseUrl,
            "GET",
            "/api/shifts" + range(from, to),
          )
        ).filter((s) => s.notes === "drafted-in-journey");
        expect(made).toHaveLength(1);
        expect(made[0]).toMatchObject({ status: "draft", series_id: null });
        const people = await api<unknown[]>(
          reader,
          service.baseUrl,
          "GET",
          `/api/shifts/${made[0].id}/assignments`,
        );
        expect(people).toHaveLength(1);
        await office.close();
      }

      if (await dialog.isVisible())
        await dialog.getByRole("button", { name: "Cancel" }).click();
      await page.getByRole("button", { name: "New Shift" }).click();
      const form = page.getByRole("dialog", { name: "New shift" });
      await form
        .getByLabel("Describe the shift")
        .fill("tomorrow 7:30 to 3:30 at the first place");
      await form.getByRole("button", { name: "Fill" }).click();
      await expect
        .poll(() => form.getByLabel("Start").inputValue())
        .toBe("07:30");
      expect(await form.getByLabel("End").inputValue()).toBe("15:30");
      await page.waitForTimeout(300);
      await page.screenshot({
        path: path.join(dir, `drafting-box-${scheme}.png`),
      });
      await page.context().close();
    },
  );
});
