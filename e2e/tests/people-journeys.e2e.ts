// The people screens against the real service: a person with skills and a rate, clashing
// availability and its link, a mobile login that signs in, an invitation revoked, deactivation
// with unassigning, a client with a rate, and the peek from the shift panel.
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser } from "../support/browser";
import { startService, type RunningService } from "../support/service";
import { api, signedInPage } from "./schedule-support";

let service: RunningService;
let browser: Browser;

interface StaffRow {
  id: string;
  full_name: string;
  email: string | null;
  user_id: string | null;
  active: boolean;
  skills: string[];
}

beforeAll(async () => {
  service = await startService();
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await service?.stop();
});

async function ownerPage(): Promise<Page> {
  const { page } = await signedInPage(browser, service.baseUrl);
  return page;
}

const staffList = (page: Page) =>
  api<StaffRow[]>(page, service.baseUrl, "GET", "/api/staff");

async function openStaff(page: Page) {
  await page.goto(`${service.baseUrl}/staff`);
  await page.getByRole("heading", { name: "Staff" }).waitFor();
  await page.locator("tbody tr").first().waitFor();
}

function row(page: Page, name: string) {
  return page
    .locator("tbody tr")
    .filter({ has: page.getByRole("link", { name, exact: false }) });
}

/** A future assignment of someone, from the service's shift details. */
async function futureAssignment(
  page: Page,
): Promise<{ staffId: string; shiftId: string; start: string }> {
  const from = new Date(Date.now() + 2 * 86_400_000);
  const to = new Date(Date.now() + 20 * 86_400_000);
  const query = `?from=${encodeURIComponent(from.toISOString())}&to=${encodeURIComponent(to.toISOString())}`;
  const assignments = await api<{ shift_id: string; staff_id: string }[]>(
    page,
    service.baseUrl,
    "GET",
    "/api/shifts/assignments" + query,
  );
  const shifts = await api<{ id: string; start_at: string; status: string }[]>(
    page,
    service.baseUrl,
    "GET",
    "/api/shifts" + query,
  );
  const live = new Map(
    shifts
      .filter((s) => s.status !== "cancelled")
      .map((s) => [s.id, s.start_at]),
  );
  const found = assignments.find((a) => live.has(a.shift_id));
  if (!found) throw new Error("the demo has no future assignment");
  return {
    staffId: found.staff_id,
    shiftId: found.shift_id,
    start: live.get(found.shift_id)!,
  };
}

