// Office agents against the real service: the demo's Shift Filler is dismissed and hired again,
// starts in preview, previews a run that changes nothing, goes live and makes the very changes
// it previewed; one of them is undone, and another, changed by a person since, refuses undo
// with the service's reason beside the button that was clicked, alone and as part of the run.
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser } from "../support/browser";
import { startService, type RunningService } from "../support/service";
import {
  agentCard,
  expandRun,
  openAgent,
  openRoster,
  runRows,
} from "./agents-support";
import { api, signedInPage } from "./schedule-support";

let service: RunningService;
let browser: Browser;
let page: Page;

const call = <T>(method: string, path: string, body?: unknown) =>
  api<T>(page, service.baseUrl, method, path, body);

interface Change {
  record: string;
  id: string;
  before: { assigned?: string[] } | null;
  after: { assigned?: string[] } | null;
}
interface Action {
  id: string;
  tool: string;
  outcome: string;
  undo?: unknown;
  reverted_at: string | null;
  description: string | null;
  changes: Change[];
}
interface Run {
  id: string;
  status: string;
  dry_run: boolean;
  trigger: string;
}

beforeAll(async () => {
  service = await startService();
  browser = await launchBrowser();
  ({ page } = await signedInPage(browser, service.baseUrl));
  // Two published shifts with nobody on them inside the horizon, an hour each (no overtime),
  // so the agent surely has work whatever the demo's own agent filled already.
  const { org_id } = await call<{ org_id: string }>("GET", "/api/auth/session");
  const hour = Math.floor(Date.now() / 3_600_000) * 3_600_000;
  for (const daysAhead of [3, 4]) {
    const start = hour + daysAhead * 86_400_000;
    await call("POST", "/api/shifts", {
      org_id,
      start_at: new Date(start).toISOString(),
      end_at: new Date(start + 3_600_000).toISOString(),
      publish: true,
    });
  }
});

afterAll(async () => {
  await browser?.close();
  await service?.stop();
});

/** Starts a run with the button and waits until the screen stops following it. */
async function runWith(button: "Preview run" | "Run now"): Promise<void> {
  const activity = page.getByRole("region", { name: "Activity" });
  await activity.getByRole("button", { name: button }).click();
  await expect
    .poll(() => activity.getByRole("button", { name: "Run now" }).isEnabled(), {
      timeout: 125_000,
    })
    .toBe(true);
}

/**
 * The newest run expanded, and the descriptions of its actions as drawn: those previewed, or
 * those made that offer "Undo".
 */
async function drawnChanges(kind: "previewed" | "made"): Promise<string[]> {
  const newest = runRows(page).first();
  await expandRun(newest);
  return newest
    .getByRole("list", { name: "Actions" })
    .locator(":scope > li")
    .evaluateAll(
      (rows, wanted) =>
        rows
          .filter((row) =>
            wanted === "previewed"
              ? row.textContent?.includes("Preview only")
              : [...row.querySelectorAll("button")].some(
                  (b) => b.textContent?.trim() === "Undo",
                ),
          )
          .map(
            (row) => row.querySelector(":scope > p")?.textContent?.trim() ?? "",
          ),
      kind,
    );
}

