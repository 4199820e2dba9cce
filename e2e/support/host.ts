// Drives the real desktop host (a test build with automation) over WebDriver: its own
// Xvfb, a private session bus with an unlocked keyring, WebKitWebDriver, and a throwaway
// home so web data and keyring files never touch the user's. Plain fetch, no client library.
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  realpathSync,
  rmSync,
} from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { buildDir, freePort } from "./service";

export const hostBinary =
  process.env.ROTALY_HOST_BINARY ??
  path.join(buildDir, "host/rotaly-scheduling");

export interface HostOptions {
  /** The service the page should talk to (honoured only by test builds of the host). */
  apiBase?: string;
  /** Another copy of the program to start instead of the build's own. */
  binary?: string;
  /** More environment for the program, e.g. a test build's release channel and key. */
  env?: Record<string, string>;
}

export interface RunningHost {
  home: string;
  /** Starts the program (again) in a fresh WebDriver session; the home and keyring stay. */
  launch(): Promise<void>;
  /** Closes the window through WebDriver, which ends the program. */
  close(): Promise<void>;
  /** The program's process id while it runs (an update restarts it under the same id). */
  pid(): number | null;
  /**
   * Drives the window again after the program restarted itself in place: the new program
   * opens its inspector at the same address, which a second driver reaches with --target.
   */
  reattach(): Promise<void>;
  /** Runs an async script in the page; `done` is its last argument, as WebDriver passes it. */
  evalAsync<T>(body: string, ...args: unknown[]): Promise<T>;
  evaluate<T>(expression: string): Promise<T>;
  goto(pathOrUrl: string): Promise<void>;
  currentUrl(): Promise<string>;
  /** Waits until the page's visible text contains `text`. */
  findText(text: string, timeoutMs?: number): Promise<void>;
  fill(selector: string, value: string): Promise<void>;
  click(selector: string): Promise<void>;
  /** Signs in through the window's sign-in screen and waits until it has been left. */
  signIn(email: string, password: string): Promise<void>;
  localStorage(key: string): Promise<string | null>;
  /** The X display the window is on. */
  display: string;
  /**
   * An HTML drag and drop with the system pointer: XTEST input through the X server, so the
   * toolkit's own drag and drop runs as it would for a mouse. Presses on the centre of the
   * first element, waits for the page's dragstart, moves onto the centre of the second,
   * waits until the page has had a dragover there, and lets go. (WebDriver's pointer actions
   * start a drag in WebKitGTK but never deliver dragover or drop.) `whileOver` runs with the
   * button still held over the target, to look at what the page shows mid-drag; the button
   * is let go afterwards whatever it does.
   */
  dragAndDrop(
    fromSelector: string,
    toSelector: string,
    whileOver?: () => Promise<void>,
  ): Promise<void>;
  /** Clicks the first element an XPath finds, e.g. a button by its text. */
  clickXPath(xpath: string): Promise<void>;
  /** A PNG of the window's display, for a test's evidence. */
  screenshot(file: string): Promise<void>;
  stop(): Promise<void>;
}

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

async function waitFor<T>(
  what: string,
  check: () => Promise<T | null | undefined | false>,
  timeoutMs = 30_000,
): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  let last: unknown = null;
  while (Date.now() < deadline) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    await new Promise((resolve) => setTimeout(resolve, 150));
  }
  throw new Error(
    `timed out waiting for ${what}${last ? ` (last error: ${String(last)})` : ""}`,
  );
}

function exited(child: ChildProcess): Promise<void> {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve();
    else child.once("exit", () => resolve());
  });
}

async function stopChild(child: ChildProcess | undefined): Promise<void> {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const done = exited(child);
  child.kill("SIGTERM");
  const timer = setTimeout(() => child.kill("SIGKILL"), 5_000);
  await done;
  clearTimeout(timer);
}

