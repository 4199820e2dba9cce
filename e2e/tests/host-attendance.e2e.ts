// Who's In in the desktop host: a manager signs in through the window, opens the board and
// leaves it; a clock-in made elsewhere (a manager's call outside the window) shows on the
// board within seconds, without touching it, and so does the clock-out.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHost, type RunningHost } from "../support/host";
import { startService, type RunningService } from "../support/service";

const EMAIL = "owner@demo.rotaly.test";
const PASSWORD = "demo-password";
const NAME = "Vera Window";

let service: RunningService;
let host: RunningHost;
let token: string;
let orgId: string;
let personId: string;

beforeAll(async () => {
  service = await startService();
  host = await startHost({ apiBase: service.baseUrl });
  const login = await fetch(`${service.baseUrl}/api/auth/desktop-login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: EMAIL, password: PASSWORD }),
  });
  expect(login.status).toBe(200);
  ({ token, org_id: orgId } = (await login.json()) as {
    token: string;
    org_id: string;
  });
  personId = (
    await api<{ id: string }>("POST", "/api/staff", {
      org_id: orgId,
      full_name: NAME,
      skill_ids: [],
    })
  ).id;
}, 90_000);

afterAll(async () => {
  await host?.stop();
  await service?.stop();
});

/** A call to the service outside the window, as the signed-in user. */
const api = <T>(method: string, path: string, body?: unknown) =>
  service.call<T>(token, method, path, body);

/** The board row's visible text for the person, or null when the row is not drawn. */
function rowText(): Promise<string | null> {
  return host.evaluate<string | null>(
    `Array.from(document.querySelectorAll("tbody tr")).find((tr) => tr.textContent.includes(${JSON.stringify(NAME)}))?.textContent ?? null`,
  );
}

describe("who's in in the desktop host", () => {
  it("shows a clock-in and a clock-out made elsewhere while the board stays open", async () => {
    await host.launch();
    await host.signIn(EMAIL, PASSWORD);
    await host.click('a[href="/whos-in"]');
    await host.findText(NAME, 20_000);
    expect(await rowText()).toContain("Not in");

    await api("POST", "/api/clock-admin/in", {
      org_id: orgId,
      staff_id: personId,
    });
    await expect
      .poll(rowText, { timeout: 12_000, interval: 500 })
      .toContain("Manual");

    await api("POST", "/api/clock-admin/out", {
      org_id: orgId,
      staff_id: personId,
    });
    await expect
      .poll(rowText, { timeout: 12_000, interval: 500 })
      .toContain("Not in");
  });
});
