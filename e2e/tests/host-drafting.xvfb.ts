// Drafting in plain words in the desktop window, against the real service: the host's own
// rule-based reader turns a two-person request into cards (a weekly series from next week
// and a single shift tomorrow), "Create" makes them — the series starting on the drafted
// Monday, the single shift assigned — and the series notice reports the generation. Then
// "Describe the shift" reports a word that fits several places, and fills the new-shift
// form from a readable description, which the form saves as shown.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHost, type RunningHost } from "../support/host";
import { startService, type RunningService } from "../support/service";
import { addDaysText, range, wall, type Shift } from "./schedule-support";

const LONDON = "Europe/London";
const ANA = "Ana Teixeira";
const BEN = "Ben Adeyemi";
const REQUEST =
  "Ana every Monday and Wednesday 9-5 at London from next week, Ben tomorrow 10-4";

let service: RunningService;
let host: RunningHost;
let token: string;
let orgId: string;
let london: string;
const staffIds: Record<string, string> = {};

/** The host's clock runs in UTC, so "today" is the same date here and in the window. */
const today = new Date().toISOString().slice(0, 10);
const tomorrow = addDaysText(today, 1);
const weekday = (date: string) => new Date(`${date}T12:00:00Z`).getUTCDay();
/** The first day after today falling on `day` (0 = Sunday). */
function nextWeekday(day: number): string {
  for (let i = 1; i <= 7; i++) {
    const date = addDaysText(today, i);
    if (weekday(date) === day) return date;
  }
  throw new Error("no such day");
}
const nextMonday = nextWeekday(1);

/** A call to the service outside the window, as the signed-in user. */
const api = <T>(method: string, path: string, body?: unknown) =>
  service.call<T>(token, method, path, body);

/** London shifts starting between two dates (inclusive, London days). */
async function londonShifts(from: string, to: string): Promise<Shift[]> {
  const shifts = await api<Shift[]>(
    "GET",
    "/api/shifts" +
      range(
        new Date(`${addDaysText(from, -1)}T00:00:00Z`),
        new Date(`${addDaysText(to, 2)}T00:00:00Z`),
      ),
  );
  return shifts.filter((s) => {
    const day = wall(s.start_at, LONDON).slice(0, 10);
    return s.location_id === london && day >= from && day <= to;
  });
}

const hours = (s: Shift) =>
  `${wall(s.start_at, LONDON)}–${wall(s.end_at, LONDON).slice(11)}`;

function text(selector: string): Promise<string | null> {
  return host.evaluate<string | null>(
    `document.querySelector(${JSON.stringify(selector)})?.innerText ?? null`,
  );
}

function cards(): Promise<string[]> {
  return host.evaluate<string[]>(
    `Array.from(document.querySelectorAll('[role="dialog"] ul[aria-label="Drafted shifts"] > li'), (li) => li.innerText)`,
  );
}

/** Clicks a button by its text inside the open dialog, once it is enabled. */
async function dialogButton(label: string): Promise<void> {
  const xpath = `//*[@role="dialog"]//button[normalize-space(.)=${JSON.stringify(label)}]`;
  await expect
    .poll(
      () =>
        host.evaluate<boolean>(
          `(() => {
            const found = document.evaluate(${JSON.stringify(xpath)}, document, null,
              XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
            return found !== null && !found.disabled;
          })()`,
        ),
      { timeout: 20_000 },
    )
    .toBe(true);
  await host.clickXPath(xpath);
}