/** Reads the first line a child prints on the given stream. */
function firstLine(
  stream: NodeJS.ReadableStream | null,
  what: string,
): Promise<string> {
  return new Promise((resolve, reject) => {
    if (!stream) return reject(new Error(`${what}: no output stream`));
    let text = "";
    const timer = setTimeout(
      () => reject(new Error(`${what} printed nothing`)),
      15_000,
    );
    stream.on("data", (chunk: Buffer) => {
      text += chunk.toString();
      const newline = text.indexOf("\n");
      if (newline >= 0) {
        clearTimeout(timer);
        resolve(text.slice(0, newline).trim());
      }
    });
  });
}

type XStep = ["move", number, number] | ["down"] | ["up"] | ["sleep", number];

// Plays pointer input through the XTEST extension (libXtst, loaded by ctypes, so no extra tool).
const X_INPUT_SCRIPT = `
import ctypes, json, sys, time
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
for f in (x11.XFlush, x11.XCloseDisplay):
    f.argtypes = [ctypes.c_void_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
for step in json.loads(sys.argv[1]):
    if step[0] == "move":
        xtst.XTestFakeMotionEvent(display, -1, step[1], step[2], 0)
    elif step[0] == "down":
        xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    elif step[0] == "up":
        xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    elif step[0] == "sleep":
        time.sleep(step[1] / 1000)
    x11.XFlush(display)
x11.XCloseDisplay(display)
`;

function xInput(display: string, steps: XStep[]): void {
  const answer = spawnSync(
    "python3",
    ["-c", X_INPUT_SCRIPT, JSON.stringify(steps)],
    { env: { PATH: process.env.PATH, DISPLAY: display }, encoding: "utf8" },
  );
  if (answer.status !== 0)
    throw new Error(`pointer input failed: ${answer.stderr || answer.error}`);
}

export async function startHost(
  options: HostOptions = {},
): Promise<RunningHost> {
  if (!existsSync(hostBinary)) throw new Error(`host not built: ${hostBinary}`);
  const home = mkdtempSync(path.join(tmpdir(), "rotaly-host-e2e-"));
  const children: ChildProcess[] = [];
  try {
    return await startIn(home, children, options);
  } catch (error) {
    for (const child of children.reverse()) await stopChild(child);
    rmSync(home, { recursive: true, force: true });
    throw error;
  }
}

