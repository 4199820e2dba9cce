// Builds page.tsx with the UI's Vite (production mode), serves it on loopback and measures in
// headless Chromium, while a card is dragged across 500 staff rows, how many frames pass from
// entering a row to its reasons being drawn (goal: the next frame), beside an empty frame.
import { createRequire } from "node:module";
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, extname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const ui = resolve(here, "../../ui");
const e2e = resolve(here, "../../e2e");
const fromUi = createRequire(join(ui, "package.json"));
const importFromUi = (name) => import(pathToFileURL(fromUi.resolve(name)).href);

const { build } = await importFromUi("vite");
const { default: tailwindcss } = await importFromUi("@tailwindcss/vite");
const { default: react } = await importFromUi("@vitejs/plugin-react");
const { chromium } = createRequire(join(e2e, "package.json"))("playwright-core");

const out = mkdtempSync(join(tmpdir(), "ui-drag-bench-"));
const modules = join(ui, "node_modules");
const shared = ["react", "react-dom", "date-fns", "lucide-react", "zustand", "react-router"];
await build({
  root: here,
  configFile: false,
  logLevel: "error",
  plugins: [react(), tailwindcss()],
  resolve: {
    alias: shared.map((name) => ({
      find: new RegExp(`^${name}(/.*)?$`),
      replacement: join(modules, name) + "$1",
    })),
  },
  build: { outDir: out, emptyOutDir: true },
});

const types = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
};
const server = createServer((req, res) => {
  const path = join(out, req.url === "/" ? "index.html" : decodeURIComponent(req.url.split("?")[0]));
  try {
    const body = readFileSync(path);
    res.writeHead(200, {
      "Content-Type": types[extname(path)] ?? "application/octet-stream",
    });
    res.end(body);
  } catch {
    res.writeHead(404).end();
  }
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
const url = `http://127.0.0.1:${server.address().port}/`;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu"],
});
const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
const fmt = (ms) => ms.toFixed(1);
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.goto(url);
  await page.waitForFunction(() => window.ready === true);
  await page.evaluate(() => window.startDrag());
  const entries = Number(process.env.BENCH_ROWS ?? 300);
  const frames = [];
  const times = [];
  const empty = [];
  for (let i = 0; i < entries; i++) {
    const r = await page.evaluate(([row, day]) => window.enter(row, day), [(i * 7) % 500, i % 7]);
    if (i < 10) continue; // warm-up
    frames.push(r.frames);
    times.push(r.ms);
    empty.push(await page.evaluate(() => window.frame()));
  }
  times.sort((a, b) => a - b);
  empty.sort((a, b) => a - b);
  const withinOne = frames.filter((f) => f === 1).length;
  console.log(
    `reasons drawn after entering a row: within one frame ${withinOne}/${frames.length}, ` +
      `entry to drawn frame p50 ${fmt(quantile(times, 0.5))} ms, p99 ${fmt(quantile(times, 0.99))} ms, ` +
      `max frames ${Math.max(...frames)}`,
  );
  console.log(
    `  baseline, same run: one empty frame p50 ${fmt(quantile(empty, 0.5))} ms, p99 ${fmt(quantile(empty, 0.99))} ms`,
  );
} finally {
  await browser.close();
  server.close();
  rmSync(out, { recursive: true, force: true });
}
