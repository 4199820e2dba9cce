// Starts a real rotaly-service on a free port with a fresh database, the demo
// organisation and a mail log, and stops it again.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, readFileSync, existsSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";

export const repoRoot = path.resolve(import.meta.dirname, "../..");
export const buildDir =
  process.env.ROTALY_BUILD_DIR ?? path.join(repoRoot, "build/sanitize");

export interface RunningService {
  baseUrl: string;
  port: number;
  dataDir: string;
  mailLog: string;
  /** Every mail written so far, as the raw text of the mail log. */
  readMail(): string;
  /** Stops the process; `keepData` leaves the database for a restart on the same port. */
  stop(options?: { keepData?: boolean }): Promise<void>;
  /**
   * A call to the service with a bearer token, outside any page: the answer's JSON, undefined
   * for an empty answer; a status other than 2xx throws with the service's text.
   */
  call<T>(token: string, method: string, path: string, body?: unknown): Promise<T>;
}

export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      const port = typeof address === "object" && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

/**
 * `port` and `dataDir` restart a stopped service where it was: same address, same
 * database and signing secret, so browser sessions carry over.
 */
export async function startService(
  options: {
    demo?: boolean;
    port?: number;
    dataDir?: string;
    extraArgs?: string[];
  } = {},
): Promise<RunningService> {
  const binary = path.join(buildDir, "service/rotaly-service");
  if (!existsSync(binary)) throw new Error(`service not built: ${binary}`);
  const dataDir =
    options.dataDir ?? mkdtempSync(path.join(tmpdir(), "rotaly-e2e-"));
  const mailLog = path.join(dataDir, "mail.log");
  const port = options.port ?? (await freePort());
  const args = [
    "--db",
    path.join(dataDir, "rotaly.db"),
    "--port",
    String(port),
    "--mail-log",
    mailLog,
  ];
  args.push("--ui", path.join(repoRoot, "ui/dist"));
  if (options.demo ?? true) args.push("--demo");
  // e.g. ["--allow-private-targets"] to let webhooks reach a hook sink on 127.0.0.1.
  args.push(...(options.extraArgs ?? []));
  const child: ChildProcess = spawn(binary, args, {
    stdio: ["ignore", "inherit", "inherit"],
  });
  const baseUrl = `http://127.0.0.1:${port}`;
  await waitUntilAnswering(`${baseUrl}/api/app-version`, child);
  return {
    baseUrl,
    port,
    dataDir,
    mailLog,
    readMail: () => (existsSync(mailLog) ? readFileSync(mailLog, "utf8") : ""),
    call: async <T>(token: string, method: string, path: string, body?: unknown) => {
      const response = await fetch(baseUrl + path, {
        method,
        headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const text = await response.text();
      if (!response.ok) throw new Error(`${method} ${path} → ${response.status}: ${text}`);
      return (text === "" ? undefined : JSON.parse(text)) as T;
    },
    stop: async ({ keepData = false } = {}) => {
      if (child.exitCode === null) {
        const exited = new Promise((resolve) => child.once("exit", resolve));
        child.kill("SIGTERM");
        await exited;
      }
      if (!keepData) rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

async function waitUntilAnswering(
  url: string,
  child: ChildProcess,
): Promise<void> {
  // Seeding the demo with the sanitizer build on a busy machine can take a while; this is a
  // limit against a service that never comes up, not a timing.
  const deadline = Date.now() + 90_000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null)
      throw new Error(`service exited with status ${child.exitCode}`);
    try {
      const response = await fetch(url);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`service did not answer at ${url}`);
}