async function startIn(
  home: string,
  children: ChildProcess[],
  options: HostOptions,
): Promise<RunningHost> {
  const runtime = path.join(home, "runtime");
  mkdirSync(runtime, { mode: 0o700 });
  const baseEnv: NodeJS.ProcessEnv = {
    PATH: process.env.PATH,
    HOME: home,
    XDG_DATA_HOME: path.join(home, "data"),
    XDG_CACHE_HOME: path.join(home, "cache"),
    XDG_CONFIG_HOME: path.join(home, "config"),
    XDG_RUNTIME_DIR: runtime,
    LANG: "C.UTF-8",
    NO_AT_BRIDGE: "1",
    // The sanitizer build of the host reads its settings (leak suppressions) from these.
    ...(process.env.ASAN_OPTIONS ? { ASAN_OPTIONS: process.env.ASAN_OPTIONS } : {}),
    ...(process.env.LSAN_OPTIONS ? { LSAN_OPTIONS: process.env.LSAN_OPTIONS } : {}),
    ...(process.env.UBSAN_OPTIONS ? { UBSAN_OPTIONS: process.env.UBSAN_OPTIONS } : {}),
  };

  // The display: Xvfb picks a free number and tells us through fd 3.
  const xvfb = spawn(
    "Xvfb",
    ["-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
    {
      env: baseEnv,
      stdio: ["ignore", "ignore", "ignore", "pipe"],
    },
  );
  children.push(xvfb);
  const display = `:${await firstLine(xvfb.stdio[3] as NodeJS.ReadableStream, "Xvfb")}`;

  // A private session bus with an unlocked keyring for the Secret Service.
  const dbus = spawn(
    "dbus-daemon",
    ["--session", "--nofork", "--print-address=1"],
    {
      env: baseEnv,
      // Its stderr only says it may not raise the file limit, on every start.
      stdio: ["ignore", "pipe", "ignore"],
    },
  );
  children.push(dbus);
  const busAddress = await firstLine(dbus.stdout, "dbus-daemon");
  const env: NodeJS.ProcessEnv = {
    ...baseEnv,
    DISPLAY: display,
    DBUS_SESSION_BUS_ADDRESS: busAddress,
  };
  const keyring = spawn(
    "gnome-keyring-daemon",
    ["--foreground", "--unlock", "--components=secrets"],
    {
      env,
      stdio: ["pipe", "ignore", "inherit"],
    },
  );
  children.push(keyring);
  keyring.stdin?.end("rotaly-e2e-keyring");
  // Ready once it owns the Secret Service name (it prints nothing useful with a runtime dir).
  await waitFor("the keyring on the session bus", async () => {
    const answer = spawnSync(
      "dbus-send",
      [
        "--session",
        "--print-reply",
        "--dest=org.freedesktop.DBus",
        "/",
        "org.freedesktop.DBus.NameHasOwner",
        "string:org.freedesktop.secrets",
      ],
      { env, encoding: "utf8" },
    );
    return answer.stdout.includes("boolean true");
  });

  // As /proc names it, so the running program can be found by its executable.
  const binary = realpathSync(options.binary ?? hostBinary);
  const driverEnv = {
    ...env,
    ...(options.apiBase ? { ROTALY_API_BASE_OVERRIDE: options.apiBase } : {}),
    ...options.env,
  };
  /** A driver on a free port; `target` connects it to a program that is already running. */
  async function startDriver(target?: string): Promise<string> {
    const port = await freePort();
    const driver = spawn(
      "WebKitWebDriver",
      [`--port=${port}`, ...(target ? [`--target=${target}`] : [])],
      { env: driverEnv, stdio: ["ignore", "ignore", "inherit"] },
    );
    children.push(driver);
    return `http://127.0.0.1:${port}`;
  }
  let base = await startDriver();
  let session: string | null = null;

  /** The program this host started: its executable, with this home in its environment. */
  function programPid(): number | null {
    for (const entry of readdirSync("/proc")) {
      if (!/^\d+$/.test(entry)) continue;
      try {
        const exe = readlinkSync(`/proc/${entry}/exe`);
        if (exe !== binary && exe !== `${binary} (deleted)`) continue;
        const environ = readFileSync(`/proc/${entry}/environ`, "utf8").split(
          "\0",
        );
        if (environ.includes(`HOME=${home}`)) return Number(entry);
      } catch {
        // gone meanwhile, or not ours to read
      }
    }
    return null;
  }

  async function request<T>(
    method: string,
    route: string,
    body?: unknown,
  ): Promise<T> {
    const response = await fetch(`${base}${route}`, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = (await response.json()) as {
      value: T & { error?: string; message?: string };
    };
    if (!response.ok)
      throw new Error(
        `${method} ${route}: ${answer.value?.error} ${answer.value?.message}`,
      );
    return answer.value;
  }

  const inSession = (route: string) => {
    if (!session) throw new Error("the host is not running");
    return `/session/${session}${route}`;
  };

  await waitFor(
    "WebKitWebDriver",
    async () => (await request<{ ready: boolean }>("GET", "/status")).ready,
  );

  const host: RunningHost = {
    home,
    async launch() {
      const created = await request<{ sessionId: string }>("POST", "/session", {
        capabilities: {
          alwaysMatch: {
            "webkitgtk:browserOptions": {
              binary,
              args: ["--automation"],
            },
          },
        },
      });
      session = created.sessionId;
      await waitFor("the entry page", () =>
        host.evaluate<boolean>("document.readyState === 'complete'"),
      );
    },
    async close() {
      if (!session) return;
      await request("DELETE", `/session/${session}`);
      session = null;
    },
    pid: programPid,
    async reattach() {
      const pid = programPid();
      if (pid === null) throw new Error("the program is not running");
      const inspector = readFileSync(`/proc/${pid}/environ`, "utf8")
        .split("\0")
        .find((line) => line.startsWith("WEBKIT_INSPECTOR_SERVER="))
        ?.slice("WEBKIT_INSPECTOR_SERVER=".length);
      if (!inspector) throw new Error("the program has no inspector address");
      session = null;
      base = await startDriver(inspector);
      await waitFor(
        "WebKitWebDriver",
        async () => (await request<{ ready: boolean }>("GET", "/status")).ready,
      );
      // The new program opens its inspector a moment after it starts.
      session = await waitFor(
        "a session with the restarted program",
        async () => {
          const created = await request<{ sessionId: string }>(
            "POST",
            "/session",
            {
              capabilities: {},
            },
          );
          return created.sessionId;
        },
      );
      await waitFor("the entry page", () =>
        host.evaluate<boolean>("document.readyState === 'complete'"),
      );
    },
    evalAsync<T>(body: string, ...args: unknown[]) {
      return request<T>("POST", inSession("/execute/async"), {
        script: body,
        args,
      });
    },
    evaluate<T>(expression: string) {
      return request<T>("POST", inSession("/execute/sync"), {
        script: `return (${expression});`,
        args: [],
      });
    },
    async goto(pathOrUrl: string) {
      const url = pathOrUrl.includes("://")
        ? pathOrUrl
        : `app://main${pathOrUrl}`;
      await request("POST", inSession("/url"), { url });
    },
    currentUrl() {
      return request<string>("GET", inSession("/url"));
    },
    async signIn(email: string, password: string) {
      await host.findText("Sign in");
      await host.fill('input[type="email"]', email);
      await host.fill('input[type="password"]', password);
      await host.click('button[type="submit"]');
      await waitFor(
        "the sign-in screen to be left",
        async () => new URL(await host.currentUrl()).pathname !== "/login",
        20_000,
      );
    },
    async findText(text: string, timeoutMs = 30_000) {
      await waitFor(
        `"${text}" on the page`,
        () =>
          host.evaluate<boolean>(
            `document.body !== null && document.body.innerText.includes(${JSON.stringify(text)})`,
          ),
        timeoutMs,
      );
    },
    async fill(selector: string, value: string) {
      const element = await waitFor(`element ${selector}`, () =>
        request<Record<string, string>>("POST", inSession("/element"), {
          using: "css selector",
          value: selector,
        }),
      );
      await request(
        "POST",
        inSession(`/element/${element[ELEMENT]}/clear`),
        {},
      );
      await request("POST", inSession(`/element/${element[ELEMENT]}/value`), {
        text: value,
      });
    },
    async click(selector: string) {
      const element = await waitFor(`element ${selector}`, () =>
        request<Record<string, string>>("POST", inSession("/element"), {
          using: "css selector",
          value: selector,
        }),
      );
      await request(
        "POST",
        inSession(`/element/${element[ELEMENT]}/click`),
        {},
      );
    },
    localStorage(key: string) {
      return host.evaluate<string | null>(
        `localStorage.getItem(${JSON.stringify(key)})`,
      );
    },
    display,
    async dragAndDrop(
      fromSelector: string,
      toSelector: string,
      whileOver?: () => Promise<void>,
    ) {
      // The centre once it has stopped moving (rows drawn late can still shift the layout).
      const centre = async (selector: string) => {
        let last = "";
        return waitFor(`element ${selector} at rest`, async () => {
          const at = await host.evaluate<{ x: number; y: number } | null>(
            `(() => {
              const element = document.querySelector(${JSON.stringify(selector)});
              if (!element) return null;
              element.scrollIntoView({ block: "nearest", inline: "nearest" });
              const r = element.getBoundingClientRect();
              return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
            })()`,
          );
          const seen = JSON.stringify(at);
          const still = at !== null && seen === last;
          last = seen;
          return still ? at : null;
        });
      };
      // What the page has felt of the pointer and of the drag, reset for this drag.
      await host.evaluate(
        `(() => {
          const seen = { pointer: null, started: false, overTarget: false };
          window.__rotalyDrag = seen;
          if (!window.__rotalyDragProbe) {
            window.__rotalyDragProbe = true;
            const watch = (type, note) => document.addEventListener(type, (e) => note(window.__rotalyDrag, e), { capture: true });
            watch("mousemove", (d, e) => { d.pointer = { x: e.clientX, y: e.clientY }; });
            watch("dragstart", (d) => { d.started = true; });
            watch("dragover", (d, e) => {
              const target = document.querySelector(d.toSelector);
              d.overTarget = !!target && e.target instanceof Node && target.contains(e.target);
            });
          }
          seen.toSelector = ${JSON.stringify(toSelector)};
          return true;
        })()`,
      );
      const felt = <T>(what: string) =>
        host.evaluate<T>(`window.__rotalyDrag.${what}`);

      // Where the page sits on the screen: move the pointer and see where the page felt it.
      const probe = await host.evaluate<{ x: number; y: number }>(
        "({ x: window.screenX + 20, y: window.screenY + Math.floor(window.innerHeight / 2) })",
      );
      xInput(display, [
        ["move", probe.x + 5, probe.y + 5],
        ["sleep", 50],
        ["move", probe.x, probe.y],
      ]);
      let lastFelt = "";
      const at = await waitFor("the page to see the pointer", async () => {
        const pointer = await felt<{ x: number; y: number } | null>("pointer");
        const seen = JSON.stringify(pointer);
        const still = pointer !== null && seen === lastFelt;
        lastFelt = seen;
        return still ? pointer : null;
      });
      const dx = probe.x - at.x;
      const dy = probe.y - at.y;

      const from = await centre(fromSelector);
      const to = await centre(toSelector);
      const screen = (x: number, y: number): XStep => ["move", x + dx, y + dy];
      // Press and move past the toolkit's drag threshold, a few pixels at a time, until the
      // page says the drag began: moves the page has not yet seen would be lost to the drag.
      xInput(display, [
        screen(from.x, from.y),
        ["sleep", 100],
        ["down"],
        ["sleep", 100],
      ]);
      let nudge = 0;
      try {
        await waitFor(
          "the drag to start",
          async () => {
            if (await felt<boolean>("started")) return true;
            nudge = Math.min(nudge + 4, 24);
            xInput(display, [screen(from.x + nudge, from.y)]);
            return false;
          },
          10_000,
        );
        // Across to the target in steps, then small moves over it until the page has had a
        // dragover there, so the drop lands where the page last agreed to take it.
        const steps: XStep[] = [];
        const count = 10;
        for (let i = 1; i <= count; i++) {
          steps.push(
            screen(
              Math.round(
                from.x + nudge + ((to.x - from.x - nudge) * i) / count,
              ),
              Math.round(from.y + ((to.y - from.y) * i) / count),
            ),
            ["sleep", 40],
          );
        }
        xInput(display, steps);
        let wiggle = 1;
        await waitFor(
          "a dragover on the target",
          async () => {
            if (await felt<boolean>("overTarget")) return true;
            wiggle = -wiggle;
            xInput(display, [screen(to.x + wiggle, to.y)]);
            return false;
          },
          10_000,
        );
        xInput(display, [screen(to.x, to.y), ["sleep", 100]]);
        await whileOver?.();
      } finally {
        xInput(display, [["up"], ["sleep", 100]]);
      }
    },
    async clickXPath(xpath: string) {
      const element = await waitFor(`element ${xpath}`, () =>
        request<Record<string, string>>("POST", inSession("/element"), {
          using: "xpath",
          value: xpath,
        }),
      );
      await request(
        "POST",
        inSession(`/element/${element[ELEMENT]}/click`),
        {},
      );
    },
    async screenshot(file: string) {
      // Taken from the X server: WebDriver's own screenshot waits for the page's next
      // paint, which a still page drawn without compositing (the host's setting) never makes.
      const shot = spawnSync("import", ["-window", "root", file], {
        env: { PATH: process.env.PATH, DISPLAY: display },
        encoding: "utf8",
      });
      if (shot.status !== 0)
        throw new Error(`screenshot failed: ${shot.stderr || shot.error}`);
    },
    async stop() {
      try {
        await host.close();
      } catch {
        // the window may already be gone
      }
      // A program driven through --target outlives its session: end it by its id.
      const left = programPid();
      if (left !== null) {
        process.kill(left, "SIGTERM");
        await waitFor(
          "the program to end",
          async () => programPid() === null,
          10_000,
        ).catch(() => process.kill(left, "SIGKILL"));
      }
      for (const child of children.reverse()) await stopChild(child);
      rmSync(home, { recursive: true, force: true });
    },
  };
  return host;
}
