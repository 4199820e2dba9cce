// The operator console in Chromium against the real service: an operator added with
// `--add-admin` (password on standard input) signs in, suspends and reactivates an
// organisation and closes a support ticket. Pictures of each console screen in light and
// dark go to SCREENSHOT_DIR (default /tmp) for a person to look at.
import { spawnSync } from "node:child_process";
import path from "node:path";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { seriousViolations } from "../support/a11y";
import { launchBrowser } from "../support/browser";
import {
  buildDir,
  startService,
  type RunningService,
} from "../support/service";

const dir = process.env.SCREENSHOT_DIR ?? "/tmp";
const operator = {
  email: "ops@console.test",
  name: "Oona Operator",
  password: "a-long-operator-password",
};

let service: RunningService;
let browser: Browser;

beforeAll(async () => {
  service = await startService();
  // Beside the running service, on its database.
  const added = spawnSync(
    path.join(buildDir, "service/rotaly-service"),
    [
      "--db",
      path.join(service.dataDir, "rotaly.db"),
      "--add-admin",
      operator.email,
      "--admin-name",
      operator.name,
    ],
    { input: `${operator.password}\n`, encoding: "utf8", timeout: 60_000 },
  );
  if (added.status !== 0)
    throw new Error(`--add-admin failed: ${added.stderr}`);
  browser = await launchBrowser();
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await service?.stop();
});

async function newPage(scheme: "light" | "dark" = "light"): Promise<Page> {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 860 },
    colorScheme: scheme,
  });
  const page = await context.newPage();
  page.on("pageerror", (e) => console.log("pageerror:", e.message));
  await page.goto(`${service.baseUrl}/admin/login`);
  await page.evaluate(
    (mode) =>
      localStorage.setItem(
        "rotaly-theme",
        JSON.stringify({ state: { mode }, version: 0 }),
      ),
    scheme,
  );
  return page;
}

async function signIn(page: Page) {
  await page.goto(`${service.baseUrl}/admin`);
  await page.waitForURL(`${service.baseUrl}/admin/login`);
  await page.getByLabel("Email").fill(operator.email);
  await page.getByLabel("Password").fill(operator.password);
  await page.getByRole("button", { name: "Sign in" }).click();
  await page.waitForURL(`${service.baseUrl}/admin`);
  await page.getByText(`Signed in as ${operator.name}`).waitFor();
}

