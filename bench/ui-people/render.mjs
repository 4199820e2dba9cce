// Builds page.tsx with the UI's Vite (production mode), serves it on loopback and measures in
// headless Chromium how long the staff directory (2,000 staff) takes to redraw per search
// keystroke, beside the first draw of the whole list in the same run.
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
const { chromium } = createRequire(join(e2e, "package.json"))(
  "playwright-core",
);

const out = mkdtempSync(join(tmpdir(), "ui-people-bench-"));
const modules = join(ui, "node_modules");
const shared = [
  "react",
  "react-dom",
  "date-fns",
  "lucide-react",
  "zustand",
  "react-router",
];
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
  const path = join(
    out,
    req.url === "/" ? "index.html" : decodeURIComponent(req.url.split("?")[0]),
  );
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
const quantile = (sorted, q) =>
  sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
const fmt = (ms) => ms.toFixed(1);
try {
  const page = await browser.newPage({
    viewport: { width: 1440, height: 900 },
  });
  const runs = Number(process.env.BENCH_RUNS ?? 5);
  // Narrowing letter by letter, then widening back to the whole list.
  const word = "ada moss";
  const keys = [...word, ...Array(word.length).fill("Backspace")];
  const narrowing = [];
  const widening = [];
  const firstDraw = [];
  for (let run = 0; run < runs + 1; run++) {
    const t0 = Date.now();
    await page.goto(url);
    await page.waitForFunction(() => window.ready === true);
    const drawnAt = Date.now() - t0;
    const times = [];
    for (const key of keys)
      times.push(await page.evaluate((k) => window.key(k), key));
    if (run === 0) continue; // the first run warms the caches
    firstDraw.push(drawnAt);
    if (process.env.BENCH_PER_KEY)
      console.log(keys.map((k, i) => `${k}:${times[i].toFixed(1)}`).join(" "));
    narrowing.push(...times.slice(0, word.length));
    widening.push(...times.slice(word.length));
  }
  const all = [...narrowing, ...widening].sort((a, b) => a - b);
  narrowing.sort((a, b) => a - b);
  widening.sort((a, b) => a - b);
  firstDraw.sort((a, b) => a - b);
  const rows = await page.locator("tbody tr").count();
  console.log(
    `${rows} rows drawn of 2,000 staff: redraw per search keystroke p50 ${fmt(quantile(all, 0.5))} ms, ` +
      `p90 ${fmt(quantile(all, 0.9))} ms, max ${fmt(all.at(-1))} ms (goal < 16; ${all.length} keystrokes)`,
  );
  console.log(
    `  narrowing p50 ${fmt(quantile(narrowing, 0.5))} ms, max ${fmt(narrowing.at(-1))} ms; ` +
      `widening back p50 ${fmt(quantile(widening, 0.5))} ms, max ${fmt(widening.at(-1))} ms`,
  );
  console.log(
    `  baseline, same run: page load to the whole list drawn p50 ${quantile(firstDraw, 0.5)} ms ` +
      `(${firstDraw.length} loads)`,
  );
} finally {
  await browser.close();
  server.close();
  rmSync(out, { recursive: true, force: true });
}
