// A browser session lives in the service's cookie: after a reload the UI
// confirms it through GET /api/auth/session, and local storage never holds a token.
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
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

interface StoredAuth {
  state: {
    token: string | null;
    userId: string | null;
    role: string | null;
    permissions: string[] | null;
  };
  version: number;
}

async function storedAuth(page: Page): Promise<StoredAuth | null> {
  const text = await page.evaluate(() => localStorage.getItem("rotaly-auth"));
  return text === null ? null : (JSON.parse(text) as StoredAuth);
}

async function signInThroughTheForm(page: Page, email: string) {
  await page.goto(`${service.baseUrl}/login`);
  await page.getByLabel("Email").fill(email);
  await page.getByLabel("Password", { exact: true }).fill("demo-password");
  await page.getByRole("button", { name: "Sign in" }).click();
  await page.waitForURL((url) => url.pathname !== "/login");
}

describe("browser session", () => {
  it("survives a reload through the session endpoint, with a null token stored", async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    await signInThroughTheForm(page, "manager@demo.rotaly.test");
    const landing = new URL(page.url()).pathname;

    const afterSignIn = await storedAuth(page);
    expect(afterSignIn?.version).toBe(2);
    expect(afterSignIn?.state).toMatchObject({ token: null, role: "manager" });
    expect(afterSignIn?.state.userId).toBeTruthy();

    const sessionAnswer = page.waitForResponse(
      (response) =>
        new URL(response.url()).pathname === "/api/auth/session" &&
        response.request().method() === "GET",
    );
    await page.reload();
    expect((await sessionAnswer).status()).toBe(200);
    await page.waitForResponse(
      (response) => new URL(response.url()).pathname === "/api/permissions/me",
    );
    await page.waitForLoadState("networkidle");
    expect(new URL(page.url()).pathname).toBe(landing);

    const afterReload = await storedAuth(page);
    expect(afterReload?.state).toMatchObject({ token: null, role: "manager" });
    expect(afterReload?.state.permissions?.length).toBeGreaterThan(0);
    const everything = await page.evaluate(() =>
      JSON.stringify({ ...localStorage }),
    );
    expect(everything).not.toMatch(/eyJ[\w-]+\.[\w-]+\./); // no JSON Web Token anywhere
    await context.close();
  });

  it("without the cookie, a stored profile does not sign anyone in", async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    await signInThroughTheForm(page, "scheduler@demo.rotaly.test");
    await context.clearCookies();
    const sessionAnswer = page.waitForResponse(
      (response) => new URL(response.url()).pathname === "/api/auth/session",
    );
    await page.reload();
    expect((await sessionAnswer).status()).toBe(401);
    await page.waitForURL((url) => url.pathname === "/login");
    await context.close();
  });
});
