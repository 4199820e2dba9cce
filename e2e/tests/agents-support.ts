// Helpers of the agents journeys: the roster's cards, a detail screen's runs, and a walk over
// both screens for the accessibility checks and the pictures.
import type { Locator, Page } from "playwright-core";

/** The roster card of an agent type, by its name. */
export const agentCard = (page: Page, name: string): Locator =>
  page.getByRole("listitem", { name, exact: true });

/** The run rows of the Activity section, newest first. */
export const runRows = (page: Page): Locator =>
  page
    .getByRole("region", { name: "Activity" })
    .locator("ul > li")
    .filter({ has: page.locator("button[aria-expanded]") });

/** Opens the roster and waits for its cards. */
export async function openRoster(page: Page, baseUrl: string): Promise<void> {
  await page.goto(`${baseUrl}/agents`);
  await page.getByRole("heading", { name: "Office Agents" }).waitFor();
  await page.getByText("Loading agents…").waitFor({ state: "detached" });
  await page.getByRole("listitem").first().waitFor();
}

/** From the roster, the detail screen of a hired type, with its runs read. */
export async function openAgent(page: Page, name: string): Promise<void> {
  await agentCard(page, name).getByRole("button", { name: "Manage" }).click();
  await page.getByRole("heading", { name, level: 1 }).waitFor();
  const activity = page.getByRole("region", { name: "Activity" });
  await activity.getByText("Loading…").waitFor({ state: "detached" });
}

/** Expands the run row (or collapses it) and waits for its actions. */
export async function expandRun(row: Locator): Promise<void> {
  await row.locator("button[aria-expanded]").first().click();
  await row.getByText("Loading…").waitFor({ state: "detached" });
  await row.getByText(/step\(s\) ·/).waitFor();
}

/**
 * Opens Shift Filler from the roster with at least one run that did something: the demo's
 * agent as seeded, or, on a database without one, a fresh hire with a preview run of its own.
 */
export async function openBusyShiftFiller(
  page: Page,
  baseUrl: string,
): Promise<Locator> {
  await openRoster(page, baseUrl);
  const card = agentCard(page, "Shift Filler");
  const hire = card.getByRole("button", { name: /^Hire/ });
  if ((await hire.count()) > 0) {
    await hire.click();
    await card.getByRole("button", { name: "Manage" }).waitFor();
  }
  await openAgent(page, "Shift Filler");
  const rows = runRows(page);
  if ((await rows.count()) === 0) {
    const activity = page.getByRole("region", { name: "Activity" });
    await activity.getByRole("button", { name: "Preview run" }).click();
    await activity
      .getByRole("button", { name: "Run now" })
      .and(page.locator(":enabled"))
      .waitFor({ timeout: 125_000 });
  }
  await rows.first().waitFor();
  // A live run that completed shows the most: made changes, undo, one undone.
  const live = rows
    .filter({ hasText: "Completed" })
    .filter({ hasNotText: "Preview" });
  return (await live.count()) > 0
    ? live.first()
    : rows.filter({ hasNotText: /Didn't run/ }).first();
}

/**
 * The roster, the demo's live Shift Filler with the newest run that did something expanded,
 * and the cancel dialog (left with "Cancel").
 */
export async function walkAgentScreens(
  page: Page,
  baseUrl: string,
  visit: (name: string) => Promise<void>,
): Promise<void> {
  await openRoster(page, baseUrl);
  await visit("agents roster");
  const busy = await openBusyShiftFiller(page, baseUrl);
  await visit("agent detail");
  await expandRun(busy);
  await visit("agent detail, a run expanded");
  await page.getByRole("button", { name: "Cancel this agent" }).click();
  await page.getByRole("alertdialog").waitFor();
  await visit("cancel agent dialog");
  await page
    .getByRole("alertdialog")
    .getByRole("button", { name: "Cancel", exact: true })
    .click();
  await page.getByRole("alertdialog").waitFor({ state: "detached" });
}
