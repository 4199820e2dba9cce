// The schedule in the desktop host: the scheduler signs in through the window, drags a
// shift card on the week board to another day with real pointer input, and the move is
// saved only after the confirmation, as the service's own answer and a reload both show.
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
});
