// Builds page.ts with the UI's Vite (production mode), serves it on loopback and measures in
// headless Chromium: data → drawn grid for 2,000 shifts, and frame times while a block is dragged.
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
const { chromium } = createRequire(join(e2e, "package.json"))(
  "playwright-core",
);

const out = mkdtempSync(join(tmpdir(), "ui-grid-bench-"));
const modules = join(ui, "node_modules");
await build({
  root: here,
  configFile: false,
  logLevel: "error",
  plugins: [tailwindcss()],
  resolve: {
    alias: {
      react: join(modules, "react"),
      "react-dom": join(modules, "react-dom"),
    },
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
try {
  const page = await browser.newPage({
    viewport: { width: 1440, height: 900 },
  });
  const drawn = [];
  for (let i = 0; i < 7; i++) {
    await page.goto(url);
    await page.waitForFunction(() => window.drawnMs !== undefined);
    if (i > 1) drawn.push(await page.evaluate(() => window.drawnMs)); // the first loads warm caches
  }
  drawn.sort((a, b) => a - b);
  const blocks = await page.locator("[data-shift-id]").count();
  console.log(
    `${blocks} blocks over 7 days: data → drawn grid median ${quantile(drawn, 0.5).toFixed(1)} ms (min ${drawn[0].toFixed(1)}, max ${drawn.at(-1).toFixed(1)}, ${drawn.length} loads)`,
  );

  // Drag a block across three day columns with 150 pointer moves, recording every frame.
  const block = page.locator('[data-shift-id="s7"]');
  await block.scrollIntoViewIfNeeded();
  const box = await block.boundingBox();
  await page.evaluate(() => {
    const frames = [];
    let last = performance.now();
    const tick = (t) => {
      frames.push(t - last);
      last = t;
      window.benchRaf = requestAnimationFrame(tick);
    };
    window.benchFrames = frames;
    window.benchRaf = requestAnimationFrame(tick);
  });
  const x = box.x + box.width / 2;
  const y = box.y + 12;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let i = 1; i <= 150; i++) await page.mouse.move(x + i * 3, y + i * 1.5);
  const frames = await page.evaluate(() => {
    cancelAnimationFrame(window.benchRaf);
    return window.benchFrames.slice(1);
  });
  await page.mouse.up();
  frames.sort((a, b) => a - b);
  const over = frames.filter((f) => f > 17.5).length;
  console.log(
    `dragging: ${frames.length} frames, p50 ${quantile(frames, 0.5).toFixed(1)} ms, p95 ${quantile(frames, 0.95).toFixed(1)} ms, max ${frames.at(-1).toFixed(1)} ms, ${over} over one 60 Hz frame`,
  );
} finally {
  await browser.close();
  server.close();
  rmSync(out, { recursive: true, force: true });
}
