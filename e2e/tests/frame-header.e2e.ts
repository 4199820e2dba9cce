// The signed-in frame against a real service: the profile menu, the support
// form, the theme toggle and history buttons.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "../support/browser";
import { startService, type RunningService } from "../support/service";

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

async function signedIn(email: string): Promise<Page> {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 800 },
  });
  const page = await context.newPage();
  page.on("pageerror", (error) => console.log("pageerror:", error.message));
  await page.goto(`${service.baseUrl}/login`);
  await page.getByLabel("Email").fill(email);
  await page.getByLabel("Password", { exact: true }).fill("demo-password");
  await page.getByRole("button", { name: "Sign in" }).click();
  await page.getByRole("navigation", { name: "Main" }).waitFor();
  return page;
}

describe("header menus and title bar", () => {
  it("renames the user through the profile menu; the title bar and a reload show the new name", async () => {
    const page = await signedIn("manager@demo.rotaly.test");
    const titleBar = page.getByTestId("title-bar");
    const before = await titleBar
      .locator("button[aria-haspopup]")
      .last()
      .getAttribute("title");
    expect(before).toBeTruthy();
    expect(
      await titleBar.getByRole("button", { name: "Help & support" }).count(),
    ).toBe(0);

    await titleBar.getByRole("button", { name: before!, exact: true }).click();
    const panel = page.getByRole("dialog", { name: "Profile" });
    const name = panel.getByLabel("Full name");
    await expect.poll(() => name.inputValue()).toBe(before);
    const save = panel.getByRole("button", { name: "Save changes" });
    const email = panel.getByLabel("Email");
    await email.fill((await email.inputValue()).toUpperCase());
    expect(await save.isDisabled()).toBe(true);

    await name.fill("Morgan Renamed");
    await save.click();
    await panel.getByText("Profile updated").waitFor();
    await titleBar
      .getByRole("button", { name: "Morgan Renamed", exact: true })
      .waitFor();
    expect(
      await titleBar
        .getByRole("button", { name: "Morgan Renamed", exact: true })
        .textContent(),
    ).toBe("MR");

    await page.reload();
    await page
      .getByRole("button", { name: "Sign out (Morgan Renamed)" })
      .waitFor();
    await page.context().close();
  });

  it("sends a support message as the owner", async () => {
    const page = await signedIn("owner@demo.rotaly.test");
    await page.getByRole("button", { name: "Help & support" }).click();
    const panel = page.getByRole("dialog", { name: "Contact support" });
    await panel
      .getByText("and app version (1.1.7 (web)) are included automatically.", {
        exact: false,
      })
      .waitFor();
    await panel.getByLabel("Subject").fill("Rota export");
    await panel
      .getByLabel("Description")
      .fill("The weekly export has no totals.");
    await panel.getByRole("button", { name: "Send message" }).click();
    await panel.getByText("Message sent").waitFor();
    await panel.waitFor({ state: "detached", timeout: 5_000 });
    await page.context().close();
  });

  it("keeps the chosen theme across a reload and moves through history with Back and Forward", async () => {
    const page = await signedIn("owner@demo.rotaly.test");
    const html = page.locator("html");
    const dark = async () =>
      ((await html.getAttribute("class")) ?? "").split(" ").includes("dark");
    const startedDark = await dark();
    await page
      .getByRole("button", {
        name: startedDark ? "Switch to light mode" : "Switch to dark mode",
      })
      .click();
    expect(await dark()).toBe(!startedDark);
    await page.reload();
    await page.getByRole("navigation", { name: "Main" }).waitFor();
    expect(await dark()).toBe(!startedDark);

    const nav = page.getByRole("navigation", { name: "Main" });
    const back = page.getByRole("button", { name: "Back" });
    const forward = page.getByRole("button", { name: "Forward" });
    await nav.getByRole("link", { name: "Staff" }).click();
    await nav.getByRole("link", { name: "Reports" }).click();
    await page.waitForURL(`${service.baseUrl}/reports`);
    await back.click();
    await page.waitForURL(`${service.baseUrl}/staff`);
    await expect.poll(() => forward.isEnabled()).toBe(true);
    await forward.click();
    await page.waitForURL(`${service.baseUrl}/reports`);
    await expect.poll(() => forward.isDisabled()).toBe(true);
    await page.context().close();
  });
});
