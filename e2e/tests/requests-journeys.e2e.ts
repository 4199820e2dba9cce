// Requests against the real service: a swap approved on the requests screen moves the shift;
// a claim approved in the shift panel leaves its rival declined under "All"; time off approved
// over held shifts reads the notice; a staff account asks, offers and claims on /staff/ and a
// manager decides; dragging a card over someone on time off shows why, and the drop says it again.
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser } from "../support/browser";
import { startService, type RunningService } from "../support/service";
import { addDaysText, api, signedInPage, wall } from "./schedule-support";

let service: RunningService;
let browser: Browser;
let owner: Page;
let orgId: string;
let orgZone: string;

const STAFF_EMAIL = "robin.asks@staff.example.test";
const STAFF_NAME = "Robin Asks";
const STAFF_PASSWORD = "asks-pass-123";
const PEOPLE = [
  STAFF_NAME,
  "Sam Giver",
  "Tess Cover",
  "Uri Claim",
  "Vic Rival",
  "Wyn Away",
  "Xan Leave",
];
const ids = new Map<string, string>();

const call = <T>(method: string, path: string, body?: unknown) =>
  api<T>(owner, service.baseUrl, method, path, body);

/** Today's date in the organisation's zone, moved by `days`. */
const orgDay = (days: number) =>
  addDaysText(wall(new Date(), orgZone).slice(0, 10), days);

/** The instant of a wall-clock time in the organisation's zone on `day`. */
function orgInstant(day: string, hour: number): string {
  // Two rounds of offset correction: enough away from a change of the zone's clock.
  let guess = Date.parse(`${day}T${String(hour).padStart(2, "0")}:00:00Z`);
  for (let i = 0; i < 2; i++) {
    const shown = Date.parse(
      wall(new Date(guess), orgZone).replace(" ", "T") + ":00Z",
    );
    guess +=
      Date.parse(`${day}T${String(hour).padStart(2, "0")}:00:00Z`) - shown;
  }
  return new Date(guess).toISOString();
}

async function shiftOn(
  day: string,
  hour: number,
  hours: number,
  open = false,
): Promise<string> {
  const shift = await call<{ id: string }>("POST", "/api/shifts", {
    org_id: orgId,
    start_at: orgInstant(day, hour),
    end_at: new Date(
      Date.parse(orgInstant(day, hour)) + hours * 3_600_000,
    ).toISOString(),
    publish: true,
  });
  if (open)
    await call("POST", `/api/shifts/${shift.id}/open-for-pickup`, {
      open: true,
    });
  return shift.id;
}

const assign = (shiftId: string, name: string) =>
  call("POST", `/api/shifts/${shiftId}/assignments`, {
    staff_id: ids.get(name),
  });

const assigned = async (shiftId: string) =>
  (
    await call<{ staff_id: string }[]>(
      "GET",
      `/api/shifts/${shiftId}/assignments`,
    )
  ).map((a) => a.staff_id);

beforeAll(async () => {
  service = await startService();
  browser = await launchBrowser();
  ({ page: owner } = await signedInPage(browser, service.baseUrl));
  ({ org_id: orgId } = await call<{ org_id: string }>(
    "GET",
    "/api/auth/session",
  ));
  const zone = await call<string | { timezone: string }>(
    "GET",
    "/api/settings/timezone",
  );
  orgZone = typeof zone === "string" ? zone : zone.timezone;
  for (const name of PEOPLE) {
    const person = await call<{ id: string }>("POST", "/api/staff", {
      org_id: orgId,
      full_name: name,
      skill_ids: [],
    });
    ids.set(name, person.id);
  }
  await call("POST", `/api/staff/${ids.get(STAFF_NAME)}/provision-login`, {
    email: STAFF_EMAIL,
    role: "staff",
    password: STAFF_PASSWORD,
  });
}, 90_000);

afterAll(async () => {
  await browser?.close();
  await service?.stop();
});

const row = (page: Page, name: string) =>
  page.locator("tbody tr").filter({ hasText: name });

