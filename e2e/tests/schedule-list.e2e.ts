// The List view: select every matching shift, approve them for payroll, and
// export; the CSV holds one row per staff member per segment of each shift.
import { readFileSync } from "node:fs";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { RunningService } from "../support/service";
import {
  api,
  closeJourney,
  type Journey,
  openJourney,
  openSchedule,
  parseCsv,
  range,
} from "./schedule-support";

interface DetailRow {
  shift_id: string;
  status: string;
  payroll_approved: boolean;
  start_at: string;
}

let service: RunningService;
let journey: Journey | undefined;
let page: Page;

beforeAll(async () => {
  journey = await openJourney();
  ({ service, page } = journey);
});

afterAll(() => closeJourney(journey));

/** Adds one shift split in two segments with two people, so the export has to multiply rows. */
async function addSplitShift(): Promise<string> {
  const { org_id } = await api<{ org_id: string }>(
    page,
    service.baseUrl,
    "GET",
    "/api/auth/session",
  );
  const types = await api<{ id: string; active: boolean }[]>(
    page,
    service.baseUrl,
    "GET",
    "/api/service-types",
  );
  const staff = await api<{ id: string; active: boolean }[]>(
    page,
    service.baseUrl,
    "GET",
    "/api/staff",
  );
  const day = new Date(Date.now() + 3 * 86_400_000).toISOString().slice(0, 10);
  const at = (h: string) => `${day}T${h}:00.000Z`;
  const shift = await api<{ id: string }>(
    page,
    service.baseUrl,
    "POST",
    "/api/shifts",
    {
      org_id,
      start_at: at("13:00"),
      end_at: at("21:00"),
      notes: "e2e split export",
      segments: [
        {
          service_type_id: types[0].id,
          start_at: at("13:00"),
          end_at: at("17:00"),
        },
        {
          service_type_id: types[1].id,
          start_at: at("17:00"),
          end_at: at("21:00"),
        },
      ],
    },
  );
  const people = staff.filter((s) => s.active).slice(-2);
  for (const person of people) {
    await api(
      page,
      service.baseUrl,
      "POST",
      `/api/shifts/${shift.id}/assignments`,
      { staff_id: person.id },
    );
  }
  return shift.id;
}

/** More than one page of shifts ahead, whatever the demo data holds. */
async function ensureShiftsAhead(minimum: number): Promise<void> {
  const { org_id } = await api<{ org_id: string }>(
    page,
    service.baseUrl,
    "GET",
    "/api/auth/session",
  );
  const now = Date.now();
  const ahead = await api<DetailRow[]>(
    page,
    service.baseUrl,
    "GET",
    "/api/shifts/details" +
      range(new Date(now + 86_400_000), new Date(now + 80 * 86_400_000)),
  );
  const missing =
    minimum - ahead.filter((r) => r.status !== "cancelled").length;
  for (let i = 0; i < missing; i++) {
    const start = new Date(now + (2 + (i % 40)) * 86_400_000);
    start.setUTCHours(8 + (i % 8), 0, 0, 0);
    await api(page, service.baseUrl, "POST", "/api/shifts", {
      org_id,
      start_at: start.toISOString(),
      end_at: new Date(start.getTime() + 3_600_000).toISOString(),
      notes: `e2e filler ${i}`,
    });
  }
}