describe("people journeys", () => {
  it("adds a person with skills, then gives them a pay rate", async () => {
    const page = await ownerPage();
    await openStaff(page);
    await page.getByRole("button", { name: "Add Staff" }).click();
    const editor = page.getByRole("dialog", { name: "Add staff" });
    await editor.getByLabel("Full name").fill("Quinn Harlow");
    await editor.getByLabel("Phone").fill("+1 555 010 7788");
    await editor.getByRole("tab", { name: /Skills/ }).click();
    await editor
      .getByRole("button", { name: "Driving", pressed: false })
      .click();
    await editor
      .getByRole("button", { name: "First Aid", pressed: false })
      .click();
    await editor.getByRole("tab", { name: /Skills\s*2/ }).waitFor();
    await editor.getByRole("button", { name: "Add staff" }).click();
    await editor.waitFor({ state: "detached" });

    const created = (await staffList(page)).find(
      (s) => s.full_name === "Quinn Harlow",
    );
    expect(created?.skills).toEqual(["Driving", "First Aid"]);
    await page.getByRole("searchbox").fill("quinn");
    await row(page, "Quinn Harlow")
      .getByRole("button", { name: "Edit" })
      .click();
    const edit = page.getByRole("dialog", { name: "Quinn Harlow" });
    await edit.getByRole("tab", { name: /Rates/ }).click();
    await edit.getByText("No pay rates yet.").waitFor();
    await edit.getByRole("button", { name: /^Skill for this rate/ }).click();
    await page.getByRole("option", { name: "Driving" }).click();
    await edit.getByLabel("Hourly rate").fill("27.5");
    await edit.getByRole("button", { name: "Save rate" }).click();
    await edit.getByText("$27.50").waitFor();
    await edit.getByRole("tab", { name: /Rates\s*1/ }).waitFor();
    const rates = await api<{ skill_name: string; rate: number }[]>(
      page,
      service.baseUrl,
      "GET",
      `/api/staff/${created!.id}/pay-rates`,
    );
    expect(rates.map((r) => [r.skill_name, r.rate])).toEqual([
      ["Driving", 27.5],
    ]);
    await page.context().close();
  });

  it("adds a skill to the catalogue from the editor and gives it to the person", async () => {
    const page = await ownerPage();
    await openStaff(page);
    const person = (await staffList(page)).find((s) => s.active)!;
    await page.getByRole("searchbox").fill(person.full_name);
    await row(page, person.full_name)
      .getByRole("button", { name: "Edit" })
      .click();
    const editor = page.getByRole("dialog", { name: person.full_name });
    await editor.getByRole("tab", { name: /Skills/ }).click();
    await editor
      .getByLabel("Add a skill to the catalog")
      .fill("Hoist transfer");
    await editor.getByLabel("Add a skill to the catalog").press("Enter");
    await editor
      .getByRole("button", { name: "Hoist transfer", pressed: true })
      .waitFor();
    await editor.getByRole("button", { name: "Save changes" }).click();
    await editor.waitFor({ state: "detached" });
    const saved = (await staffList(page)).find((s) => s.id === person.id)!;
    expect(saved.skills).toContain("Hoist transfer");
    await page.context().close();
  });

  it("shows the clashes of new availability and follows a link to the shift", async () => {
    const page = await ownerPage();
    const { staffId, shiftId, start } = await futureAssignment(page);
    const person = (await staffList(page)).find((s) => s.id === staffId)!;
    // Available only on the day after the shift's weekday: the shift falls outside.
    const shiftDay = (new Date(start).getUTCDay() + 6) % 7;
    const windows = [
      {
        day_of_week: (shiftDay + 3) % 7,
        start_time: "09:00:00",
        end_time: "10:00:00",
      },
    ];
    await api(
      page,
      service.baseUrl,
      "PUT",
      `/api/staff/${staffId}/availability`,
      windows,
    );

    await openStaff(page);
    await page.getByRole("searchbox").fill(person.full_name);
    await row(page, person.full_name)
      .getByRole("button", { name: "Set availability" })
      .click();
    const dialog = page.getByRole("dialog", { name: "Availability" });
    await dialog.getByRole("button", { name: "Save availability" }).click();
    const link = dialog.locator(`a[href*="shift=${shiftId}"]`);
    await link.waitFor();
    await link.click();
    await page.waitForURL((url) => url.pathname === `/staff/${staffId}`);
    await page.getByRole("complementary", { name: "Shift details" }).waitFor();
    await page.getByText("Outside availability").first().waitFor();
    await page.context().close();
  });

  it("creates a mobile login that signs in as staff and reaches no office data", async () => {
    const page = await ownerPage();
    const invited = new Set(
      (
        await api<{ staff_id: string }[]>(
          page,
          service.baseUrl,
          "GET",
          "/api/org-invites",
        )
      ).map((i) => i.staff_id),
    );
    const person = (await staffList(page)).find(
      (s) => s.active && !s.user_id && s.email && !invited.has(s.id),
    )!;
    await openStaff(page);
    await page.getByRole("searchbox").fill(person.full_name);
    await row(page, person.full_name)
      .getByRole("button", { name: "Set up mobile login" })
      .click();
    const dialog = page.getByRole("dialog", { name: "Set Up Mobile Login" });
    await expect(dialog.getByLabel("Email address").inputValue()).resolves.toBe(
      person.email,
    );
    await dialog.getByLabel("Temporary password").fill("short");
    await dialog.getByRole("button", { name: "Create Login" }).click();
    await dialog.getByText("Password must be at least 6 characters.").waitFor();
    await dialog.getByLabel("Temporary password").fill("temp-pass-42");
    await dialog.getByLabel("Temporary password").press("Enter");
    await dialog
      .getByText("Login created — they can now sign in to the mobile app.")
      .waitFor();
    await dialog.waitFor({ state: "detached", timeout: 5000 });
    await row(page, person.full_name).getByText("Has login").waitFor();

    const login = await fetch(`${service.baseUrl}/api/auth/staff-login`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ email: person.email, password: "temp-pass-42" }),
    });
    expect(login.status).toBe(200);
    const session = (await login.json()) as {
      token: string;
      role: string;
      staff_id: string;
    };
    expect(session.role).toBe("staff");
    expect(session.staff_id).toBe(person.id);
    const office = await fetch(`${service.baseUrl}/api/staff`, {
      headers: { Authorization: `Bearer ${session.token}` },
    });
    expect(office.status).toBe(403);
    await page.context().close();
  });

  it("invites another organisation's account and revokes the invitation", async () => {
    const page = await ownerPage();
    const person = (await staffList(page)).find(
      (s, i) =>
        i > 4 && s.active && !s.user_id && s.full_name !== "Quinn Harlow",
    )!;
    await openStaff(page);
    await page.getByRole("searchbox").fill(person.full_name);
    await row(page, person.full_name)
      .getByRole("button", { name: "Set up mobile login" })
      .click();
    await page
      .getByRole("dialog", { name: "Set Up Mobile Login" })
      .getByRole("button", { name: "Invite existing user" })
      .click();
    const dialog = page.getByRole("dialog", { name: "Invite Existing User" });
    await dialog.getByLabel("Email address").fill("nobody-here@example.test");
    await dialog.getByRole("button", { name: "Send Invite" }).click();
    await dialog
      .getByText(/No Rotaly account exists for that email yet/)
      .waitFor();
    await dialog
      .getByLabel("Email address")
      .fill("owner@bayside.demo.rotaly.test");
    await dialog.getByRole("button", { name: "Send Invite" }).click();
    await dialog
      .getByText("Invitation sent to owner@bayside.demo.rotaly.test.", {
        exact: false,
      })
      .waitFor();
    await dialog.waitFor({ state: "detached", timeout: 5000 });
    const badge = row(page, person.full_name).getByText("Invite pending");
    await badge.waitFor();
    await expect(
      row(page, person.full_name)
        .locator('[title="Invitation sent to owner@bayside.demo.rotaly.test"]')
        .count(),
    ).resolves.toBe(1);
    await row(page, person.full_name)
      .getByRole("button", { name: "Revoke invitation" })
      .click();
    await row(page, person.full_name).getByText("No login").waitFor();
    const invites = await api<{ staff_id: string }[]>(
      page,
      service.baseUrl,
      "GET",
      "/api/org-invites",
    );
    expect(invites.some((i) => i.staff_id === person.id)).toBe(false);
    await page.context().close();
  });

  it("deactivates a person and unassigns their future shifts", async () => {
    const page = await ownerPage();
    const { staffId, shiftId } = await futureAssignment(page);
    const person = (await staffList(page)).find((s) => s.id === staffId)!;
    await openStaff(page);
    await page.getByRole("searchbox").fill(person.full_name);
    await row(page, person.full_name)
      .getByRole("button", { name: "Deactivate" })
      .click();
    const confirm = page.getByRole("alertdialog", {
      name: "Deactivate staff member",
    });
    await confirm
      .getByText(`${person.full_name} will be marked inactive`, {
        exact: false,
      })
      .waitFor();
    await confirm
      .getByRole("checkbox", { name: "Unassign future shifts" })
      .check();
    await confirm.getByRole("button", { name: "Deactivate" }).click();
    await confirm.waitFor({ state: "detached" });
    await page.getByText("No staff found").waitFor();
    await page.getByRole("button", { name: "Inactive" }).click();
    await row(page, person.full_name).getByText("Inactive").waitFor();
    const held = await api<{ staff_id: string }[]>(
      page,
      service.baseUrl,
      "GET",
      `/api/shifts/${shiftId}/assignments`,
    );
    expect(held.some((a) => a.staff_id === staffId)).toBe(false);
    await page.context().close();
  });

  it("adds a client and gives them their own rate", async () => {
    const page = await ownerPage();
    await page.goto(`${service.baseUrl}/clients`);
    await page.getByRole("button", { name: "Add Client" }).click();
    const editor = page.getByRole("dialog", { name: "Add client" });
    await editor.getByLabel("Full name").fill("Imogen Pryce");
    await editor.getByLabel("Address").fill("4 Quarry Lane, Northfield");
    await editor.getByRole("button", { name: "Add client" }).click();
    await editor.waitFor({ state: "detached" });
    await page.getByRole("searchbox").fill("quarry");
    const line = page.locator("tbody tr").filter({ hasText: "Imogen Pryce" });
    await line.getByRole("button", { name: "Edit" }).click();
    const edit = page.getByRole("dialog", { name: "Imogen Pryce" });
    await edit.getByRole("tab", { name: /Rates/ }).click();
    await edit
      .getByText("No client-specific rates — the org defaults apply.")
      .waitFor();
    await edit
      .getByRole("button", { name: /^Service type for this rate/ })
      .click();
    await page.getByRole("option", { name: "Companionship" }).click();
    await edit.getByLabel("Hourly rate").fill("48");
    await edit.getByRole("button", { name: "Save rate" }).click();
    await edit.getByText("$48.00").waitFor();
    await page.context().close();
  });

  it("peeks at a person from the shift panel: Escape closes only the card, Ctrl-click opens the profile", async () => {
    const page = await ownerPage();
    const { staffId, shiftId, start } = await futureAssignment(page);
    const person = (await staffList(page)).find((s) => s.id === staffId)!;
    await page.goto(
      `${service.baseUrl}/staff/${staffId}?week=${start.slice(0, 10)}&shift=${shiftId}`,
    );
    const panel = page.getByRole("complementary", { name: "Shift details" });
    await panel.waitFor();
    const name = panel.getByRole("link", { name: person.full_name });
    await name.click();
    const card = page.getByRole("dialog", {
      name: `${person.full_name} details`,
    });
    await card.getByRole("button", { name: "View full profile" }).waitFor();
    await page.keyboard.press("Escape");
    await card.waitFor({ state: "detached" });
    await panel.waitFor();
    expect(await name.getAttribute("aria-expanded")).toBe("false");

    const opened = page.context().waitForEvent("page");
    await name.click({ modifiers: ["Control"] });
    const profile = await opened;
    await profile.waitForURL((url) => url.pathname === `/staff/${staffId}`);
    expect(await card.count()).toBe(0);
    await page.context().close();
  });
});