describe("request journeys", () => {
  it("approves a swap on the requests screen and the shift moves to the colleague", async () => {
    const shift = await shiftOn(orgDay(4), 9, 4);
    await assign(shift, "Sam Giver");
    const swap = await call<{ id: string }>("POST", "/api/swap-requests", {
      staff_id: ids.get("Sam Giver"),
      shift_id: shift,
      target_staff_id: ids.get("Tess Cover"),
      note: "Dentist",
    });
    await call("POST", `/api/swap-requests/${swap.id}/accept`, {
      staff_id: ids.get("Tess Cover"),
    });

    await owner.goto(`${service.baseUrl}/swap-requests`);
    const line = row(owner, "Sam Giver");
    await line.waitFor();
    expect(await line.textContent()).toContain("Staff Accepted");
    await line.getByRole("button", { name: "Approve" }).click();
    await expect.poll(() => line.count()).toBe(0);
    await owner.getByRole("button", { name: /^All/ }).click();
    await expect
      .poll(() => row(owner, "Sam Giver").textContent())
      .toContain("Approved");
    expect(await assigned(shift)).toEqual([ids.get("Tess Cover")]);
  });

  it("approves a claim in the shift panel and finds its rival declined under All", async () => {
    const shift = await shiftOn(orgDay(3), 14, 4, true);
    for (const name of ["Uri Claim", "Vic Rival"])
      await call("POST", "/api/claims", {
        staff_id: ids.get(name),
        shift_id: shift,
        note: null,
      });

    await owner.goto(`${service.baseUrl}/schedule`);
    const card = owner.locator(`[data-row="open"] [data-shift-id="${shift}"]`);
    await card.scrollIntoViewIfNeeded();
    await card.click();
    const panel = owner.getByRole("complementary", { name: "Shift details" });
    const claim = panel.getByRole("listitem", { name: "Claim by Uri Claim" });
    await claim.waitFor();
    expect(await panel.getByText("2 pending claims").count()).toBe(1);
    await claim.getByRole("button", { name: "Approve" }).click();
    await panel.getByText("Assigned staff (1)").waitFor();
    expect(await assigned(shift)).toEqual([ids.get("Uri Claim")]);

    await owner.goto(`${service.baseUrl}/swap-requests`);
    await owner.getByRole("tab", { name: /Open Shifts/ }).click();
    await owner.getByRole("button", { name: /^All/ }).click();
    await expect
      .poll(() => row(owner, "Vic Rival").first().textContent())
      .toContain("Declined");
    expect(await row(owner, "Uri Claim").first().textContent()).toContain(
      "Approved",
    );
  });

  it("approves time off over held shifts and reads the notice", async () => {
    const days = [orgDay(5), orgDay(6)];
    for (const [i, day] of [days[0], days[0], days[1]].entries())
      await assign(await shiftOn(day, 8 + i * 5, 3), "Wyn Away");
    await call("POST", "/api/time-off", {
      staff_id: ids.get("Wyn Away"),
      start_date: days[0],
      end_date: days[1],
      kind: "vacation",
      reason: "Family visit",
    });
    await owner.goto(`${service.baseUrl}/swap-requests`);
    await owner.getByRole("tab", { name: /Time Off/ }).click();
    const line = row(owner, "Wyn Away");
    await line.waitFor();
    expect(await line.textContent()).toContain("3 shifts assigned");
    await line.getByRole("button", { name: "Approve" }).click();
    const notice = owner.getByRole("status").filter({ hasText: "heads up" });
    await notice.waitFor();
    expect(await notice.textContent()).toContain(
      "Approved — heads up: 3 shifts are still assigned to this person inside the range. Reassign or cancel them from the Schedule.",
    );
  });

  it("a staff account asks for time off, offers a shift and claims one; a manager decides each", async () => {
    const mine = await shiftOn(orgDay(2), 7, 4);
    await assign(mine, STAFF_NAME);
    await shiftOn(orgDay(2), 15, 4, true);

    const phone = await browser.newContext({
      viewport: { width: 360, height: 760 },
    });
    const page = await phone.newPage();
    page.on("pageerror", (error) =>
      console.error("page error:", error.message),
    );
    await page.goto(`${service.baseUrl}/staff/`);
    await page.getByLabel("Email").fill(STAFF_EMAIL);
    await page.getByLabel("Password").fill(STAFF_PASSWORD);
    await page.getByRole("button", { name: "Sign in" }).click();

    const ask = page.locator("section", {
      has: page.getByRole("heading", { name: "Ask for time off" }),
    });
    await ask.waitFor();
    await ask.getByLabel("First day").fill(orgDay(20));
    await ask.getByLabel("Last day").fill(orgDay(21));
    await ask.getByLabel("Kind").selectOption("personal");
    await ask.getByRole("button", { name: "Ask for time off" }).click();
    await page
      .getByRole("status")
      .filter({ hasText: "Time off requested." })
      .waitFor();

    const offer = page.locator("section", {
      has: page.getByRole("heading", { name: "Offer one of my shifts" }),
    });
    await offer.getByRole("button", { name: "Offer" }).first().click();
    await page.getByRole("status").filter({ hasText: "Offered" }).waitFor();

    const claimable = page.locator("section", {
      has: page.getByRole("heading", { name: "Open shifts" }),
    });
    await claimable.getByRole("button", { name: "Claim" }).first().click();
    await page.getByRole("status").filter({ hasText: "Claim sent" }).waitFor();

    await owner.goto(`${service.baseUrl}/swap-requests`);
    await owner.getByRole("tab", { name: /Time Off/ }).click();
    await row(owner, STAFF_NAME)
      .getByRole("button", { name: "Decline" })
      .click();
    await owner.getByRole("tab", { name: /Open Shifts/ }).click();
    await row(owner, STAFF_NAME)
      .getByRole("button", { name: "Approve" })
      .click();
    // The page lists the soonest open shift first: the demo's or ours, whichever was claimed.
    await expect
      .poll(async () => {
        const approved = await call<{ staff_name: string; shift_id: string }[]>(
          "GET",
          "/api/claims?status=approved",
        );
        const mine = approved.find((c) => c.staff_name === STAFF_NAME);
        return mine ? assigned(mine.shift_id) : [];
      })
      .toEqual([ids.get(STAFF_NAME)]);

    await page.reload();
    const requests = page.locator("section", {
      has: page.getByRole("heading", { name: "My requests" }),
    });
    await requests.waitFor();
    await expect.poll(() => requests.textContent()).toContain("Declined");
    expect(await requests.textContent()).toContain("Approved");
    expect(await requests.textContent()).toContain("Awaiting Staff");
    await phone.close();
  });

  it("drags a card over someone on time off and reads the reason, then again in the confirmation", async () => {
    const away = orgDay(3);
    const request = await call<{ id: string }>("POST", "/api/time-off", {
      staff_id: ids.get("Xan Leave"),
      start_date: away,
      end_date: away,
      kind: "sick",
      reason: null,
    });
    await call("POST", `/api/time-off/${request.id}/approve`, {
      manager_note: null,
    });
    const shift = await shiftOn(orgDay(2), 10, 3);
    const judged = await call<
      { staff_id: string; reasons: { code: string; text: string }[] }[]
    >(
      "GET",
      `/api/shifts/${shift}/eligibility?start_at=${encodeURIComponent(orgInstant(away, 10))}&end_at=${encodeURIComponent(
        new Date(
          Date.parse(orgInstant(away, 10)) + 3 * 3_600_000,
        ).toISOString(),
      )}`,
    );
    const reason = judged
      .find((e) => e.staff_id === ids.get("Xan Leave"))
      ?.reasons.find((r) => r.code === "time_off");
    expect(reason).toBeDefined();

    await owner.goto(`${service.baseUrl}/schedule`);
    await owner.getByPlaceholder("Filter staff…").fill("Xan Leave");
    const card = owner.locator(`[data-row="open"] [data-shift-id="${shift}"]`);
    const target = owner.locator(
      `[data-row="${ids.get("Xan Leave")}"] [data-day="${away}"]`,
    );
    await card.scrollIntoViewIfNeeded();
    await card.hover();
    await owner.mouse.down();
    const box = (await target.boundingBox())!;
    const cardBox = (await card.boundingBox())!;
    // A native drag starts after the pointer has moved a little; dragover follows each move.
    await owner.mouse.move(
      cardBox.x + cardBox.width / 2 + 6,
      cardBox.y + cardBox.height / 2 + 6,
    );
    await owner.mouse.move(box.x + box.width / 2, box.y + box.height / 2, {
      steps: 8,
    });
    await owner.mouse.move(
      box.x + box.width / 2 + 2,
      box.y + box.height / 2 + 2,
      { steps: 2 },
    );
    const shown = owner.getByRole("status", {
      name: "Why this person cannot take the shift",
    });
    await shown.waitFor({ timeout: 10_000 });
    expect(await shown.textContent()).toContain(reason!.text);
    expect(
      await shown.locator('[data-reason="time_off"]').getAttribute("class"),
    ).toContain("text-red");
    const picture = process.env.SCREENSHOT_DIR;
    if (picture)
      await owner.screenshot({ path: `${picture}/requests-drag-reasons.png` });
    await owner.mouse.up();

    const confirm = owner.getByRole("alertdialog", { name: "Update shift?" });
    await confirm.waitFor();
    expect(await confirm.textContent()).toContain(reason!.text);
    await confirm.getByRole("button", { name: "Cancel" }).click();
  });
});
