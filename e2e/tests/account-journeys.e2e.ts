// Signing up, verifying, signing in and out, and resetting a password in
// Chromium against a real service; codes come from the service's mail log.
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

/** The newest code mailed to `email`, waiting briefly for the mail to be written. */
async function mailedCode(email: string, after = 0): Promise<string> {
  const deadline = Date.now() + 10_000;
  while (Date.now() < deadline) {
    const codes = service
      .readMail()
      .split("\n")
      .filter((line) => line.trim() !== "")
      .map((line) => JSON.parse(line) as { to: string; code: string | null })
      .filter(
        (mail) => mail.to.toLowerCase() === email.toLowerCase() && mail.code,
      );
    if (codes.length > after) return codes[codes.length - 1].code!;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`no code mailed to ${email}`);
}

function mailCount(email: string): number {
  return service
    .readMail()
    .split("\n")
    .filter(
      (line) => line.includes(`"${email}"`) && !line.includes('"code":null'),
    ).length;
}

async function newPage(): Promise<Page> {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 800 },
  });
  const page = await context.newPage();
  page.on("pageerror", (e) => console.log("pageerror:", e.message));
  return page;
}

async function signIn(page: Page, email: string, password: string) {
  await page.goto(`${service.baseUrl}/login`);
  await page.getByLabel("Email").fill(email);
  await page.getByLabel("Password", { exact: true }).fill(password);
  await page.getByRole("button", { name: "Sign in" }).click();
}

const path = (page: Page) => new URL(page.url()).pathname;

describe("account journeys", () => {
  it("registers an organisation, verifies the code from the mail, and lands on the dashboard", async () => {
    const page = await newPage();
    const email = `founder+${Date.now()}@example.test`;
    await page.goto(`${service.baseUrl}/signup`);
    await page.getByLabel("Organisation name").fill("Harbour Care");
    await page.getByLabel("Your name").fill("Fay Founder");
    await page.getByLabel("Email").fill(email);
    await page.getByLabel("Password", { exact: true }).fill("founder-pass-1");
    await page.getByRole("button", { name: "Create account" }).click();

    await page.getByRole("heading", { name: "Check your email" }).waitFor();
    expect(await page.getByText("Resend in").textContent()).toMatch(
      /Resend in \d+s/,
    );
    await page.getByLabel("Verification code").fill(await mailedCode(email));
    await page.getByRole("button", { name: "Verify email" }).click();

    await page.waitForURL(`${service.baseUrl}/dashboard`);
    await page.getByRole("navigation", { name: "Main" }).waitFor();
    expect(await page.getByRole("link", { name: "Settings" }).count()).toBe(1);

    // The browser keeps only its cookie: nothing stored carries the token.
    const stored = await page.evaluate(() =>
      localStorage.getItem("rotaly-auth"),
    );
    expect(JSON.parse(stored ?? "{}").state.token).toBeNull();

    await page.getByRole("button", { name: "Sign out (Fay Founder)" }).click();
    await page.waitForURL(`${service.baseUrl}/login`);
    await page.reload();
    await page.getByRole("heading", { name: "Welcome back" }).waitFor();
    await page.context().close();
  });

  it("sends an unverified sign-in to the verify step with the address, and verifies there", async () => {
    const page = await newPage();
    const email = `late+${Date.now()}@example.test`;
    await page.goto(`${service.baseUrl}/signup`);
    await page.getByLabel("Organisation name").fill("Late Verifiers");
    await page.getByLabel("Your name").fill("Lee Late");
    await page.getByLabel("Email").fill(email);
    await page.getByLabel("Password", { exact: true }).fill("late-pass-12");
    await page.getByRole("button", { name: "Create account" }).click();
    await page.getByRole("heading", { name: "Check your email" }).waitFor();

    await signIn(page, email, "late-pass-12");
    await page.getByRole("link", { name: "Enter verification code" }).click();
    await page.waitForURL(/\/signup\?verify=/);
    expect(new URL(page.url()).searchParams.get("verify")).toBe(email);
    await page.getByText(email).waitFor();
    // The service refuses a second code within a minute; the screen shows its own sentence.
    await page.getByRole("button", { name: "Resend code" }).click();
    await page
      .getByText("Could not resend the code. Please try again.")
      .waitFor();
    await page.getByLabel("Verification code").fill(await mailedCode(email));
    await page.getByRole("button", { name: "Verify email" }).click();
    await page.waitForURL(`${service.baseUrl}/dashboard`);
    await page.context().close();
  });

  it("signs the demo scheduler in to the schedule, and sends them from settings to the dashboard", async () => {
    const page = await newPage();
    await signIn(page, "scheduler@demo.rotaly.test", "demo-password");
    await page.waitForURL(`${service.baseUrl}/schedule`);
    const nav = page.getByRole("navigation", { name: "Main" });
    await nav.getByRole("link", { name: "Requests" }).waitFor();
    expect(await nav.getByRole("link", { name: "Settings" }).count()).toBe(0);

    await page.goto(`${service.baseUrl}/settings`);
    await page.waitForURL(`${service.baseUrl}/dashboard`);
    expect(path(page)).toBe("/dashboard");
    await page.context().close();
  });

  it("shows the service's refusal for a wrong password", async () => {
    const page = await newPage();
    await signIn(page, "scheduler@demo.rotaly.test", "not-the-password");
    await page.getByRole("alert").waitFor();
    expect(path(page)).toBe("/login");
    expect((await page.getByRole("alert").textContent())?.trim()).not.toBe("");
    await page.context().close();
  });

  it("resets a forgotten password with the mailed code and signs in with the new one", async () => {
    const page = await newPage();
    const email = "office@demo.rotaly.test";
    const before = mailCount(email);
    await page.goto(`${service.baseUrl}/login`);
    await page.getByRole("link", { name: "Forgot password?" }).click();
    // The sign-in form has an "Email" field too: fill only once the reset screen is shown.
    await page.waitForURL(`${service.baseUrl}/forgot-password`);
    await page.getByRole("button", { name: "Send reset code" }).waitFor();
    await page.getByLabel("Email").fill(email);
    await page.getByRole("button", { name: "Send reset code" }).click();
    await page.getByRole("heading", { name: "Check your email" }).waitFor();

    await page.getByLabel("Reset code").fill(await mailedCode(email, before));
    await page.getByLabel("New password", { exact: true }).fill("office-new-1");
    await page.getByRole("button", { name: "Reset password" }).click();
    await page.waitForURL(`${service.baseUrl}/login`);

    await signIn(page, email, "office-new-1");
    await page.waitForURL(`${service.baseUrl}/dashboard`);
    await page.context().close();
  });

  it("opens the operator sign-in with Meta+Shift+K from the sign-in screen", async () => {
    const page = await newPage();
    await page.goto(`${service.baseUrl}/login`);
    await page.getByRole("heading", { name: "Welcome back" }).waitFor();
    await page.keyboard.press("Meta+Shift+K");
    await page.waitForURL(`${service.baseUrl}/admin/login`);
    await page.context().close();
  });
});
