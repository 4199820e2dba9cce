// The schedule in the desktop host: the scheduler signs in through the window, drags a
// shift card on the week board to another day with real pointer input, and the move is
// saved only after the confirmation, as the service's own answer and a reload both show.
// Held over someone on approved time off, the drag says why they cannot take the shift,
// and the confirmation says it again.
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHost, type RunningHost } from "../support/host";
import { startService, type RunningService } from "../support/service";
import {
  addDaysText,
  offsetMinutes,
  range,
  wall,
  type Shift,
} from "./schedule-support";

const LONDON = "Europe/London";
const PICTURES = process.env.SCREENSHOT_DIR ?? "/tmp";
const EMAIL = "scheduler@demo.rotaly.test";
const PASSWORD = "demo-password";
const NOTES = "host e2e drag";

let service: RunningService;
let host: RunningHost;
let token: string;
let orgId: string;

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
}, 90_000);

afterAll(async () => {
  await host?.stop();
  await service?.stop();
});

/** A call to the service outside the window, as the signed-in user. */
const api = <T>(method: string, path: string, body?: unknown) =>
  service.call<T>(token, method, path, body);

async function readShift(
  id: string,
  around: string,
): Promise<Shift | undefined> {
  const from = new Date(`${addDaysText(around, -3)}T00:00:00Z`);
  const to = new Date(`${addDaysText(around, 10)}T00:00:00Z`);
  return (await api<Shift[]>("GET", "/api/shifts" + range(from, to))).find(
    (s) => s.id === id,
  );
}

/** The instant of a wall-clock time in London on a date (none of our times fall in a clock change). */
function londonInstant(date: string, time: string): string {
  const guess = new Date(`${date}T${time}:00Z`);
  return new Date(
    guess.getTime() - offsetMinutes(LONDON, guess) * 60_000,
  ).toISOString();
}

/** "Wed, Dec 16", as the board's messages write a date. */
function dayText(date: string): string {
  return new Intl.DateTimeFormat("en-US", {
    timeZone: "UTC",
    weekday: "short",
    month: "short",
    day: "numeric",
  }).format(new Date(`${date}T12:00:00Z`));
}

const cardIn = (day: string, id: string) =>
  `[data-row="open"] [data-day="${day}"] [data-shift-id="${id}"]`;

function count(selector: string): Promise<number> {
  return host.evaluate<number>(
    `document.querySelectorAll(${JSON.stringify(selector)}).length`,
  );
}

function dialogText(): Promise<string | null> {
  return host.evaluate<string | null>(
    `document.querySelector('[role="alertdialog"]')?.textContent ?? null`,
  );
}

/** Waits for the week board's seven days and answers them, as yyyy-MM-dd. */
async function boardDays(): Promise<string[]> {
  const cells = '[data-testid="staff-board"] [data-row="open"] [data-day]';
  await expect.poll(() => count(cells), { timeout: 30_000 }).toBe(7);
  return host.evaluate<string[]>(
    `Array.from(document.querySelectorAll(${JSON.stringify(cells)}), (cell) => cell.dataset.day)`,
  );
}