describe("an office agent", () => {
  it("is hired in preview, previews exactly what it then does live, and undoes what it may", async () => {
    // The demo's own Shift Filler works on the minute tick: dismiss it so this one is alone.
    await openRoster(page, service.baseUrl);
    const card = agentCard(page, "Shift Filler");
    const hiredAlready =
      (await card.getByRole("button", { name: "Manage" }).count()) > 0;
    if (hiredAlready) {
      await openAgent(page, "Shift Filler");
      await page.getByRole("button", { name: "Cancel this agent" }).click();
      const dialog = page.getByRole("alertdialog", {
        name: "Cancel Shift Filler?",
      });
      await dialog.getByRole("button", { name: "Cancel agent" }).click();
      await page.waitForURL((url) => url.pathname === "/agents");
    }

    await card
      .getByRole("button", {
        name: hiredAlready ? "Hire again" : "Hire",
        exact: true,
      })
      .click();
    await card.getByRole("button", { name: "Manage" }).waitFor();
    expect(await card.textContent()).toContain(
      "In preview mode — reports only, changes nothing",
    );
    await openAgent(page, "Shift Filler");
    const agentId = decodeURIComponent(
      new URL(page.url()).pathname.split("/").pop() ?? "",
    );
    await page.getByText("Preview mode is on.").waitFor();
    await page
      .getByText("This agent hasn't run yet.", { exact: false })
      .waitFor();
    expect(
      await page
        .getByRole("switch", { name: "Preview mode" })
        .getAttribute("aria-checked"),
    ).toBe("true");

    // Preview: every change is reported as "Preview only", none made, none offered for undo.
    await runWith("Preview run");
    const previewRow = runRows(page).first();
    expect(await previewRow.textContent()).toMatch(/Preview.*started by you/);
    const previewed = await drawnChanges("previewed");
    expect(previewed.length).toBeGreaterThanOrEqual(2);
    expect(
      await previewRow.getByRole("button", { name: /^Undo/ }).count(),
    ).toBe(0);
    const [previewRun] = await call<Run[]>(
      "GET",
      `/api/agents/${agentId}/runs`,
    );
    const previewActions = (
      await call<{ actions: Action[] }>(
        "GET",
        `/api/agents/${agentId}/runs/${previewRun.id}`,
      )
    ).actions;
    const previewedShift = previewActions.find(
      (a) => a.outcome === "skipped" && a.tool === "assign_staff",
    )?.changes[0];
    expect(previewedShift).toBeDefined();
    const stillEmpty = await call<{ staff_id: string }[]>(
      "GET",
      `/api/shifts/${previewedShift!.id}/assignments`,
    );
    expect(stillEmpty.map((a) => a.staff_id)).toEqual(
      previewedShift!.before?.assigned ?? [],
    );

    // Live: the same changes, made.
    await page.getByRole("switch", { name: "Preview mode" }).click();
    await page.getByText("Preview mode is on.").waitFor({ state: "detached" });
    await runWith("Run now");
    const liveRow = runRows(page).first();
    expect(await liveRow.textContent()).not.toMatch(/Preview/);
    const made = await drawnChanges("made");
    expect(made).toEqual(previewed);

    const [liveRun] = await call<Run[]>("GET", `/api/agents/${agentId}/runs`);
    expect(liveRun.dry_run).toBe(false);
    const actions = (
      await call<{ actions: Action[] }>(
        "GET",
        `/api/agents/${agentId}/runs/${liveRun.id}`,
      )
    ).actions;
    const assignments = actions.filter(
      (a) => a.outcome === "ok" && a.undo && a.tool === "assign_staff",
    );
    expect(assignments.length).toBeGreaterThanOrEqual(2);
    const [undone, contested] = assignments;
    const rowOf = (action: Action) =>
      liveRow
        .getByRole("list", { name: "Actions" })
        .locator(":scope > li")
        .filter({ hasText: action.description ?? "" });

    // Undo one assignment: the person leaves the shift again.
    await rowOf(undone).getByRole("button", { name: "Undo" }).click();
    await rowOf(undone).getByText("Undone").waitFor();
    const undoneShift = undone.changes[0];
    const after = await call<{ staff_id: string }[]>(
      "GET",
      `/api/shifts/${undoneShift.id}/assignments`,
    );
    expect(after.map((a) => a.staff_id)).toEqual(
      undoneShift.before?.assigned ?? [],
    );

    // A person takes the other one's assignee off the shift: the agent's undo would clobber it.
    const contestedShift = contested.changes[0];
    const placed = (contestedShift.after?.assigned ?? []).find(
      (id) => !(contestedShift.before?.assigned ?? []).includes(id),
    );
    expect(placed).toBeDefined();
    await call(
      "DELETE",
      `/api/shifts/${contestedShift.id}/assignments/${placed}`,
    );

    await rowOf(contested).getByRole("button", { name: "Undo" }).click();
    const refusal = rowOf(contested).getByRole("alert");
    await refusal.waitFor();
    expect(((await refusal.textContent()) ?? "").length).toBeGreaterThan(0);
    expect(
      await rowOf(contested).getByRole("button", { name: "Undo" }).isEnabled(),
    ).toBe(true);

    await liveRow.getByRole("button", { name: "Undo run" }).click();
    const runRefusal = liveRow.getByRole("alert").last();
    await expect.poll(async () => liveRow.getByRole("alert").count()).toBe(2);
    expect(((await runRefusal.textContent()) ?? "").length).toBeGreaterThan(0);

    // Refused means nothing changed: the person stays off, the other actions stay made.
    const contestedNow = await call<{ staff_id: string }[]>(
      "GET",
      `/api/shifts/${contestedShift.id}/assignments`,
    );
    expect(contestedNow.map((a) => a.staff_id)).not.toContain(placed);
    const reread = (
      await call<{ actions: Action[] }>(
        "GET",
        `/api/agents/${agentId}/runs/${liveRun.id}`,
      )
    ).actions;
    expect(
      reread.filter((a) => a.reverted_at !== null).map((a) => a.id),
    ).toEqual([undone.id]);
  }, 300_000);
});
