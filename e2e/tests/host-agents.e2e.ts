// An office agent in the desktop host: the owner previews a freshly hired Shift Filler's run
// in the window (nothing changes), runs it for real (an empty shift is staffed), and undoes
// the whole run from the window (the shift is empty again).
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHost, type RunningHost } from "../support/host";
import { startService, type RunningService } from "../support/service";

const EMAIL = "owner@demo.rotaly.test";
const PASSWORD = "demo-password";

let service: RunningService;
let host: RunningHost;
let token: string;
let shiftId: string;

interface Run {
  id: string;
  status: string;
  dry_run: boolean;
}
interface Action {
  outcome: string;
  tool: string;
  reverted_at: string | null;
  changes: { id: string }[];
}

/** A call to the service outside the window, as the signed-in user. */
const api = <T>(method: string, path: string, body?: unknown) =>
  service.call<T>(token, method, path, body);

const assigned = async () =>
  (
    await api<{ staff_id: string }[]>(
      "GET",
      `/api/shifts/${shiftId}/assignments`,
    )
  ).map((a) => a.staff_id);

beforeAll(async () => {
  service = await startService();
  host = await startHost({ apiBase: service.baseUrl });
  const login = await fetch(`${service.baseUrl}/api/auth/desktop-login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: EMAIL, password: PASSWORD }),
  });
  expect(login.status).toBe(200);
  let orgId: string;
  ({ token, org_id: orgId } = (await login.json()) as {
    token: string;
    org_id: string;
  });
  // A published hour with nobody on it, three days ahead: work the agent surely finds.
  const start = Math.floor(Date.now() / 3_600_000) * 3_600_000 + 3 * 86_400_000;
  ({ id: shiftId } = await api<{ id: string }>("POST", "/api/shifts", {
    org_id: orgId,
    start_at: new Date(start).toISOString(),
    end_at: new Date(start + 3_600_000).toISOString(),
    publish: true,
  }));
}, 90_000);

afterAll(async () => {
  await host?.stop();
  await service?.stop();
});

describe("an office agent in the desktop host", () => {
  it("previews, runs and undoes a run from the window", async () => {
    // A fresh hire, so the demo agent's minute tick cannot race the runs started here.
    const agents = await api<
      { id: string; agent_type_code: string; status: string }[]
    >("GET", "/api/agents");
    const demo = agents.find(
      (a) => a.agent_type_code === "shift_filler" && a.status !== "canceled",
    );
    if (demo) await api("POST", `/api/agents/${demo.id}/cancel`);
    const { id: agentId } = await api<{ id: string }>(
      "POST",
      "/api/agents/hire",
      {
        agent_type_code: "shift_filler",
      },
    );
    await api("PUT", `/api/agents/${agentId}`, { dry_run: false });
    const runs = () => api<Run[]>("GET", `/api/agents/${agentId}/runs`);
    const settled = async () => {
      const [newest] = await runs();
      return newest && newest.status !== "running" ? newest : null;
    };
    const runButtonEnabled = () =>
      host.evaluate<boolean>(
        `[...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Run now" && !b.disabled)`,
      );

    await host.launch();
    await host.signIn(EMAIL, PASSWORD);
    await host.goto(`/agents/${agentId}`);
    await host.findText("Activity", 20_000);
    await expect.poll(runButtonEnabled, { timeout: 20_000 }).toBe(true);

    await host.clickXPath('//button[normalize-space()="Preview run"]');
    await expect
      .poll(async () => (await settled())?.dry_run, { timeout: 120_000 })
      .toBe(true);
    expect(await assigned()).toEqual([]);
    await expect.poll(runButtonEnabled, { timeout: 20_000 }).toBe(true);

    await host.clickXPath('//button[normalize-space()="Run now"]');
    await expect
      .poll(async () => (await settled())?.dry_run, { timeout: 120_000 })
      .toBe(false);
    const [live] = await runs();
    const actions = (
      await api<{ actions: Action[] }>(
        "GET",
        `/api/agents/${agentId}/runs/${live.id}`,
      )
    ).actions;
    const made = actions.filter(
      (a) => a.outcome === "ok" && a.tool === "assign_staff",
    );
    expect(made.some((a) => a.changes.some((c) => c.id === shiftId))).toBe(
      true,
    );
    expect((await assigned()).length).toBe(1);

    // The newest run, opened; "Undo run" puts every change back.
    await expect.poll(runButtonEnabled, { timeout: 20_000 }).toBe(true);
    await host.click(
      'section[aria-labelledby="agent-activity"] ul > li button[aria-expanded]',
    );
    await host.clickXPath('//button[normalize-space()="Undo run"]');
    await expect
      .poll(
        async () =>
          (
            await api<{ actions: Action[] }>(
              "GET",
              `/api/agents/${agentId}/runs/${live.id}`,
            )
          ).actions
            .filter((a) => a.outcome === "ok" && a.tool === "assign_staff")
            .every((a) => a.reverted_at !== null),
        { timeout: 20_000 },
      )
      .toBe(true);
    expect(await assigned()).toEqual([]);
  }, 300_000);
});
