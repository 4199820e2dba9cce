// A receiver for outgoing deliveries on a free loopback port: it records every request
// (method, path, lower-case headers, the exact body) and answers 200, or the status a
// test set for a path with `fail` until `heal`.
import { createServer, type IncomingHttpHeaders } from "node:http";
import type { AddressInfo } from "node:net";

export interface SinkRequest {
  method: string;
  path: string;
  headers: Record<string, string>;
  /** The body as sent, byte for byte (UTF-8). */
  body: string;
}

export interface HookSink {
  baseUrl: string;
  requests(): Promise<SinkRequest[]>;
  /** Answers `status` on `path` from now on. */
  fail(path: string, status: number): Promise<void>;
  /** Answers 200 on `path` again. */
  heal(path: string): Promise<void>;
  stop(): Promise<void>;
}

const flat = (headers: IncomingHttpHeaders) =>
  Object.fromEntries(
    Object.entries(headers).map(([name, value]) => [
      name,
      Array.isArray(value) ? value.join(", ") : (value ?? ""),
    ]),
  );

export async function startHookSink(): Promise<HookSink> {
  const seen: SinkRequest[] = [];
  const failing = new Map<string, number>();
  const server = createServer((request, response) => {
    const chunks: Buffer[] = [];
    request.on("data", (chunk: Buffer) => chunks.push(chunk));
    request.on("end", () => {
      const path = new URL(request.url ?? "/", "http://sink").pathname;
      seen.push({
        method: request.method ?? "",
        path,
        headers: flat(request.headers),
        body: Buffer.concat(chunks).toString("utf8"),
      });
      const status = failing.get(path) ?? 200;
      // Slack's incoming webhooks answer a bare "ok"; Teams' answer "1".
      const text = status !== 200 ? "refused by test" : path.startsWith("/teams/") ? "1" : "ok";
      response.writeHead(status, { "Content-Type": "text/plain" }).end(text);
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    baseUrl: `http://127.0.0.1:${port}`,
    requests: async () => [...seen],
    fail: async (path, status) => void failing.set(path, status),
    heal: async (path) => void failing.delete(path),
    stop: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}