async function memberSignIn(): Promise<{ status: number; error?: string }> {
  const response = await fetch(`${service.baseUrl}/api/auth/desktop-login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({
      email: "owner@demo.rotaly.test",
      password: "demo-password",
    }),
  });
  const body = (await response.json()) as { error?: string };
  return { status: response.status, error: body.error };
}

describe("operator console", () => {
  it("refuses a wrong password with the service's text", async () => {
    const page = await newPage();
    await page.getByLabel("Email").fill(operator.email);
    await page.getByLabel("Password").fill("not-the-password");
    await page.getByRole("button", { name: "Sign in" }).click();
    await expect
      .poll(() => page.getByRole("alert").textContent())
      .toBe("Invalid email or password.");
    expect(await page.getByLabel("Email").inputValue()).toBe(operator.email);
    await page.context().close();
  });

  it("suspends and reactivates an organisation and closes a ticket", async () => {
    const page = await newPage();
    await signIn(page);

    const row = page
      .getByRole("row")
      .filter({ hasText: "Harbourview Home Care" });
    await row.getByText("Active").waitFor();
    await page
      .getByRole("row")
      .filter({ hasText: "Northgate Respite Services" })
      .getByText("Suspended")
      .waitFor();
    await row
      .getByRole("button", { name: "Suspend Harbourview Home Care" })
      .click();
    await row.getByText("Suspended").waitFor();
    expect(await memberSignIn()).toEqual({
      status: 403,
      error:
        "Your organisation's account is suspended. Please contact support.",
    });
    await row
      .getByRole("button", { name: "Reactivate Harbourview Home Care" })
      .click();
    await row.getByText("Active").waitFor();
    expect((await memberSignIn()).status).toBe(200);

    const support = page
      .getByRole("navigation", { name: "Console" })
      .getByRole("button", { name: /Support/ });
    await expect.poll(() => support.textContent()).toBe("Support2");
    await support.click();
    const card = page
      .getByRole("listitem")
      .filter({ hasText: "Payroll export shows the wrong week" });
    await card
      .getByText("Daniel Kim · Harbourview Home Care · Office User")
      .waitFor();
    expect(
      await card.getByRole("link", { name: /^Reply to / }).getAttribute("href"),
    ).toBe(
      "mailto:office@demo.rotaly.test?subject=Re%3A%20Payroll%20export%20shows%20the%20wrong%20week",
    );
    await card.getByRole("button", { name: "Mark closed" }).click();
    await card.waitFor({ state: "detached" });
    await expect.poll(() => support.textContent()).toBe("Support1");
    await page.getByRole("button", { name: "All" }).click();
    await page
      .getByRole("listitem")
      .filter({ hasText: "Payroll export shows the wrong week" })
      .getByRole("button", { name: "Reopen" })
      .waitFor();

    // Sign out ends the console session in this page.
    await page.getByRole("button", { name: "Sign out" }).click();
    await page.waitForURL(`${service.baseUrl}/admin/login`);
    await page.goto(`${service.baseUrl}/admin`);
    await page.waitForURL(`${service.baseUrl}/admin/login`);
    await page.context().close();
  });
});

async function serveSampleCatalogue(page: Page) {
  const type = (code: string, name: string, extra: object) => ({
    id: code,
    code,
    name,
    tagline: "",
    description: "",
    icon: "bot",
    provider: "local",
    model: "planner",
    base_url: null,
    api_key_env: "",
    temperature: 0.2,
    system_prompt: "",
    enabled_tools: [],
    max_iterations: 12,
    max_tokens_run: 60000,
    max_seconds_run: 120,
    default_interval_minutes: 60,
    active: true,
    beta: false,
    hired_count: 0,
    ...extra,
  });
  await page.route("**/api/admin/agent-types", (route) =>
    route.fulfill({
      json: {
        agent_types: [
          type("shift_filler", "Shift Filler", {
            enabled_tools: ["list_open_shifts", "assign_staff"],
            hired_count: 1,
          }),
          type("request_desk", "Request Desk", { beta: true }),
          type("payroll_prep", "Payroll Prep", {
            provider: "openai",
            model: "gpt-4.1-mini",
          }),
          type("rota_coach", "Rota Coach", { active: false }),
        ],
        runnable_codes: ["shift_filler", "request_desk"],
        tools_by_code: {
          shift_filler: [
            { key: "list_open_shifts", is_write: false },
            { key: "assign_staff", is_write: true },
          ],
        },
      },
    }),
  );
  await page.route("**/api/admin/agent-runs", (route) =>
    route.fulfill({
      json: [
        {
          id: "r1",
          started_at: new Date().toISOString(),
          org_name: "Harbourview Home Care",
          agent_code: "shift_filler",
          status: "completed",
          dry_run: false,
          tokens: 0,
          error: null,
          summary: "Assigned 3 shifts",
        },
        {
          id: "r2",
          started_at: new Date().toISOString(),
          org_name: "Harbourview Home Care",
          agent_code: "request_desk",
          status: "completed",
          dry_run: true,
          tokens: 0,
          error: null,
          summary: "Would approve 2 requests",
        },
        {
          id: "r3",
          started_at: new Date().toISOString(),
          org_name: "Bayside Companions",
          agent_code: "shift_filler",
          status: "failed",
          dry_run: false,
          tokens: 0,
          error: "No open shifts could be read",
          summary: null,
        },
      ],
    }),
  );
}

describe.each(["light", "dark"] as const)("console screens in %s", (scheme) => {
  it("draws the sign-in, organisations, agents and support with nothing serious for axe", async () => {
    const page = await newPage(scheme);
    const found: string[] = [];
    const check = async (screen: string) => {
      await page.waitForTimeout(200);
      found.push(...(await seriousViolations(page, `${scheme} ${screen}`)));
    };
    await page.goto(`${service.baseUrl}/admin/login`);
    await page.getByRole("heading", { name: "Rotaly Admin" }).waitFor();
    await page.screenshot({
      path: path.join(dir, `admin-login-${scheme}.png`),
    });
    await check("console sign-in");
    await signIn(page);
    expect(
      await page.evaluate(() =>
        document.documentElement.classList.contains("dark"),
      ),
    ).toBe(scheme === "dark");
    await page
      .getByRole("row")
      .filter({ hasText: "Harbourview Home Care" })
      .waitFor();
    await page.screenshot({ path: path.join(dir, `admin-orgs-${scheme}.png`) });
    await check("organisations");
    // Until the agent catalogue's routes are in this build, the pictures show a catalogue of
    // the documented shape served in the page.
    const catalogue = await fetch(`${service.baseUrl}/api/admin/agent-types`);
    if (catalogue.status === 404) await serveSampleCatalogue(page);
    await page.getByRole("button", { name: "Agents", exact: true }).click();
    await page.getByRole("heading", { name: "Office Agents" }).waitFor();
    await page.waitForTimeout(500);
    await page.screenshot({
      path: path.join(dir, `admin-agents-${scheme}.png`),
    });
    await check("agents");
    await page.getByRole("button", { name: "Edit Shift Filler" }).click();
    await page.getByRole("dialog").waitFor();
    await page.screenshot({
      path: path.join(dir, `admin-agent-editor-${scheme}.png`),
    });
    await check("agent type editor");
    await page
      .getByRole("dialog")
      .getByRole("button", { name: "Cancel" })
      .click();
    await page
      .getByRole("navigation", { name: "Console" })
      .getByRole("button", { name: /Support/ })
      .click();
    await page.getByRole("button", { name: "All" }).click();
    await page.getByRole("listitem").first().waitFor();
    await page.screenshot({
      path: path.join(dir, `admin-support-${scheme}.png`),
      fullPage: true,
    });
    await check("support");
    await page.context().close();
    expect(found).toEqual([]);
  });
});
