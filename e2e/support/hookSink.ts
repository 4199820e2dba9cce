// Starts scripts/rotaly-hook-sink (the stand-in receiver of webhooks and chat posts) on a
// free port, reads what it received and makes paths fail or hang. Pair it with
// startService({ extraArgs: ["--allow-private-targets"] }) so the service may call it.
import { spawn, type ChildProcess } from "node:child_process";
import path from "node:path";

import { freePort, repoRoot } from "./service";

export interface SinkRequest {
  id: number;
  at: string;
  method: string;
  path: string;
  headers: Record<string, string>;
  body: string;
  status: number;
}

export interface RunningSink {
  baseUrl: string;
  /** Newest first; `pathPrefix` keeps only the requests under it. */
  requests(pathPrefix?: string): Promise<SinkRequest[]>;
  /** `{ status: 500 }` fails the path, `{ hang: 30 }` holds it, `{}` restores it. */
  control(
    pathName: string,
    rule: { status?: number; hang?: number; retry_after?: number },
  ): Promise<void>;
  stop(): Promise<void>;
}

export async function startHookSink(): Promise<RunningSink> {
  const port = await freePort();
  const child: ChildProcess = spawn(
    "python3",
    [
      path.join(repoRoot, "scripts/rotaly-hook-sink"),
      "--port",
      String(port),
      "--log",
      "/dev/null",
    ],
    { stdio: ["ignore", "ignore", "inherit"] },
  );
  const baseUrl = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 10_000;
  for (;;) {
    try {
      if ((await fetch(`${baseUrl}/_requests`)).ok) break;
    } catch {
      // not listening yet
    }
    if (Date.now() > deadline || child.exitCode !== null)
      throw new Error("hook sink did not start");
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return {
    baseUrl,
    requests: async (pathPrefix = "") => {
      const all = (await (
        await fetch(`${baseUrl}/_requests`)
      ).json()) as SinkRequest[];
      return all.filter((r) => r.path.startsWith(pathPrefix));
    },
    control: async (pathName, rule) => {
      await fetch(`${baseUrl}/_control`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ path: pathName, ...rule }),
      });
    },
    stop: async () => {
      if (child.exitCode === null) {
        const exited = new Promise((resolve) => child.once("exit", resolve));
        child.kill("SIGTERM");
        await exited;
      }
    },
  };
}
