// Opens /login of the built UI in headless Chromium and sums the gzip size of every script
// the page loaded until the sign-in form showed. The service is not running: its calls get
// 404, and the screen still paints (a browser with no session lands on sign-in).
import { createRequire } from "node:module";
import { createServer } from "node:http";
import { readFileSync, existsSync } from "node:fs";
import { gzipSync } from "node:zlib";
import { dirname, extname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const dist = resolve(here, "../../ui/dist");
const { chromium } = createRequire(join(here, "../../e2e/package.json"))("playwright-core");

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml" };
const server = createServer((req, res) => {
  const path = decodeURIComponent(req.url.split("?")[0]);
  if (path.startsWith("/api/")) return res.writeHead(404, { "Content-Type": "application/json" }).end("{}");
  const file = join(dist, path);
  const body =
    existsSync(file) && extname(file) ? readFileSync(file) : readFileSync(join(dist, "index.html"));
  res.writeHead(200, { "Content-Type": types[extname(file)] ?? "text/html" });
  res.end(body);
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
const base = `http://127.0.0.1:${server.address().port}`;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu"],
});
try {
  const page = await browser.newPage();
  const scripts = new Set();
  page.on("request", (request) => {
    if (request.resourceType() === "script") scripts.add(new URL(request.url()).pathname);
  });
  await page.goto(`${base}/login`);
  await page.getByRole("button", { name: "Sign in" }).waitFor();
  const sizes = [...scripts].map((path) => ({
    path,
    gzip: gzipSync(readFileSync(join(dist, path)), { level: 9 }).length / 1024,
  }));
  const total = sizes.reduce((sum, s) => sum + s.gzip, 0);
  const core = sizes.find((s) => /\/index-[^/]+\.js$/.test(s.path));
  console.log(
    `sign-in first paint: ${sizes.length} scripts, ${total.toFixed(1)} KiB gzip (budget 100.0); ` +
      `core bundle ${core ? core.gzip.toFixed(1) : "?"} KiB`,
  );
} finally {
  await browser.close();
  server.close();
}