beforeAll(async () => {
  service = await startService();
  const login = await fetch(`${service.baseUrl}/api/auth/desktop-login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({
      email: "owner@demo.rotaly.test",
      password: "demo-password",
    }),
  });
  expect(login.status).toBe(200);
  ({ token, org_id: orgId } = (await login.json()) as {
    token: string;
    org_id: string;
  });
  // Two people the demo does not have, so their first names name nobody else.
  for (const name of [ANA, BEN]) {
    const first = name.split(" ")[0].toLowerCase();
    const staff = await api<{ full_name: string }[]>("GET", "/api/staff");
    expect(
      staff.filter((s) => s.full_name.toLowerCase().split(" ").includes(first)),
    ).toEqual([]);
    const made = await api<{ id: string }>("POST", "/api/staff", {
      org_id: orgId,
      full_name: name,
      email: `${first}.drafting@example.test`,
      skill_ids: [],
    });
    staffIds[name] = made.id;
  }
  const locations = await api<{ id: string; name: string }[]>(
    "GET",
    "/api/locations",
  );
  london = locations.find((l) => l.name === "London Office")!.id;

  host = await startHost({ apiBase: service.baseUrl, env: { TZ: "UTC" } });
  await host.launch();
}, 120_000);

afterAll(async () => {
  await host?.stop();
  await service?.stop();
});

describe("drafting in the desktop window", () => {
  it("drafts a two-person request into cards and creates them", async () => {
    await host.signIn("scheduler@demo.rotaly.test", "demo-password");
    await host.goto("/schedule");
    await host.clickXPath(`//button[normalize-space(.)="AI Schedule"]`);
    await host.fill('textarea[aria-label="Schedule description"]', REQUEST);
    await dialogButton("Generate");
    await expect.poll(cards, { timeout: 20_000 }).toHaveLength(2);

    const [series, single] = await cards();
    expect(series).toContain(`Weekly on Mon, Wed · from ${nextMonday}`);
    expect(series).toContain("09:00–17:00");
    expect(series).toContain("London Office");
    expect(series).toContain(
      `Recurring — assign ${ANA} from each shift afterward.`,
    );
    expect(single).toContain(tomorrow);
    expect(single).toContain("10:00–16:00");
    expect(single).toContain("London Office");
    expect(single).toContain(BEN);
    for (const card of [series, single])
      expect(card).not.toContain("this one will be skipped");

    const fortnight = addDaysText(nextMonday, 13);
    const earlierSeries = new Set(
      (await londonShifts(today, fortnight)).map((s) => s.series_id),
    );
    const before = new Set(
      (await londonShifts(tomorrow, tomorrow)).map((s) => s.id),
    );

    await dialogButton("Create 2 shifts");
    await expect
      .poll(() => text('[role="dialog"]'), { timeout: 20_000 })
      .toBeNull();
    // The series is generated in the background; its notice says when that is done.
    await expect
      .poll(
        () =>
          host.evaluate<string[]>(
            `Array.from(document.querySelectorAll('[role="status"]'), (e) => e.innerText.trim())`,
          ),
        { timeout: 60_000 },
      )
      .toContain("Recurring shifts created");

    // Ben's shift: tomorrow 10–4 in London, assigned to him.
    const made = (await londonShifts(tomorrow, tomorrow)).filter(
      (s) => !before.has(s.id),
    );
    expect(made.map((s) => [hours(s), s.series_id, s.status])).toEqual([
      [`${tomorrow} 10:00–16:00`, null, "draft"],
    ]);
    const people = await api<{ staff_id: string }[]>(
      "GET",
      `/api/shifts/${made[0].id}/assignments`,
    );
    expect(people.map((p) => p.staff_id)).toEqual([staffIds[BEN]]);

    // Ana's series: Mondays and Wednesdays 9–5 in London from the drafted Monday on,
    // nothing before it, and nobody assigned yet.
    const occurrences = (await londonShifts(today, fortnight))
      .filter((s) => s.series_id !== null && !earlierSeries.has(s.series_id))
      .sort((a, b) => a.start_at.localeCompare(b.start_at));
    const second = addDaysText(nextMonday, 7);
    expect(occurrences.map(hours)).toEqual([
      `${nextMonday} 09:00–17:00`,
      `${addDaysText(nextMonday, 2)} 09:00–17:00`,
      `${second} 09:00–17:00`,
      `${addDaysText(second, 2)} 09:00–17:00`,
    ]);
    expect(new Set(occurrences.map((s) => s.series_id)).size).toBe(1);
    expect(
      await api<unknown[]>(
        "GET",
        `/api/shifts/${occurrences[0].id}/assignments`,
      ),
    ).toEqual([]);
  });

  it("reports a word that fits several places, then fills the new-shift form, which saves what it shows", async () => {
    const friday = nextWeekday(5);
    await host.clickXPath(`//button[normalize-space(.)="New Shift"]`);
    // A word that fits several places is reported with their names, and nothing is filled.
    await host.fill("#describe-shift", "Friday 7:30am to 3:30pm at Office");
    await dialogButton("Fill");
    await expect
      .poll(() => text('[role="dialog"] [role="alert"]'), { timeout: 20_000 })
      .toMatch(
        /^"Office" could mean .*; nothing was drafted\. Write the full name\.$/,
      );
    const alert = (await text('[role="dialog"] [role="alert"]')) ?? "";
    for (const place of ["Downtown Office", "London Office"])
      expect(alert).toContain(place);
    expect(
      await host.evaluate<string | null>(
        `document.querySelector('[role="dialog"] button[aria-label^="Location"]')?.getAttribute("aria-label") ?? null`,
      ),
    ).toBe("Location: No location");

    await host.fill(
      "#describe-shift",
      "Friday 7:30am to 3:30pm at London note: key safe by the back door",
    );
    await dialogButton("Fill");
    // A form field by its visible label (the label wraps its caption and its input).
    const field = (label: string) =>
      host.evaluate<string | null>(
        `(() => {
          const labels = document.querySelectorAll('[role="dialog"] label');
          const found = Array.from(labels).find(
            (l) => l.querySelector(":scope > span")?.textContent.trim() === ${JSON.stringify(label)});
          return found?.querySelector("input, textarea")?.value ?? null;
        })()`,
      );
    await expect.poll(() => field("Start")).toBe("07:30");
    expect(await text('[role="dialog"] [role="alert"]')).toBeNull();
    expect(await field("End")).toBe("15:30");
    expect(await field("Date")).toBe(friday);
    expect(
      await host.evaluate<string | null>(
        `document.querySelector('[role="dialog"] button[aria-label^="Location"]')?.getAttribute("aria-label") ?? null`,
      ),
    ).toBe("Location: London Office");
    expect(
      await host.evaluate<string | null>(
        `document.querySelector('[role="dialog"] [aria-label="Notes"]')?.value ?? null`,
      ),
    ).toBe("key safe by the back door");

    const before = new Set(
      (await londonShifts(friday, friday)).map((s) => s.id),
    );
    await dialogButton("Create shift");
    await expect
      .poll(() => text('[role="dialog"]'), { timeout: 20_000 })
      .toBeNull();
    const made = (await londonShifts(friday, friday)).filter(
      (s) => !before.has(s.id),
    );
    expect(made.map((s) => [hours(s), s.notes])).toEqual([
      [`${friday} 07:30–15:30`, "key safe by the back door"],
    ]);
  });
});
