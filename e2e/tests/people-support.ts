// A walk over every people screen and dialog, calling `visit` at each stop with its name:
// the accessibility sweep checks each stop, the screenshot run takes a picture of it.
import type { Page } from "playwright-core";
import { api } from "./schedule-support";

interface StaffRow {
  id: string;
  full_name: string;
  user_id: string | null;
  active: boolean;
}

export async function walkPeopleScreens(
  page: Page,
  baseUrl: string,
  visit: (name: string) => Promise<void>,
): Promise<void> {
  const staff = await api<StaffRow[]>(page, baseUrl, "GET", "/api/staff");
  const withLogin = staff.find((s) => s.active && s.user_id)!;
  const without = staff.find((s) => s.active && !s.user_id)!;

  await page.goto(`${baseUrl}/staff`);
  await page.locator("tbody tr").first().waitFor();
  await page.getByText("Invite pending").first().waitFor();
  await visit("staff directory");

  const rowOf = (name: string) =>
    page.locator("tbody tr").filter({ hasText: name });
  const search = page.getByRole("searchbox");

  await search.fill(withLogin.full_name);
  await rowOf(withLogin.full_name)
    .getByRole("button", { name: "Edit" })
    .click();
  const editor = page.getByRole("dialog", { name: withLogin.full_name });
  await editor.waitFor();
  await visit("staff editor");
  await editor.getByRole("tab", { name: /Skills/ }).click();
  await visit("staff editor, skills");
  await editor.getByRole("tab", { name: /Rates/ }).click();
  await editor.getByRole("button", { name: "Save rate" }).waitFor();
  await page.waitForTimeout(300);
  await visit("staff editor, rates");
  await editor.getByRole("button", { name: "Cancel" }).click();

  await rowOf(withLogin.full_name)
    .getByRole("button", { name: "Set availability" })
    .click();
  const availability = page.getByRole("dialog", { name: "Availability" });
  await availability.waitFor();
  await page.waitForTimeout(300);
  await visit("availability dialog");
  await availability.getByRole("button", { name: "Cancel" }).click();

  await rowOf(withLogin.full_name)
    .getByRole("button", { name: "Reset password" })
    .click();
  const reset = page.getByRole("dialog", { name: "Reset Password" });
  await reset.waitFor();
  await visit("reset password dialog");
  await reset.getByRole("button", { name: "Cancel" }).click();

  await search.fill(without.full_name);
  await rowOf(without.full_name)
    .getByRole("button", { name: "Set up mobile login" })
    .click();
  const login = page.getByRole("dialog", { name: "Set Up Mobile Login" });
  await login.waitFor();
  await login.getByRole("button", { name: "Create Login" }).click();
  await login.getByText("Password must be at least 6 characters.").waitFor();
  await visit("mobile login dialog with an error");
  await login.getByRole("button", { name: "Invite existing user" }).click();
  await page.getByRole("dialog", { name: "Invite Existing User" }).waitFor();
  await visit("invite dialog");
  await page
    .getByRole("dialog", { name: "Invite Existing User" })
    .getByRole("button", { name: "Cancel" })
    .click();

  await rowOf(without.full_name)
    .getByRole("button", { name: "Deactivate" })
    .click();
  await page
    .getByRole("alertdialog", { name: "Deactivate staff member" })
    .waitFor();
  await page.waitForTimeout(300);
  await visit("deactivation");
  await page
    .getByRole("alertdialog")
    .getByRole("button", { name: "Cancel" })
    .click();

  // The profile of someone with shifts this week, a shift's panel and a peek card. The profile
  // shows the seven days from the browser's today, each shift on its date where it happens, so
  // the shift is picked a day clear of either end: its date there is one of those days in any zone.
  const from = new Date(
    await page.evaluate(() =>
      new Date(new Date().setHours(0, 0, 0, 0)).toISOString(),
    ),
  );
  const to = new Date(from.getTime() + 7 * 86_400_000);
  const range = `?from=${encodeURIComponent(from.toISOString())}&to=${encodeURIComponent(to.toISOString())}`;
  const held = await api<{ shift_id: string; staff_id: string }[]>(
    page,
    baseUrl,
    "GET",
    "/api/shifts/assignments" + range,
  );
  const shown = await api<{ id: string; start_at: string; status: string }[]>(
    page,
    baseUrl,
    "GET",
    "/api/shifts" + range,
  );
  const live = new Set(
    shown
      .filter(
        (s) =>
          s.status !== "cancelled" &&
          Date.parse(s.start_at) >= from.getTime() + 86_400_000 &&
          Date.parse(s.start_at) < to.getTime() - 86_400_000,
      )
      .map((s) => s.id),
  );
  const profiled = held.find((a) => live.has(a.shift_id))!;
  await page.goto(
    `${baseUrl}/staff/${profiled.staff_id}?shift=${profiled.shift_id}`,
  );
  const panel = page.getByRole("complementary", { name: "Shift details" });
  await panel.waitFor();
  await page
    .locator(`[data-shift-id="${profiled.shift_id}"]`)
    .first()
    .waitFor({ state: "attached" });
  await page.waitForTimeout(300);
  await visit("staff profile with a shift open");
  await panel.locator('a[aria-haspopup="dialog"]').first().click();
  await page.getByRole("button", { name: "View full profile" }).waitFor();
  await page.waitForTimeout(300);
  await visit("peek card");
  await page.keyboard.press("Escape");

  await page.goto(`${baseUrl}/clients`);
  await page.locator("tbody tr").first().waitFor();
  await visit("client directory");
  await page
    .locator("tbody tr")
    .first()
    .getByRole("button", { name: "Edit" })
    .click();
  const clientEditor = page.getByRole("dialog");
  await clientEditor.waitFor();
  await visit("client editor");
  await clientEditor.getByRole("tab", { name: /Rates/ }).click();
  await clientEditor.getByRole("button", { name: "Save rate" }).waitFor();
  await page.waitForTimeout(300);
  await visit("client editor, rates");
  await clientEditor.getByRole("button", { name: "Cancel" }).click();
  await page.locator("tbody tr").first().getByRole("link").click();
  await page.getByRole("link", { name: /Back to clients/ }).waitFor();
  await page.waitForTimeout(300);
  await visit("client profile");
}
