// Helpers of the schedule journeys: sign-in through the form, calls to the
// service with the page's session cookie, and wall-clock arithmetic in a zone.
import { execFileSync } from "node:child_process";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { launchBrowser } from "../support/browser";
import { startService, type RunningService } from "../support/service";

/** Deliberately unlike every demo zone, so times carry their zone label. */
export const BROWSER_ZONE = "Asia/Tokyo";

export async function signedInPage(
  browser: Browser,
  baseUrl: string,
  options: { colorScheme?: "light" | "dark" } = {},
): Promise<{ context: BrowserContext; page: Page }> {
  const context = await browser.newContext({
    timezoneId: BROWSER_ZONE,
    viewport: { width: 1440, height: 900 },
    colorScheme: options.colorScheme ?? "light",
    acceptDownloads: true,
  });
  if (options.colorScheme) {
    // The app's own theme choice, stored before any page loads, so every screen opens in it.
    await context.addInitScript((mode) => {
      localStorage.setItem(
        "rotaly-theme",
        JSON.stringify({ state: { mode }, version: 0 }),
      );
    }, options.colorScheme);
  }
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error("page error:", error.message));
  await page.goto(`${baseUrl}/login`);
  await page.getByLabel("Email").fill("owner@demo.rotaly.test");
  await page.getByLabel("Password", { exact: true }).fill("demo-password");
  await page.getByRole("button", { name: "Sign in" }).click();
  await page.waitForURL((url) => url.pathname !== "/login");
  return { context, page };
}

/** One journey file's demo service, Chromium and the owner's signed-in page. */
export interface Journey {
  service: RunningService;
  browser: Browser;
  context: BrowserContext;
  page: Page;
}

/** Starts a journey's service and signed-in page; whatever started is stopped again if a later step fails. */
export async function openJourney(
  options: Parameters<typeof startService>[0] = {},
): Promise<Journey> {
  const started: Partial<Journey> = {};
  try {
    started.service = await startService(options);
    started.browser = await launchBrowser();
    Object.assign(
      started,
      await signedInPage(started.browser, started.service.baseUrl),
    );
    return started as Journey;
  } catch (error) {
    await closeJourney(started);
    throw error;
  }
}

export async function closeJourney(
  journey: Partial<Journey> | undefined,
): Promise<void> {
  await journey?.context?.close();
  await journey?.browser?.close();
  await journey?.service?.stop();
}

/** A service call with the page's cookie; answers JSON (or text for CSV). */
export async function api<T>(
  page: Page,
  baseUrl: string,
  method: string,
  path: string,
  body?: unknown,
): Promise<T> {
  const response = await page.request.fetch(baseUrl + path, {
    method,
    data: body === undefined ? undefined : JSON.stringify(body),
    headers: { "Content-Type": "application/json" },
  });
  const text = await response.text();
  if (!response.ok())
    throw new Error(`${method} ${path} → ${response.status()}: ${text}`);
  const type = response.headers()["content-type"] ?? "";
  return (type.includes("application/json") ? JSON.parse(text) : text) as T;
}

export function range(from: Date, to: Date): string {
  return `?from=${encodeURIComponent(from.toISOString())}&to=${encodeURIComponent(to.toISOString())}`;
}

export interface Shift {
  id: string;
  start_at: string;
  end_at: string;
  status: string;
  series_id: string | null;
  location_id: string | null;
  client_id: string | null;
  notes: string | null;
}

/** "yyyy-MM-dd HH:mm" of an instant on the zone's wall clock. */
export function wall(instant: string | Date, zone: string): string {
  const parts = Object.fromEntries(
    new Intl.DateTimeFormat("en-CA", {
      timeZone: zone,
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
      hourCycle: "h23",
    })
      .formatToParts(new Date(instant))
      .map((p) => [p.type, p.value]),
  );
  return `${parts.year}-${parts.month}-${parts.day} ${parts.hour}:${parts.minute}`;
}

export function offsetMinutes(zone: string, at: Date): number {
  const [d, t] = wall(at, zone).split(" ");
  const asUtc = Date.parse(`${d}T${t}:00Z`);
  return Math.round((asUtc - Math.floor(at.getTime() / 60000) * 60000) / 60000);
}

