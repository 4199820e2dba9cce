// The desktop host keeps the member's token in the Secret Service, never in local storage:
// after signing in and restarting the program the member is still signed in, while the
// stored "rotaly-auth" value carries a null token.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHost, type RunningHost } from "../support/host";
import { startService, type RunningService } from "../support/service";

let service: RunningService;
let host: RunningHost;

beforeAll(async () => {
  service = await startService();
  host = await startHost({ apiBase: service.baseUrl });
}, 90_000);

afterAll(async () => {
  await host?.stop();
  await service?.stop();
});

interface StoredAuth {
  state: { token: string | null; userId: string | null; role: string | null };
  version: number;
}

async function storedAuth(): Promise<StoredAuth | null> {
  const text = await host.localStorage("rotaly-auth");
  return text === null ? null : (JSON.parse(text) as StoredAuth);
}

/** What the credential store holds, asked over the bridge as the page would. */
function credential(name: string): Promise<string | null> {
  return host.evalAsync<string | null>(
    `const done = arguments[arguments.length - 1];
     const g = window.__ROTALY_HOST__;
     window.webkit.messageHandlers.host
       .postMessage({ key: g.launchKey, cmd: "credential_get", args: { name: ${JSON.stringify(name)} } })
       .then(done, (error) => done("error: " + error.message));`,
  );
}

/** The service's answer to the page's own session request with the injected token. */
function sessionStatus(): Promise<number> {
  return host.evalAsync<number>(
    `const done = arguments[arguments.length - 1];
     const g = window.__ROTALY_HOST__;
     fetch(g.apiBase + "/api/auth/session", {
       headers: { Authorization: "Bearer " + g.tokens["rotaly-auth"] },
       credentials: "omit",
     }).then((r) => done(r.status), (error) => done(String(error)));`,
  );
}

async function settledPath(): Promise<string> {
  // Give the frame's first service calls time to answer (a 401 would move to /login).
  await new Promise((resolve) => setTimeout(resolve, 3_000));
  return new URL(await host.currentUrl()).pathname;
}

describe("desktop host session", () => {
  it("keeps the member signed in across a restart with a null token in local storage", async () => {
    await host.launch();
    // Nothing stored yet: the first service call answers 401 and the sign-in screen shows.
    await host.findText("Sign in");
    expect(await credential("rotaly-auth")).toBeNull();

    await host.fill('input[type="email"]', "manager@demo.rotaly.test");
    await host.fill('input[type="password"]', "demo-password");
    await host.click('button[type="submit"]');
    await expect
      .poll(async () => (await credential("rotaly-auth")) ?? "", {
        timeout: 20_000,
      })
      .toMatch(/^[\w-]+\.[\w-]+\.[\w-]+$/);
    const token = await credential("rotaly-auth");
    const signedIn = await storedAuth();
    expect(signedIn?.state.token).toBeNull();
    expect(signedIn?.state.userId).toBeTruthy();
    expect(await settledPath()).not.toBe("/login");

    await host.close();
    await host.launch();

    expect(
      await host.evaluate("window.__ROTALY_HOST__.tokens['rotaly-auth']"),
    ).toBe(token);
    expect(await sessionStatus()).toBe(200);
    expect(await settledPath()).not.toBe("/login");
    const restored = await storedAuth();
    expect(restored?.state.token).toBeNull();
    expect(restored?.state.userId).toBe(signedIn?.state.userId);
  });

  it("erases the stored token on sign-out, also for the next start", async () => {
    // Continues the signed-in session of the journey above.
    await host.click('button[aria-label^="Sign out"]');
    await host.findText("Sign in");
    await expect
      .poll(() => credential("rotaly-auth"), { timeout: 20_000 })
      .toBeNull();

    await host.close();
    await host.launch();
    expect(
      await host.evaluate("window.__ROTALY_HOST__.tokens['rotaly-auth']"),
    ).toBeNull();
    await host.findText("Sign in");
  });

  it("refuses bridge messages that lack the launch key", async () => {
    const answer = await host.evalAsync<string>(
      `const done = arguments[arguments.length - 1];
       window.webkit.messageHandlers.host
         .postMessage({ cmd: "credential_get", args: { name: "rotaly-auth" } })
         .then((value) => done("answered: " + value), (error) => done(error.message));`,
    );
    expect(answer).toBe(
      "Refused: the message does not carry this window's launch key",
    );
  });
});
