// Settings in the desktop host: the owner signs in through the window, picks another
// organisation zone on the General tab, sees "Saved" beside it, and the service holds it.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHost, type RunningHost } from "../support/host";
import { startService, type RunningService } from "../support/service";

const EMAIL = "owner@demo.rotaly.test";
const PASSWORD = "demo-password";

let service: RunningService;
let host: RunningHost;
let token: string;

beforeAll(async () => {
  service = await startService();
  host = await startHost({ apiBase: service.baseUrl });
  const login = await fetch(`${service.baseUrl}/api/auth/desktop-login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: EMAIL, password: PASSWORD }),
  });
  expect(login.status).toBe(200);
  ({ token } = (await login.json()) as { token: string });
}, 90_000);

afterAll(async () => {
  await host?.stop();
  await service?.stop();
});

async function orgZone(): Promise<string> {
  const response = await fetch(`${service.baseUrl}/api/settings/timezone`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  return (await response.json()) as string;
}

/** Picks an option of the select labelled `label` as a person would: value set, change sent. */
function choose(label: string, value: string): Promise<void> {
  return host.evaluate<void>(`(() => {
    const field = Array.from(document.querySelectorAll("label"))
      .find((l) => l.textContent.trim() === ${JSON.stringify(label)})?.control;
    const setter = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set;
    setter.call(field, ${JSON.stringify(value)});
    field.dispatchEvent(new Event("change", { bubbles: true }));
  })()`);
}

describe("settings in the desktop host", () => {
  it("changes the organisation zone and shows Saved", async () => {
    const before = await orgZone();
    const next =
      before === "America/Denver" ? "America/Chicago" : "America/Denver";
    await host.launch();
    await host.signIn(EMAIL, PASSWORD);

    await host.goto("/settings?tab=general");
    await host.findText("Organization default timezone");
    await choose("Organization default timezone", next);
    // Shifts whose local time moves are named first; the change is confirmed.
    const asked = await host.evaluate<boolean>(
      `!!document.querySelector('[role="alertdialog"]')`,
    );
    if (!asked) await new Promise((resolve) => setTimeout(resolve, 1_500));
    if (
      await host.evaluate<boolean>(
        `!!document.querySelector('[role="alertdialog"]')`,
      )
    )
      await host.clickXPath(
        `//div[@role="alertdialog"]//button[normalize-space()="Change timezone"]`,
      );
    await host.findText("Saved", 15_000);
    await expect.poll(orgZone, { timeout: 10_000 }).toBe(next);
  }, 120_000);
});
