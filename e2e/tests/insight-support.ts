// Helpers of the insight journeys: sign-in as any demo user, and a walk over the dashboard,
// the reports and the audit log that calls `visit` at each stop (the accessibility sweep checks
// each stop, the screenshot run takes a picture of it).
import type { Browser, BrowserContext, Page } from "playwright-core";
import { BROWSER_ZONE } from "./schedule-support";

export async function signInAs(
  browser: Browser,
  baseUrl: string,
  email: string,
  options: { colorScheme?: "light" | "dark" } = {},
): Promise<{ context: BrowserContext; page: Page }> {
  const context = await browser.newContext({
    timezoneId: BROWSER_ZONE,
    viewport: { width: 1440, height: 900 },
    colorScheme: options.colorScheme ?? "light",
    acceptDownloads: true,
  });
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error("page error:", error.message));
  await page.goto(`${baseUrl}/login`);
  await page.getByLabel("Email").fill(email);
  await page.getByLabel("Password", { exact: true }).fill("demo-password");
  await page.getByRole("button", { name: "Sign in" }).click();
  await page.waitForURL((url) => url.pathname !== "/login");
  return { context, page };
}

/** Waits until no widget says "Loading…" any more. */
export async function dashboardSettled(page: Page): Promise<void> {
  await page.getByTestId("widget-grid").waitFor();
  await page.waitForFunction(
    () => !document.body.innerText.includes("Loading…"),
    undefined,
    {
      timeout: 20_000,
    },
  );
}

export async function chooseReport(page: Page, label: string): Promise<void> {
  await page.getByRole("button", { name: /^Report type/ }).click();
  await page.getByRole("option", { name: new RegExp(`^${label}`) }).click();
}

/** Runs the chosen report and waits for its table or its message. */
export async function runReport(page: Page): Promise<void> {
  await page.getByRole("button", { name: "Run Report" }).click();
  await page.getByRole("button", { name: "Run Report" }).waitFor();
}

export async function walkInsightScreens(
  page: Page,
  baseUrl: string,
  visit: (name: string) => Promise<void>,
): Promise<void> {
  await page.goto(`${baseUrl}/dashboard`);
  await dashboardSettled(page);
  await visit("dashboard");
  await page.getByRole("button", { name: "Edit" }).click();
  await page.getByRole("button", { name: "Add widget" }).click();
  await visit("dashboard editing");
  await page.getByRole("button", { name: "Done" }).click();

  await page
    .getByRole("region", { name: "Margin" })
    .getByRole("button", { name: "By client" })
    .click();
  const dialog = page.getByRole("dialog", { name: "Margin by client" });
  await dialog.locator("tbody tr").first().waitFor();
  await dialog.locator("tbody button[aria-expanded]").first().click();
  await dialog.getByText(/Loading/).waitFor({ state: "detached" });
  await visit("margin dialog");
  await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached" });

  await page.goto(`${baseUrl}/reports`);
  await page.getByRole("button", { name: "Run Report" }).waitFor();
  await visit("reports");
  await page.getByRole("button", { name: "This month" }).click();
  await runReport(page);
  await page.getByRole("region", { name: "Staff Hours" }).waitFor();
  await visit("staff hours");
  await chooseReport(page, "Shift Variance");
  await runReport(page);
  await page.getByRole("region", { name: "Shift Variance" }).waitFor();
  await visit("shift variance");
  await chooseReport(page, "Client Demand");
  await page.getByRole("button", { name: "Next 4 weeks" }).click();
  await runReport(page);
  await page.getByRole("region", { name: "Client Demand" }).waitFor();
  await visit("client demand");

  await page.goto(`${baseUrl}/audit-log`);
  await page.getByRole("button", { name: "Load" }).click();
  await page.getByRole("region", { name: "Results" }).waitFor();
  await page.getByRole("button", { name: "Show details" }).first().click();
  await visit("audit log");
}
