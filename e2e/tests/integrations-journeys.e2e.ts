// The settings that act, against the real service and the stand-in receiver: staff
// alert timing saved and read back, a webhook signed and delivered when a shift is
// published, a dead delivery replayed, Slack posting to the receiver, and the docs
// searched from the address. Pictures of the four tabs in light and dark go to
// SCREENSHOT_DIR (default /tmp) for a person to look at.
import { createHmac } from "node:crypto";
import path from "node:path";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser } from "../support/browser";
import {
  startHookSink,
  type RunningSink,
  type SinkRequest,
} from "../support/hookSink";
import { startService, type RunningService } from "../support/service";
import { api, signedInPage } from "./schedule-support";

const dir = process.env.SCREENSHOT_DIR ?? "/tmp";

let service: RunningService;
let sink: RunningSink;
let browser: Browser;
let owner: Page;

beforeAll(async () => {
  sink = await startHookSink();
  // The receiver listens on loopback, which the service refuses unless told this is a test.
  service = await startService({ extraArgs: ["--allow-private-targets"] });
  browser = await launchBrowser();
  ({ page: owner } = await signedInPage(browser, service.baseUrl));
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await service?.stop();
  await sink?.stop();
});

async function openTab(page: Page, tab: string, query = "") {
  await page.goto(`${service.baseUrl}/settings?tab=${tab}${query}`);
  await page.getByRole("heading", { name: "Settings", exact: true }).waitFor();
}

/** Waits until the receiver has a request on `path` that `accept` likes, and answers it. */
async function arrival(
  path: string,
  accept: (request: SinkRequest) => boolean = () => true,
  timeoutMs = 20_000,
): Promise<SinkRequest> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const found = (await sink.requests()).find(
      (request) => request.path === path && accept(request),
    );
    if (found) return found;
    if (Date.now() > deadline) throw new Error(`nothing arrived at ${path}`);
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

/** A header of a received request, whatever the case of its name. */
const header = (request: SinkRequest, name: string) =>
  Object.entries(request.headers).find(
    ([key]) => key.toLowerCase() === name,
  )?.[1] ?? "";

/** A draft shift tomorrow at the first location, published through the service. */
async function publishShift(page: Page): Promise<string> {
  const { org_id } = await api<{ org_id: string }>(
    page,
    service.baseUrl,
    "GET",
    "/api/auth/session",
  );
  const [location] = await api<{ id: string }[]>(
    page,
    service.baseUrl,
    "GET",
    "/api/locations",
  );
  const [type] = await api<{ id: string }[]>(
    page,
    service.baseUrl,
    "GET",
    "/api/service-types",
  );
  const start = new Date(Date.now() + 26 * 3_600_000);
  start.setUTCMinutes(0, 0, 0);
  const shift = await api<{ id: string }>(
    page,
    service.baseUrl,
    "POST",
    "/api/shifts",
    {
      org_id,
      start_at: start.toISOString(),
      end_at: new Date(start.getTime() + 4 * 3_600_000).toISOString(),
      location_id: location.id,
      service_type_id: type.id,
    },
  );
  await api(
    page,
    service.baseUrl,
    "POST",
    `/api/shifts/${shift.id}/publish`,
    {},
  );
  return shift.id;
}

/** The row of the webhook whose address is `url`. */
const webhookRow = (page: Page, url: string) =>
  page
    .getByRole("listitem")
    .filter({ has: page.getByText(url, { exact: true }) });

