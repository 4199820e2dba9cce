// Undo of bulk changes: a copied week goes again from its message's "Undo"; a bulk publish
// whose shift was edited since is refused, naming the shift, and nothing changes.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { RunningService } from "../support/service";
import {
  api,
  closeJourney,
  type Journey,
  openJourney,
  openSchedule,
  range,
  type Shift,
} from "./schedule-support";

let service: RunningService;
let journey: Journey | undefined;
let page: Page;

beforeAll(async () => {
  journey = await openJourney();
  ({ service, page } = journey);
});

afterAll(() => closeJourney(journey));

const DAY = 86_400_000;

/** The shifts of the seven days from `start` (a date), a day either side for zones. */
async function weekShifts(start: string): Promise<Shift[]> {
  const from = new Date(Date.parse(`${start}T00:00:00Z`) - DAY);
  const to = new Date(from.getTime() + 9 * DAY);
  return api<Shift[]>(
    page,
    service.baseUrl,
    "GET",
    "/api/shifts" + range(from, to),
  );
}

describe("undo of bulk changes", () => {
  it("copies a week and takes the copies back with Undo in the message", async () => {
    await openSchedule(page, service.baseUrl);
    // Next week: the copy takes this week's shifts (the demo's) and adds drafts.
    await page.getByRole("button", { name: "Next week" }).click();
    await page.getByRole("button", { name: "Copy last week" }).click();
    const dialog = page.getByRole("dialog", { name: "Copy last week" });
    const request = page.waitForRequest(
      (r) => new URL(r.url()).pathname === "/api/shifts/copy-week",
    );
    const answer = page.waitForResponse(
      (r) => new URL(r.url()).pathname === "/api/shifts/copy-week",
    );
    await dialog.getByRole("button", { name: "Copy shifts" }).click();
    const target = (
      (await request).postDataJSON() as { target_week_start: string }
    ).target_week_start;
    const copied = (await (await answer).json()) as {
      shifts_created: number;
      change_set_id: string;
    };
    expect(copied.shifts_created).toBeGreaterThan(0);
    await dialog
      .getByText(
        "You can undo this for a minute from the message that follows, or later from the audit log.",
      )
      .waitFor();
    const created = (await weekShifts(target))
      .filter((s) => s.status === "draft")
      .map((s) => s.id);
    expect(created.length).toBeGreaterThanOrEqual(copied.shifts_created);
    await dialog.getByRole("button", { name: "Done" }).click();

    const message = page
      .getByRole("status")
      .filter({ hasText: "copied as drafts" });
    await message.waitFor();
    const undone = page.waitForResponse((r) =>
      new URL(r.url()).pathname.endsWith("/undo"),
    );
    await message.getByRole("button", { name: "Undo" }).click();
    expect((await undone).status()).toBe(204);
    await page.getByRole("status").filter({ hasText: "Undone." }).waitFor();

    const left = new Set((await weekShifts(target)).map((s) => s.id));
    const gone = created.filter((id) => !left.has(id));
    expect(gone.length).toBe(copied.shifts_created);
  });

  it("publishes two drafts, and Undo after one was edited names that shift and changes nothing", async () => {
    const { org_id } = await api<{ org_id: string }>(
      page,
      service.baseUrl,
      "GET",
      "/api/auth/session",
    );
    const day = new Date(Date.now() + 20 * DAY).toISOString().slice(0, 10);
    const ids: string[] = [];
    for (const [from, to] of [
      ["10:00", "12:00"],
      ["14:00", "16:00"],
    ]) {
      const shift = await api<Shift>(
        page,
        service.baseUrl,
        "POST",
        "/api/shifts",
        {
          org_id,
          start_at: `${day}T${from}:00.000Z`,
          end_at: `${day}T${to}:00.000Z`,
          notes: "e2e undo publish",
        },
      );
      ids.push(shift.id);
    }

    await openSchedule(page, service.baseUrl);
    await page.getByRole("tab", { name: "List" }).click();
    await page.getByPlaceholder("Search shifts…").fill("e2e undo publish");
    await page.getByText("2 shifts", { exact: true }).waitFor();
    await page.getByRole("checkbox", { name: "Select page" }).check();
    const publishes: string[] = [];
    page.on("request", (r) => {
      if (r.url().endsWith("/publish"))
        publishes.push(r.headers()["x-change-set"] ?? "");
    });
    await page.getByRole("button", { name: "Publish 2 drafts" }).click();
    const message = page
      .getByRole("status")
      .filter({ hasText: "Published 2 drafts." });
    await message.waitFor();
    // Both calls carried one id.
    expect(publishes.length).toBe(2);
    expect(publishes[0]).toMatch(/^[0-9a-f-]{36}$/);
    expect(publishes[1]).toBe(publishes[0]);

    const edited = await api<Shift>(
      page,
      service.baseUrl,
      "GET",
      `/api/shifts/${ids[1]}`,
    );
    await api(page, service.baseUrl, "PUT", `/api/shifts/${ids[1]}`, {
      start_at: edited.start_at,
      end_at: edited.end_at,
      notes: "e2e undo publish, gate code 4512",
    });

    await message.getByRole("button", { name: "Undo" }).click();
    const refusal = page
      .getByRole("alert")
      .filter({ hasText: "Nothing was undone." });
    await refusal.waitFor();
    const text = (await refusal.textContent()) ?? "";
    expect(text).toMatch(
      /^The shift \w{3} \d{1,2} \w{3} \d{2}:\d{2}–\d{2}:\d{2} cannot be put back/,
    );
    expect(text).toContain("updated by");
    for (const id of ids) {
      const shift = await api<Shift>(
        page,
        service.baseUrl,
        "GET",
        `/api/shifts/${id}`,
      );
      expect(shift.status).toBe("published");
    }
  });

  it("undoes yesterday's bulk payroll approval from the audit log", async () => {
    const log = await api<
      {
        change_set_id: string | null;
        change_set_undone: boolean;
        record_id: string;
        actor_name: string;
      }[]
    >(page, service.baseUrl, "GET", "/api/audit-log");
    // The demo's: Priya Shah approved last week's shifts for payroll yesterday.
    const open = log.filter(
      (e) =>
        e.change_set_id !== null &&
        !e.change_set_undone &&
        e.actor_name === "Priya Shah",
    );
    expect(open.length).toBeGreaterThan(0);
    const set = open[0].change_set_id;

    await page.goto(`${service.baseUrl}/audit-log`);
    const day = (offset: number) =>
      new Date(Date.now() + offset * DAY).toLocaleDateString("en-CA");
    await page.getByLabel("From", { exact: true }).fill(day(-3));
    await page.getByLabel("To", { exact: true }).fill(day(1));
    await page.getByRole("button", { name: "Load" }).click();
    const row = page
      .locator("tbody tr")
      .filter({ hasText: open[0].record_id })
      .filter({ hasText: "Undo" });
    const undone = page.waitForResponse(
      (r) => new URL(r.url()).pathname === `/api/change-sets/${set}/undo`,
    );
    const reloaded = page.waitForResponse(
      async (r) =>
        new URL(r.url()).pathname === "/api/audit-log" && (await undone).ok(),
    );
    await row.first().getByRole("button", { name: "Undo" }).click();
    expect((await undone).status()).toBe(204);
    await reloaded;
    await page.getByText(/\d+ entries/).waitFor();
    await expect(row.count()).resolves.toBe(0);
    const after = await api<
      { change_set_id: string | null; change_set_undone: boolean }[]
    >(page, service.baseUrl, "GET", "/api/audit-log");
    expect(
      after
        .filter((e) => e.change_set_id === set)
        .every((e) => e.change_set_undone),
    ).toBe(true);
  });
});