describe("schedule list", () => {
  it("approves every matching shift for payroll and exports one row per person per segment", async () => {
    await ensureShiftsAhead(30);
    const splitId = await addSplitShift();
    await openSchedule(page, service.baseUrl);
    const loaded = page.waitForResponse(
      (r) => new URL(r.url()).pathname === "/api/shifts/details",
    );
    await page.getByRole("tab", { name: "List" }).click();
    const rows = ((await (await loaded).json()) as DetailRow[]).filter(
      (r) => r.status !== "cancelled",
    );
    expect(rows.length).toBeGreaterThan(25);
    expect(rows.some((r) => r.shift_id === splitId)).toBe(true);
    const count = rows.length.toLocaleString("en-US");
    await page.getByText(`${count} shifts`, { exact: true }).waitFor();

    await page.getByRole("checkbox", { name: "Select page" }).check();
    await page.getByText("All 25 shifts on this page are selected.").waitFor();
    await page
      .getByRole("button", {
        name: `Select all ${count} shifts matching your filters`,
      })
      .click();
    await page.getByText(`All ${count} shifts are selected.`).waitFor();
    const toolbar = page.getByRole("toolbar", { name: "Selected shifts" });
    expect(await toolbar.textContent()).toContain(
      `${rows.length} shifts selected`,
    );

    const approved = page.waitForRequest(
      (r) =>
        new URL(r.url()).pathname === "/api/shifts/approve" &&
        r.method() === "POST",
    );
    await toolbar.getByRole("button", { name: "Payroll", exact: true }).click();
    const sent = (await approved).postDataJSON() as {
      shift_ids: string[];
      approval_type: string;
      approved: boolean;
    };
    expect(sent.approval_type).toBe("payroll");
    expect(sent.approved).toBe(true);
    expect(new Set(sent.shift_ids)).toEqual(
      new Set(rows.map((r) => r.shift_id)),
    );
    await toolbar.waitFor({ state: "detached" });

    const from = rows.reduce(
      (m, r) => (r.start_at < m ? r.start_at : m),
      rows[0].start_at,
    );
    const to = rows.reduce(
      (m, r) => (r.start_at > m ? r.start_at : m),
      rows[0].start_at,
    );
    const after = await api<DetailRow[]>(
      page,
      service.baseUrl,
      "GET",
      "/api/shifts/details" +
        range(
          new Date(Date.parse(from) - 1000),
          new Date(Date.parse(to) + 1000),
        ),
    );
    const ids = new Set(rows.map((r) => r.shift_id));
    expect(
      after.filter((r) => ids.has(r.shift_id)).every((r) => r.payroll_approved),
    ).toBe(true);

    const download = page.waitForEvent("download");
    await page.getByRole("button", { name: `Export ${count} shifts` }).click();
    const file = await download;
    const today = await page.evaluate(() =>
      new Date().toLocaleDateString("en-CA"),
    );
    expect(file.suggestedFilename()).toBe(`shifts-export-${today}.csv`);
    const csv = parseCsv(readFileSync((await file.path())!, "utf8"));

    expect(new Set(csv.map((r) => r["Shift ID"]))).toEqual(ids);
    expect(csv.every((r) => r["Payroll approved"] === "yes")).toBe(true);
    const assignments = await api<{ shift_id: string; staff_id: string }[]>(
      page,
      service.baseUrl,
      "GET",
      "/api/shifts/assignments" +
        range(
          new Date(Date.parse(from) - 1000),
          new Date(Date.parse(to) + 1000),
        ),
    );
    const segments = await api<{ shift_id: string }[]>(
      page,
      service.baseUrl,
      "GET",
      "/api/shifts/segments" +
        range(
          new Date(Date.parse(from) - 1000),
          new Date(Date.parse(to) + 1000),
        ),
    );
    const tally = (list: { shift_id: string }[]) => {
      const m = new Map<string, number>();
      for (const x of list) m.set(x.shift_id, (m.get(x.shift_id) ?? 0) + 1);
      return m;
    };
    const people = tally(assignments);
    const parts = tally(segments);
    const rowsPerShift = tally(csv.map((r) => ({ shift_id: r["Shift ID"] })));
    for (const id of ids) {
      expect(rowsPerShift.get(id), id).toBe(
        Math.max(1, people.get(id) ?? 0) * Math.max(1, parts.get(id) ?? 0),
      );
    }
    expect(rowsPerShift.get(splitId)).toBe(4);
    const splitRows = csv.filter((r) => r["Shift ID"] === splitId);
    expect(
      new Set(splitRows.map((r) => `${r.Staff}|${r["Segment start"]}`)).size,
    ).toBe(4);
  });
});