describe("integrations journeys", () => {
  it("stores 1440 when 2000 minutes are typed, and reads it back", async () => {
    await openTab(owner, "notifications");
    const field = owner.getByLabel("Shift starting soon minutes");
    await field.fill("2000");
    await owner.getByRole("button", { name: "Save notifications" }).click();
    await owner.getByRole("button", { name: "Saved" }).waitFor();

    await openTab(owner, "notifications");
    await expect
      .poll(() => owner.getByLabel("Shift starting soon minutes").inputValue())
      .toBe("1440");
    const stored = await api<{ alert_type: string; offset_minutes: number }[]>(
      owner,
      service.baseUrl,
      "GET",
      "/api/settings/notifications",
    );
    expect(
      stored.find((alert) => alert.alert_type === "starting_soon")
        ?.offset_minutes,
    ).toBe(1440);
  });

  it("adds a webhook, and a published shift arrives signed and shows as delivered", async () => {
    const hookPath = "/hooks/journey-published";
    const url = `${sink.baseUrl}${hookPath}`;
    const secret = "journey-secret-0f9c";
    await openTab(owner, "integrations");
    await owner.getByRole("button", { name: "Add webhook" }).click();
    const form = owner.getByRole("form", { name: "New webhook" });
    await form.getByLabel("Endpoint URL").fill(url);
    await form.getByLabel("Signing secret").fill(secret);
    await form.getByRole("checkbox", { name: "Published" }).check();
    await form.getByRole("button", { name: "Save webhook" }).click();
    const row = webhookRow(owner, url);
    await row.waitFor();
    await expect.poll(() => row.textContent()).toContain("Published");
    // The list never shows the secret itself.
    expect(await owner.locator("body").textContent()).not.toContain(secret);

    const shiftId = await publishShift(owner);
    const request = await arrival(hookPath, (r) => r.body.includes(shiftId));
    const timestamp = header(request, "x-rotaly-timestamp");
    const expected = createHmac("sha256", secret)
      .update(`${timestamp}.${request.body}`)
      .digest("hex");
    expect(header(request, "x-rotaly-signature").split(/,\s*/)).toContain(
      `v1=${expected}`,
    );
    expect(header(request, "x-rotaly-delivery")).toBeTruthy();
    expect(JSON.parse(request.body)).toMatchObject({ event: "published" });

    await row.getByRole("button", { name: "Deliveries", exact: true }).click();
    const log = row.getByRole("table");
    await expect
      .poll(
        async () => (await log.getByRole("row").nth(1).textContent()) ?? "",
        { timeout: 15_000 },
      )
      .toMatch(/Shift published|Published/);
    await expect
      .poll(async () => (await log.getByRole("row").nth(1).textContent()) ?? "")
      .toContain("Delivered");
  });

  it("shows a delivery the receiver refuses as dead, and replays it once the receiver accepts", async () => {
    const hookPath = "/hooks/journey-refused";
    const url = `${sink.baseUrl}${hookPath}`;
    await sink.control(hookPath, { status: 400 });
    await openTab(owner, "integrations");
    await owner.getByRole("button", { name: "Add webhook" }).click();
    const form = owner.getByRole("form", { name: "New webhook" });
    await form.getByLabel("Endpoint URL").fill(url);
    await form.getByRole("button", { name: "Generate" }).click();
    await form.getByRole("button", { name: "Save webhook" }).click();
    const row = webhookRow(owner, url);
    await row.waitFor();

    await row.getByRole("button", { name: "Send test" }).click();
    await row.getByText("Test event queued").waitFor();
    await arrival(hookPath);
    await row.getByRole("button", { name: "Dead letters" }).click();
    const log = row.getByRole("table");
    await expect
      .poll(
        async () => {
          await row.getByRole("button", { name: "Refresh" }).click();
          return (
            (await log
              .getByRole("row")
              .nth(1)
              .textContent()
              .catch(() => "")) ?? ""
          );
        },
        { timeout: 20_000, interval: 500 },
      )
      .toContain("Dead");
    expect(await log.getByRole("row").nth(1).textContent()).toContain(
      "HTTP 400",
    );

    await sink.control(hookPath, {});
    const before = (await sink.requests()).filter(
      (r) => r.path === hookPath,
    ).length;
    await row.getByRole("button", { name: "Replay all" }).click();
    await expect
      .poll(
        async () =>
          (await sink.requests()).filter((r) => r.path === hookPath).length,
        {
          timeout: 20_000,
        },
      )
      .toBeGreaterThan(before);
    await row.getByRole("button", { name: "All", exact: true }).click();
    await expect
      .poll(
        async () => {
          await row.getByRole("button", { name: "Refresh" }).click();
          return (
            (await log
              .getByRole("row")
              .nth(1)
              .textContent()
              .catch(() => "")) ?? ""
          );
        },
        { timeout: 20_000, interval: 500 },
      )
      .toContain("Delivered");
  });

  it("connects Slack to the receiver and sees the test post arrive as Slack expects it", async () => {
    const slackPath = "/slack/services/T0JOURNEY/B0JOURNEY/journey";
    await openTab(owner, "integrations");
    const slack = owner.locator("section").filter({
      has: owner.getByRole("heading", { name: "Slack", exact: true }),
    });
    await slack
      .getByText(/Slack connected|No Slack workspace connected/)
      .waitFor();
    if (
      await slack.getByRole("button", { name: "Disconnect Slack" }).isVisible()
    )
      await slack.getByRole("button", { name: "Disconnect Slack" }).click();
    await slack.getByRole("button", { name: "Connect Slack →" }).click();
    await slack
      .getByLabel("Incoming Webhook URL")
      .fill(`  ${sink.baseUrl}${slackPath}  `);
    await slack.getByRole("button", { name: "Save" }).click();
    await slack.getByText("Slack connected").waitFor();
    await slack
      .getByText(`${sink.baseUrl}${slackPath}`, { exact: true })
      .waitFor();

    await slack.getByRole("button", { name: "Send test" }).click();
    const post = await arrival(slackPath);
    const body = JSON.parse(post.body) as { text?: string; blocks?: unknown[] };
    expect(typeof body.text).toBe("string");
    expect(Array.isArray(body.blocks)).toBe(true);
    const log = slack.getByRole("table");
    await expect
      .poll(
        async () => {
          await slack.getByRole("button", { name: "Refresh" }).click();
          return (
            (await log
              .getByRole("row")
              .nth(1)
              .textContent()
              .catch(() => "")) ?? ""
          );
        },
        { timeout: 15_000, interval: 500 },
      )
      .toContain("Delivered");
  });

  it("searches the docs for grace from the address and by typing", async () => {
    await openTab(owner, "docs", "&q=grace");
    const late = owner.getByRole("article").filter({
      has: owner.getByRole("button", { name: /^Late vs missed shifts/ }),
    });
    await late.locator("mark").first().waitFor();
    expect(
      (await late.locator("mark").first().textContent())?.toLowerCase(),
    ).toBe("grace");
    expect(
      await owner.getByRole("button", { name: /^Break tracking/ }).count(),
    ).toBe(0);

    await owner.getByLabel("Search the docs").fill("GRÂCE period");
    await owner.getByRole("status").filter({ hasText: /match/ }).waitFor();
    expect(owner.url()).toContain("q=GR%C3%82CE+period");
    await late.waitFor();
  });
});

describe.each(["light", "dark"] as const)(
  "integrations screens in %s",
  (scheme) => {
    it("draws the Notifications, Automations, Integrations and Docs tabs", async () => {
      const { context, page } = await signedInPage(browser, service.baseUrl, {
        colorScheme: scheme,
      });
      const pictures: [string, string][] = [
        ["notifications", "Staff Shift Notifications"],
        ["automations", "Changes take effect immediately."],
        ["integrations", "Receive a signed JSON POST"],
        ["docs", "System documentation"],
      ];
      for (const [tab, marker] of pictures) {
        await openTab(page, tab);
        await page.getByText(marker).first().waitFor();
        if (tab === "integrations") {
          await page
            .getByRole("button", { name: "Deliveries", exact: true })
            .first()
            .click();
          await page
            .getByRole("heading", { name: /^Deliveries to / })
            .first()
            .waitFor();
        }
        await page.waitForTimeout(300);
        await page.screenshot({
          path: path.join(dir, `settings-${tab}-${scheme}.png`),
          fullPage: true,
        });
      }
      await context.close();
    });
  },
);
