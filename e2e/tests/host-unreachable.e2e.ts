// The desktop window started with nothing stored and no service running: it opens on the
// sign-in screen (no frame waiting for an answer that never comes) with the notice naming
// the address it retries, and the notice goes once a service answers there.
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHost, type RunningHost } from "../support/host";
import { freePort, startService, type RunningService } from "../support/service";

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
    await host.findText(`Can't reach the scheduling service at http://127.0.0.1:${port}. Retrying…`);
    await host.screenshot(path.join(dir, "host-notice.png"));

    service = await startService({ port });
    await host.evalAsync<boolean>(
      `const done = arguments[arguments.length - 1];
       const gone = () => !document.body.innerText.includes("Can't reach the scheduling service");
       const wait = () => (gone() ? done(true) : setTimeout(wait, 200));
       wait();`,
    );
    expect(new URL(await host.currentUrl()).pathname).toBe("/login");
  }, 90_000);
});
