// The desktop window started with nothing stored and no service running: it opens on the
// sign-in screen (no frame waiting for an answer that never comes) with the notice naming
// the address it retries, and the notice goes once a service answers there.
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHost, type RunningHost } from "../support/host";
import {
  freePort,
  startService,
  type RunningService,
} from "../support/service";

const dir = process.env.SCREENSHOT_DIR ?? "/tmp";

let port: number;
let host: RunningHost;
let service: RunningService | undefined;

beforeAll(async () => {
  port = await freePort();
  host = await startHost({ apiBase: `http://127.0.0.1:${port}` });
}, 90_000);

afterAll(async () => {
  await host?.stop();
  await service?.stop();
});

describe("desktop host without its service", () => {
  it("opens on sign-in with the notice, and clears it when the service starts", async () => {
    await host.launch();
    await host.findText("Welcome back");
    expect(new URL(await host.currentUrl()).pathname).toBe("/login");
    // The sign-in screen asks nothing by itself; trying to sign in finds the service away.
    await host.fill('input[type="email"]', "owner@demo.rotaly.test");
    await host.fill('input[type="password"]', "demo-password");
    await host.clickXPath('//button[normalize-space()="Sign in"]');
    await host.findText(
      `Can't reach the scheduling service at http://127.0.0.1:${port}. Retrying…`,
    );
    await host.screenshot(path.join(dir, "host-notice.png"));

    service = await startService({ port });
    // Probes come 1, 2, 4, 8… seconds apart: one of the next finds the service.
    const deadline = Date.now() + 60_000;
    while (
      await host.evaluate<boolean>(
        `document.body.innerText.includes("Can't reach the scheduling service at")`,
      )
    ) {
      if (Date.now() > deadline)
        throw new Error("the notice stayed after the service started");
      await new Promise((resolve) => setTimeout(resolve, 500));
    }
    expect(new URL(await host.currentUrl()).pathname).toBe("/login");
  }, 120_000);
});