/** The first calendar date (yyyy-MM-dd, UTC-based) within `days` of `from` whose offset differs from the day before. */
export function nextOffsetChange(
  zone: string,
  from: Date,
  days: number,
): string | null {
  const noon = (i: number) =>
    new Date(
      Date.UTC(
        from.getUTCFullYear(),
        from.getUTCMonth(),
        from.getUTCDate() + i,
        12,
      ),
    );
  for (let i = 1; i <= days; i++) {
    if (offsetMinutes(zone, noon(i)) !== offsetMinutes(zone, noon(i - 1)))
      return noon(i).toISOString().slice(0, 10);
  }
  return null;
}

export function addDaysText(date: string, n: number): string {
  const d = new Date(`${date}T12:00:00Z`);
  d.setUTCDate(d.getUTCDate() + n);
  return d.toISOString().slice(0, 10);
}

/** Parses CSV with python's csv module, which handles quoting exactly. */
export function parseCsv(text: string): Record<string, string>[] {
  const out = execFileSync(
    "python3",
    [
      "-c",
      "import csv, json, sys; print(json.dumps(list(csv.DictReader(sys.stdin))))",
    ],
    { input: text, encoding: "utf8" },
  );
  return JSON.parse(out) as Record<string, string>[];
}

/** Locates the demo organisation's location by name. */
export async function locationId(
  page: Page,
  baseUrl: string,
  name: string,
): Promise<string> {
  const locations = await api<{ id: string; name: string }[]>(
    page,
    baseUrl,
    "GET",
    "/api/locations",
  );
  const found = locations.find((l) => l.name === name);
  if (!found) throw new Error(`no location ${name}`);
  return found.id;
}

export async function openSchedule(page: Page, baseUrl: string): Promise<void> {
  await page.goto(`${baseUrl}/schedule`);
  await page.getByRole("tab", { name: "Week" }).waitFor();
  await page.getByTestId("staff-board").waitFor();
}

/** A believable week for pictures: shifts on most days, some staffed, one split, one series. */
export async function seedWeek(page: Page, baseUrl: string): Promise<void> {
  const { org_id } = await api<{ org_id: string }>(
    page,
    baseUrl,
    "GET",
    "/api/auth/session",
  );
  const staff = (
    await api<{ id: string; active: boolean }[]>(
      page,
      baseUrl,
      "GET",
      "/api/staff",
    )
  ).filter((s) => s.active);
  const locations = await api<{ id: string }[]>(
    page,
    baseUrl,
    "GET",
    "/api/locations",
  );
  const types = await api<{ id: string }[]>(
    page,
    baseUrl,
    "GET",
    "/api/service-types",
  );
  const clients = await api<{ id: string }[]>(
    page,
    baseUrl,
    "GET",
    "/api/clients",
  );
  const base = new Date();
  base.setUTCHours(0, 0, 0, 0);
  for (let i = 0; i < 18; i++) {
    const start = new Date(
      base.getTime() + (i % 7) * 86_400_000 + (13 + (i % 5)) * 3_600_000,
    );
    const hours = 3 + (i % 4);
    const end = new Date(start.getTime() + hours * 3_600_000);
    const split = i === 4;
    const shift = await api<{ id: string }>(
      page,
      baseUrl,
      "POST",
      "/api/shifts",
      {
        org_id,
        start_at: start.toISOString(),
        end_at: end.toISOString(),
        location_id: locations[i % locations.length]?.id,
        client_id: clients[i % Math.max(1, clients.length)]?.id,
        service_type_id: split ? undefined : types[i % types.length]?.id,
        notes: i % 3 === 0 ? "Key safe code at reception" : undefined,
        publish: i % 2 === 0,
        segments: split
          ? [
              {
                service_type_id: types[0].id,
                start_at: start.toISOString(),
                end_at: new Date(start.getTime() + 2 * 3_600_000).toISOString(),
              },
              {
                service_type_id: types[1].id,
                start_at: new Date(
                  start.getTime() + 2 * 3_600_000,
                ).toISOString(),
                end_at: end.toISOString(),
              },
            ]
          : undefined,
      },
    );
    if (i % 4 !== 3) {
      await api(page, baseUrl, "POST", `/api/shifts/${shift.id}/assignments`, {
        staff_id: staff[i % 6].id,
      });
    }
  }
  await api(page, baseUrl, "POST", "/api/series", {
    org_id,
    rrule: "FREQ=WEEKLY;BYDAY=MO,WE,FR",
    start_time: "08:00:00",
    end_time: "12:00:00",
    min_staff: 1,
    location_id: locations[0]?.id,
    publish: true,
  });
}
