// Builds page.tsx with the UI's Vite (production mode), serves it on loopback and measures in
// headless Chromium: data received → staff board drawn (beside the same cards set as plain HTML
// in the same run), frame times while a card is dragged across day cells and rows, and
// main-thread time per arrow-key press on the board.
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

const out = mkdtempSync(join(tmpdir(), "ui-schedule-bench-"));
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

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };
const server = createServer((req, res) => {
  const path = join(out, req.url === "/" ? "index.html" : decodeURIComponent(req.url.split("?")[0]));
  try {
    const body = readFileSync(path);
    res.writeHead(200, { "Content-Type": types[extname(path)] ?? "application/octet-stream" });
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
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  const drawn = [];
  const committed = [];
  const work = [];
  // Main-thread time the renderer itself spent (script, style, layout), which on a shared
  // machine is steadier than the wall-clock figure.
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const busy = async () => {
    const { metrics } = await cdp.send("Performance.getMetrics");
    const get = (name) => metrics.find((m) => m.name === name)?.value ?? 0;
    return (get("ScriptDuration") + get("RecalcStyleDuration") + get("LayoutDuration")) * 1000;
  };
  const warmUps = 2;
  const runs = Number(process.env.BENCH_RUNS ?? 10);
  // The baseline first, in the same browser: the same cards as one piece of plain HTML.
  const plain = [];
  // Each load starts from a blank page: a load that only changes the address's hash would
  // stay in the same document.
  for (let i = 0; i < warmUps + runs; i++) {
    await page.goto("about:blank");
    await page.goto(url + "#plain");
    await page.waitForFunction(() => typeof window.deliver === "function");
    await page.evaluate(() => window.deliver());
    await page.waitForFunction(() => window.drawnMs !== undefined);
    if (i >= warmUps) plain.push(await page.evaluate(() => window.drawnMs));
  }
  plain.sort((a, b) => a - b);
  for (let i = 0; i < warmUps + runs; i++) {
    await page.goto("about:blank");
    await page.goto(url);
    await page.waitForFunction(() => typeof window.deliver === "function");
    const before = await busy();
    await page.evaluate(() => window.deliver());
    await page.waitForFunction(() => window.drawnMs !== undefined);
    const spent = (await busy()) - before;
    if (i >= warmUps) {
      // The first loads warm caches.
      drawn.push(await page.evaluate(() => window.drawnMs));
      committed.push(await page.evaluate(() => window.committedMs));
      work.push(spent);
    }
  }
  drawn.sort((a, b) => a - b);
  committed.sort((a, b) => a - b);
  work.sort((a, b) => a - b);
  // Rows below the first screens arrive in background work; wait until the cards drawn stop
  // changing in number (a board of more than 60 staff draws only the rows near the viewport, so
  // not every card of the week is in the page).
  let cards = -1;
  for (;;) {
    const now = await page.locator("[data-shift-id]").count();
    if (now > 0 && now === cards) break;
    cards = now;
    await page.waitForTimeout(500);
  }
  const rows = await page.locator("[data-row]").count();
  console.log(
    `${rows} rows, ${cards} cards drawn: data → drawn board p50 ${quantile(drawn, 0.5).toFixed(1)} ms, ` +
      `p90 ${quantile(drawn, 0.9).toFixed(1)} ms (goal ≤ 200) ` +
      `(min ${drawn[0].toFixed(1)}, max ${drawn.at(-1).toFixed(1)}, ${drawn.length} loads; ` +
      `of which rendering and committing the DOM median ${quantile(committed, 0.5).toFixed(1)} ms; ` +
      `main-thread script, style and layout median ${quantile(work, 0.5).toFixed(1)} ms)`,
  );
  console.log(
    `  baseline, the same cards as plain HTML (no React): p50 ${quantile(plain, 0.5).toFixed(1)} ms, ` +
      `p90 ${quantile(plain, 0.9).toFixed(1)} ms; board / baseline p50 ` +
      `${(quantile(drawn, 0.5) / quantile(plain, 0.5)).toFixed(2)}, p90 ${(quantile(drawn, 0.9) / quantile(plain, 0.9)).toFixed(2)}`,
  );

  // Drag a card down and across the board with 150 pointer moves, recording every frame.
  const card = page.locator('[data-row="p1"] [data-shift-id][draggable="true"]').first();
  await card.scrollIntoViewIfNeeded();
  const box = await card.boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.evaluate(() => {
    window.benchFrames = [];
    window.benchCells = new Set();
    window.benchStarts = 0;
    document.addEventListener("dragstart", () => window.benchStarts++);
    document.addEventListener("dragover", (e) => {
      const cell = e.target.closest?.("[data-cell-row]");
      if (cell) window.benchCells.add(cell.dataset.cellRow + "@" + cell.dataset.day);
    });
    let last = performance.now();
    const tick = (now) => {
      window.benchFrames.push(now - last);
      last = now;
      window.benchRaf = requestAnimationFrame(tick);
    };
    window.benchRaf = requestAnimationFrame(tick);
  });
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let i = 1; i <= 150; i++) await page.mouse.move(x + i * 5, y + i * 4);
  const { frames, cells, starts } = await page.evaluate(() => {
    cancelAnimationFrame(window.benchRaf);
    return { frames: window.benchFrames.slice(1), cells: window.benchCells.size, starts: window.benchStarts };
  });
  await page.mouse.up();
  if (starts !== 1) console.log(`warning: ${starts} drag starts`);
  frames.sort((a, b) => a - b);
  const over = frames.filter((f) => f > 17.5).length;
  console.log(
    `dragging over ${cells} cells: ${frames.length} frames, p50 ${quantile(frames, 0.5).toFixed(1)} ms, ` +
      `p95 ${quantile(frames, 0.95).toFixed(1)} ms, max ${frames.at(-1).toFixed(1)} ms, ${over} over one 60 Hz frame`,
  );

  // Arrow presses on the board: the renderer's main-thread time (script, style, layout) from each
  // key to two frames later, beside the same measurement with no key pressed.
  await page.mouse.move(0, 0);
  await page.locator('[data-cell-row="p1"]').first().focus();
  const settle = () => page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
  const keys = [];
  for (let r = 0; r < 8; r++) {
    for (let i = 0; i < 6; i++) keys.push(r % 2 === 0 ? "ArrowRight" : "ArrowLeft");
    keys.push("ArrowDown", "ArrowDown");
  }
  const pressed = [];
  const idle = [];
  for (const key of keys) {
    await settle();
    let before = await busy();
    await settle();
    idle.push((await busy()) - before);
    before = await busy();
    await page.keyboard.press(key);
    await settle();
    pressed.push((await busy()) - before);
  }
  const landed = await page.evaluate(() => document.activeElement?.closest("[data-cell-row]")?.dataset.cellRow);
  pressed.sort((a, b) => a - b);
  idle.sort((a, b) => a - b);
  console.log(
    `arrow keys over ${keys.length} presses (focus ended in row ${landed}): main-thread time per press ` +
      `p50 ${quantile(pressed, 0.5).toFixed(2)} ms, p95 ${quantile(pressed, 0.95).toFixed(2)} ms, ` +
      `max ${pressed.at(-1).toFixed(2)} ms (goal < 16); baseline without a key p50 ${quantile(idle, 0.5).toFixed(2)} ms, ` +
      `p95 ${quantile(idle, 0.95).toFixed(2)} ms`,
  );
} finally {
  await browser.close();
  server.close();
  rmSync(out, { recursive: true, force: true });
}