describe("schedule in the desktop host", () => {
  let shift: Shift;
  let day: string;
  let target: string;

  it("signs the scheduler in through the window and shows the week board", async () => {
    await host.launch();
    await host.signIn(EMAIL, PASSWORD);
    await host.click('a[href="/schedule"]');
    const days = await boardDays();
    day = days[2];
    target = days[4];
    const london = (
      await api<{ id: string; name: string }[]>("GET", "/api/locations")
    ).find((l) => l.name === "London Office");
    expect(london).toBeDefined();
    shift = await api<Shift>("POST", "/api/shifts", {
      org_id: orgId,
      start_at: londonInstant(day, "10:00"),
      end_at: londonInstant(day, "14:00"),
      location_id: london?.id,
      notes: NOTES,
    });
    // The board shows it once the screen is opened again.
    await host.goto("/schedule");
    expect(await boardDays()).toEqual(days);
    await expect.poll(() => count(cardIn(day, shift.id))).toBe(1);
  });

  it("leaves the shift where it was when the move is cancelled", async () => {
    await host.dragAndDrop(
      `[data-shift-id="${shift.id}"]`,
      `[data-row="open"] [data-day="${target}"]`,
    );
    await expect.poll(dialogText).toContain("Update shift?");
    await host.clickXPath(
      `//*[@role="alertdialog"]//button[normalize-space(.)="Cancel"]`,
    );
    await expect.poll(dialogText).toBeNull();
    // A save would start at once; give a wrong one time to reach the service.
    await new Promise((resolve) => setTimeout(resolve, 1_500));

    expect((await readShift(shift.id, day))?.start_at).toBe(shift.start_at);
    expect(await count(cardIn(day, shift.id))).toBe(1);
    expect(await count(cardIn(target, shift.id))).toBe(0);
  });

  it("moves the shift to another day after confirming, saved for the service and after a reload", async () => {
    await host.dragAndDrop(
      `[data-shift-id="${shift.id}"]`,
      `[data-row="open"] [data-day="${target}"]`,
    );
    await expect.poll(dialogText).toContain("Update shift?");
    const text = (await dialogText()) ?? "";
    expect(text).toContain(
      `Move it from ${dayText(day)} to ${dayText(target)} (10:00am–2:00pm`,
    );
    expect(text).not.toContain("Assign it to");
    await host.clickXPath(
      `//*[@role="alertdialog"]//button[normalize-space(.)="Update shift"]`,
    );
    await expect.poll(dialogText).toBeNull();
    // The board reloads after the save and shows the card in its new cell at once.
    await expect.poll(() => count(cardIn(target, shift.id))).toBe(1);
    expect(await count(cardIn(day, shift.id))).toBe(0);

    await expect
      .poll(async () => {
        const saved = await readShift(shift.id, day);
        return saved
          ? `${wall(saved.start_at, LONDON)}–${wall(saved.end_at, LONDON)}`
          : null;
      })
      .toBe(`${target} 10:00–${target} 14:00`);
    const saved = await readShift(shift.id, day);
    expect(saved?.notes).toBe(NOTES);
    expect(saved?.location_id).toBe(shift.location_id);
    expect(
      await api<unknown[]>("GET", `/api/shifts/${shift.id}/assignments`),
    ).toEqual([]);

    // And after opening the screen afresh, from what the service holds.
    await host.goto("/schedule");
    await boardDays();
    await expect.poll(() => count(cardIn(target, shift.id))).toBe(1);
    expect(await count(`[data-shift-id="${shift.id}"]`)).toBe(1);
    expect(
      await host.evaluate<string>(
        `document.querySelector(${JSON.stringify(cardIn(target, shift.id))}).textContent`,
      ),
    ).toContain("10:00am–2:00pm");

    const picture = `/tmp/rotaly-host-schedule-${Date.now()}.png`;
    await host.screenshot(picture);
    console.log(`screenshot: ${picture}`);
  });

  it("shows why a person on time off cannot take a dragged shift, and says it again before the drop", async () => {
    const days = await boardDays();
    // The board's week begins today, so its last two days are ahead and time off may be asked.
    const away = days[6];
    const from = days[5];
    const staff = await api<
      { id: string; full_name: string; active: boolean }[]
    >("GET", "/api/staff");
    const requests = await api<
      {
        staff_id?: string;
        start_date: string;
        end_date: string;
        status: string;
      }[]
    >("GET", "/api/time-off");
    const person = staff.find(
      (s) =>
        s.active &&
        !requests.some(
          (r) =>
            r.staff_id === s.id &&
            (r.status === "pending" || r.status === "approved") &&
            r.start_date <= away &&
            away <= r.end_date,
        ),
    );
    if (!person) throw new Error(`nobody is free to take time off on ${away}`);
    const request = await api<{ id: string }>("POST", "/api/time-off", {
      staff_id: person.id,
      start_date: away,
      end_date: away,
      kind: "sick",
      reason: null,
    });
    await api("POST", `/api/time-off/${request.id}/approve`, {
      manager_note: null,
    });
    const london = (
      await api<{ id: string; name: string }[]>("GET", "/api/locations")
    ).find((l) => l.name === "London Office");
    const card = await api<Shift>("POST", "/api/shifts", {
      org_id: orgId,
      start_at: londonInstant(from, "10:00"),
      end_at: londonInstant(from, "14:00"),
      location_id: london?.id,
      notes: NOTES,
    });
    // What the service says of the person for the shift moved to that day.
    const judged = await api<
      { staff_id: string; reasons: { code: string; text: string }[] }[]
    >(
      "GET",
      `/api/shifts/${card.id}/eligibility?start_at=${encodeURIComponent(
        londonInstant(away, "10:00"),
      )}&end_at=${encodeURIComponent(londonInstant(away, "14:00"))}`,
    );
    const reason = judged
      .find((e) => e.staff_id === person.id)
      ?.reasons.find((r) => r.code === "time_off");
    expect(reason).toBeDefined();

    await host.goto("/schedule");
    await boardDays();
    await host.fill('input[type="search"]', person.full_name);
    const cell = `[data-row="${person.id}"] [data-day="${away}"]`;
    await expect.poll(() => count(cell)).toBe(1);
    await expect.poll(() => count(cardIn(from, card.id))).toBe(1);

    const reasons =
      '[role="status"][aria-label="Why this person cannot take the shift"]';
    let shown: { text: string; tone: string } | null = null;
    await host.dragAndDrop(`[data-shift-id="${card.id}"]`, cell, async () => {
      await expect
        .poll(
          async () =>
            (shown = await host.evaluate<{ text: string; tone: string } | null>(
              `(() => {
                const box = document.querySelector(${JSON.stringify(reasons)});
                const line = box?.querySelector('[data-reason="time_off"]');
                return box && line ? { text: box.textContent, tone: line.className } : null;
              })()`,
            )),
          { timeout: 10_000 },
        )
        .not.toBeNull();
      // Pictures of the reasons under the held pointer, light and then dark.
      await host.screenshot(path.join(PICTURES, "host-drag-reasons-light.png"));
      await host.evaluate(`document.documentElement.classList.add("dark")`);
      await new Promise((resolve) => setTimeout(resolve, 300));
      await host.screenshot(path.join(PICTURES, "host-drag-reasons-dark.png"));
      await host.evaluate(`document.documentElement.classList.remove("dark")`);
    });
    expect(shown).not.toBeNull();
    expect(shown!.text).toContain(reason!.text);
    expect(shown!.tone).toContain("text-red");

    await expect.poll(dialogText).toContain("Update shift?");
    expect(await dialogText()).toContain(reason!.text);
    await host.clickXPath(
      `//*[@role="alertdialog"]//button[normalize-space(.)="Cancel"]`,
    );
    await expect.poll(dialogText).toBeNull();
    await new Promise((resolve) => setTimeout(resolve, 1_500));
    expect((await readShift(card.id, from))?.start_at).toBe(card.start_at);
    expect(
      await api<unknown[]>("GET", `/api/shifts/${card.id}/assignments`),
    ).toEqual([]);
    expect(await count(cardIn(from, card.id))).toBe(1);
    expect(await count(`${cell} [data-shift-id="${card.id}"]`)).toBe(0);
  });
});
