// Reports in the desktop host: a manager runs this month's staff hours, exports them and finds
// the CSV file in the Downloads folder holding the people the table shows. ("Print" cannot be
// followed here: WebKit ignores window.print() in a view driven by WebDriver.)
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHost, type RunningHost } from "../support/host";
import { startService, type RunningService } from "../support/service";

const EMAIL = "manager@demo.rotaly.test";
const PASSWORD = "demo-password";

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

/** Every file below `dir` whose name ends in `.csv`. */
function csvFiles(dir: string): string[] {
  const found: string[] = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) found.push(...csvFiles(full));
    else if (entry.name.endsWith(".csv")) found.push(full);
  }
  return found;
}

describe("reports in the desktop host", () => {
  it("exports this month's staff hours to the Downloads folder", async () => {
    await host.launch();
    await host.signIn(EMAIL, PASSWORD);

    await host.goto("/reports");
    await host.findText("Run Report", 20_000);
    await host.clickXPath('//button[normalize-space()="This month"]');
    await host.clickXPath('//button[normalize-space()="Run Report"]');
    await expect
      .poll(
        () =>
          host.evaluate<number>(
            `document.querySelectorAll('section[aria-label="Staff Hours"] tbody tr').length`,
          ),
        { timeout: 20_000 },
      )
      .toBeGreaterThan(1);
    const drawn = await host.evaluate<string>(
      `document.querySelector('section[aria-label="Staff Hours"] tbody').innerText`,
    );

    expect(csvFiles(host.home)).toEqual([]);
    await host.clickXPath('//button[normalize-space()="Export CSV"]');
    await expect
      .poll(() => csvFiles(host.home).length, { timeout: 20_000 })
      .toBe(1);
    const [file] = csvFiles(host.home);
    expect(path.basename(path.dirname(file))).toBe("Downloads");
    // A download in progress has another name, so the file found is complete.
    const [header, ...rows] = readFileSync(file, "utf8")
      .split("\n")
      .filter(Boolean);
    expect(header).toBe(`"Name","Shifts","Total Hours"`);
    expect(rows.length).toBeGreaterThan(1);
    // Every exported person is a row of the table on the screen.
    for (const row of rows) {
      const name = row.startsWith('"')
        ? row.slice(1, row.indexOf('"', 1))
        : row.split(",")[0];
      expect([name, drawn.includes(name)]).toEqual([name, true]);
    }
  }, 180_000);
});
