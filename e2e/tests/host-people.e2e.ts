// The people screens in the desktop host: the staff directory, a peek at an assigned person
// from the shift panel, and its phone button reaching the system's handler for "tel:" with an
// international number (a stand-in handler registered in the throwaway home writes it down).
import {
  chmodSync,
  existsSync,
  mkdirSync,
  readFileSync,
  writeFileSync,
} from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHost, type RunningHost } from "../support/host";
import { startService, type RunningService } from "../support/service";

const EMAIL = "scheduler@demo.rotaly.test";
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

async function api<T>(pathAndQuery: string): Promise<T> {
  const response = await fetch(service.baseUrl + pathAndQuery, {
    headers: { Authorization: `Bearer ${token}` },
  });
  if (!response.ok) throw new Error(`${pathAndQuery} → ${response.status}`);
  return (await response.json()) as T;
}

/** Registers a handler of "tel:" links in the host's home that appends each address to a file. */
function catchPhoneLinks(home: string): string {
  const opened = path.join(home, "opened-links.txt");
  const script = path.join(home, "catch-link.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(script, 0o755);
  const applications = path.join(home, "data", "applications");
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    path.join(applications, "rotaly-link-catcher.desktop"),
    `[Desktop Entry]\nType=Application\nName=Link catcher\nExec=${script} %u\nMimeType=x-scheme-handler/tel;\nNoDisplay=true\n`,
  );
  mkdirSync(path.join(home, "config"), { recursive: true });
  writeFileSync(
    path.join(home, "config", "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/tel=rotaly-link-catcher.desktop\n",
  );
  return opened;
}

describe("people in the desktop host", () => {
  it("shows the directory, peeks at an assigned person and dials their international number", async () => {
    const opened = catchPhoneLinks(host.home);
    await host.launch();
    await host.signIn(EMAIL, PASSWORD);

    const staff =
      await api<
        {
          id: string;
          full_name: string;
          phone: string | null;
          active: boolean;
        }[]
      >("/api/staff");
    await host.click('a[href="/staff"]');
    await host.findText("staff members", 20_000);
    await host.findText(staff.find((s) => s.active)!.full_name);

    // A future shift of someone with a phone number, opened in its panel on their profile.
    const from = new Date(Date.now() + 86_400_000);
    const to = new Date(Date.now() + 14 * 86_400_000);
    const range = `?from=${encodeURIComponent(from.toISOString())}&to=${encodeURIComponent(to.toISOString())}`;
    const assignments = await api<{ shift_id: string; staff_id: string }[]>(
      "/api/shifts/assignments" + range,
    );
    const shifts = await api<
      { id: string; start_at: string; status: string }[]
    >("/api/shifts" + range);
    const phoned = new Map(
      staff.filter((s) => s.phone?.startsWith("+")).map((s) => [s.id, s]),
    );
    const pick = assignments.find(
      (a) =>
        phoned.has(a.staff_id) &&
        shifts.some((s) => s.id === a.shift_id && s.status !== "cancelled"),
    )!;
    const person = phoned.get(pick.staff_id)!;
    const shift = shifts.find((s) => s.id === pick.shift_id)!;
    await host.goto(
      `/staff/${person.id}?week=${shift.start_at.slice(0, 10)}&shift=${shift.id}`,
    );
    // The section headings are drawn in capitals, which innerText reports.
    await host.findText("ASSIGNED STAFF", 20_000);

    await host.click(
      `aside[aria-label="Shift details"] a[aria-haspopup="dialog"][href="/staff/${person.id}"]`,
    );
    await host.findText("View full profile");
    await host.click('[role="dialog"] button[aria-label^="Call "]');
    const dialled = "tel:" + person.phone!.replace(/[^+0-9]/g, "");
    await expect
      .poll(() => (existsSync(opened) ? readFileSync(opened, "utf8") : ""), {
        timeout: 15_000,
      })
      .toContain(dialled);
  });
});
