// The update gate in the desktop window. A copy of the program (never the build's own
// executable) is started against a service whose oldest supported version is above the
// copy's own: only the gate shows. The service's release channel then offers bad releases —
// tampered, signed with another key, unsigned, older — and each is refused with the gate's
// failure text while the copy stays byte for byte as it was. Last a good release, signed
// with the key the copy trusts, is installed and the same process restarts into it.
//
// The key pairs are made here with minisign; `rotaly-release publish` signs and writes the
// channel as it does for a real release. The later build is `rotaly-scheduling-next`, the
// same program one patch version up (host/tests/CMakeLists.txt).
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import {
  chmodSync,
  copyFileSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { hostBinary, startHost, type RunningHost } from "../support/host";
import {
  buildDir,
  startService,
  type RunningService,
} from "../support/service";

const nextBinary =
  process.env.ROTALY_HOST_NEXT_BINARY ??
  path.join(buildDir, "host/tests/rotaly-scheduling-next");
const releaseTool =
  process.env.ROTALY_RELEASE_BINARY ??
  path.join(buildDir, "host/rotaly-release");
const NEXT = process.env.ROTALY_HOST_NEXT_VERSION ?? "";
const TARGET = `linux-${process.arch === "arm64" ? "aarch64" : "x86_64"}`;
const GATE = '[data-testid="update-required"]';
const GATE_BUTTON = `//*[@data-testid="update-required"]//button`;
const FAILED =
  "The update failed to install. Check your connection and try again.";

let work: string;
let program: string;
let channel: string;
let releaseKey: string;
let otherKey: string;
let originalHash: string;
let running: string;
let service: RunningService;
let host: RunningHost;

function sha256(file: string): string {
  return createHash("sha256").update(readFileSync(file)).digest("hex");
}

/** A passwordless key pair; answers the secret key's path. */
function makeKeyPair(name: string): string {
  const pub = path.join(work, "keys", `${name}.pub`);
  const key = path.join(work, "keys", `${name}.key`);
  execFileSync("minisign", ["-G", "-W", "-p", pub, "-s", key], {
    stdio: ["ignore", "ignore", "pipe"],
  });
  return key;
}

/** The version before `version`, for releases that must not install. */
function older(version: string): string {
  const [major, minor, patch] = version.split(/[.+-]/).map(Number);
  if (patch > 0) return `${major}.${minor}.${patch - 1}`;
  return minor > 0 ? `${major}.${minor - 1}.0` : `${major - 1}.0.0`;
}

/** Empties the channel and publishes one release into it; answers the artifact's path. */
function publish(secretKey: string, artifact: string, version: string): string {
  rmSync(channel, { recursive: true, force: true });
  mkdirSync(channel);
  execFileSync(
    releaseTool,
    [
      "publish",
      "--secret-key",
      secretKey,
      "--artifact",
      artifact,
      "--version",
      version,
      "--target",
      TARGET,
      "--base-url",
      `${service.baseUrl}/releases`,
      "--out",
      channel,
    ],
    { stdio: ["ignore", "ignore", "pipe"] },
  );
  return path.join(channel, `rotaly-scheduling-${version}-${TARGET}`);
}

type Manifest = {
  version: string;
  platforms: Record<string, { signature?: string; url: string }>;
};

function editManifest(change: (manifest: Manifest) => void): void {
  const file = path.join(channel, "latest.json");
  const manifest = JSON.parse(readFileSync(file, "utf8")) as Manifest;
  change(manifest);
  writeFileSync(file, JSON.stringify(manifest, null, 2));
}

/** What the gate has reported as the reason of each failed attempt so far. */
function failures(): Promise<string[]> {
  return host.evaluate<string[]>("window.__updateFailures ?? []");
}

function gateText(): Promise<string | null> {
  return host.evaluate<string | null>(
    `document.querySelector(${JSON.stringify(GATE)})?.innerText ?? null`,
  );
}

function gateButton(): Promise<{ text: string; disabled: boolean } | null> {
  return host.evaluate(
    `(() => {
      const button = document.querySelector(${JSON.stringify(GATE + " button")});
      return button && { text: button.innerText.trim(), disabled: button.disabled };
    })()`,
  );
}

beforeAll(async () => {
  if (!NEXT)
    throw new Error(
      "ROTALY_HOST_NEXT_VERSION is not set: run this through ctest -R host_update_journey",
    );
  work = mkdtempSync(path.join(tmpdir(), "rotaly-update-"));
  mkdirSync(path.join(work, "keys"));
  mkdirSync(path.join(work, "app"));
  channel = path.join(work, "releases");
  mkdirSync(channel);
  program = path.join(work, "app", "rotaly-scheduling");
  copyFileSync(hostBinary, program);
  chmodSync(program, 0o755);
  originalHash = sha256(program);
  releaseKey = makeKeyPair("release");
  otherKey = makeKeyPair("other");

  service = await startService({
    extraArgs: ["--releases", channel, "--min-app-version", NEXT],
  });
  host = await startHost({
    apiBase: service.baseUrl,
    binary: program,
    env: {
      ROTALY_MANIFEST_URL_OVERRIDE: `${service.baseUrl}/releases/latest.json`,
      ROTALY_UPDATER_PUBKEY_OVERRIDE: readFileSync(
        path.join(work, "keys", "release.pub"),
      ).toString("base64"),
    },
  });
  await host.launch();
  running = await host.evaluate<string>("window.__ROTALY_HOST__.version");
}, 120_000);

afterAll(async () => {
  await host?.stop();
  await service?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

describe("the update gate in the desktop window", () => {
  it("shows only the gate to a version below the service's minimum", async () => {
    expect(running).not.toBe(NEXT);
    await host.findText("Update required");
    expect(await gateText()).toContain(
      `This version of Rotaly Scheduling (v${running}) is no longer supported. ` +
        `Version ${NEXT} or newer is required. Please update to continue.`,
    );
    expect(await gateButton()).toEqual({
      text: "Update & restart",
      disabled: false,
    });
    // Nothing else of the interface, the sign-in form included.
    expect(
      await host.evaluate<number>(
        "document.querySelectorAll('input[type=\"password\"]').length",
      ),
    ).toBe(0);
    expect(
      await host.evaluate<string>("document.body.innerText"),
    ).not.toContain("Sign in");
    // The gate logs why an attempt failed; keep those reasons for the cases below.
    await host.evaluate(`(() => {
      window.__updateFailures = [];
      const log = console.error.bind(console);
      console.error = (...args) => {
        if (args[0] === "Update failed:")
          window.__updateFailures.push(String(args[1] && args[1].message ? args[1].message : args[1]));
        log(...args);
      };
      return true;
    })()`);
  });

  // Every artifact that must not install differs from the copy (it is the later build), so
  // an install would show in the copy's bytes.
  const refusals: { name: string; offer: () => void; reason: () => string }[] =
    [
      {
        name: "a tampered build",
        offer: () => {
          const artifact = publish(releaseKey, nextBinary, NEXT);
          const bytes = readFileSync(artifact);
          bytes[Math.floor(bytes.length / 2)] ^= 0x01;
          writeFileSync(artifact, bytes);
        },
        reason: () =>
          "The downloaded update was refused: the signature does not match the file",
      },
      {
        name: "a build signed with another key",
        offer: () => void publish(otherKey, nextBinary, NEXT),
        reason: () =>
          "The downloaded update was refused: signed with a different key",
      },
      {
        name: "an unsigned build",
        offer: () => {
          publish(releaseKey, nextBinary, NEXT);
          editManifest(
            (manifest) => delete manifest.platforms[TARGET].signature,
          );
        },
        reason: () =>
          "the `signature` field was not set on the updater response",
      },
      {
        name: "an older version offered as the newest",
        offer: () => void publish(releaseKey, nextBinary, older(running)),
        reason: () => "No newer release was found.",
      },
      {
        name: "a build signed as an older version behind a newer manifest",
        offer: () => {
          publish(releaseKey, nextBinary, older(running));
          editManifest((manifest) => (manifest.version = NEXT));
        },
        reason: () =>
          `The downloaded update was refused: the signature is for version ${older(running)}, ` +
          `but the manifest offers ${NEXT}`,
      },
    ];

  it.each(refusals)(
    "refuses $name and leaves the copy as it was",
    async ({ offer, reason }) => {
      offer();
      const pid = host.pid();
      const before = (await failures()).length;
      await host.clickXPath(GATE_BUTTON);
      await expect
        .poll(async () => (await failures()).length, { timeout: 60_000 })
        .toBe(before + 1);
      expect((await failures()).at(-1)).toContain(reason());

      await expect.poll(gateButton).toEqual({
        text: "Retry update",
        disabled: false,
      });
      expect(await gateText()).toContain(FAILED);
      expect(sha256(program)).toBe(originalHash);
      expect(readdirSync(path.dirname(program))).toEqual(["rotaly-scheduling"]);
      expect(host.pid()).toBe(pid);
    },
  );

  it("installs a good release and restarts into it", async () => {
    publish(releaseKey, nextBinary, NEXT);
    const pid = host.pid();
    expect(pid).not.toBeNull();
    const inode = statSync(program).ino;
    await host.clickXPath(GATE_BUTTON);

    // The new build is renamed over the copy, and the same process then runs it.
    await expect
      .poll(() => statSync(program).ino, { timeout: 60_000 })
      .not.toBe(inode);
    expect(sha256(program)).toBe(sha256(nextBinary));
    expect(readdirSync(path.dirname(program))).toEqual(["rotaly-scheduling"]);
    await expect
      .poll(() => readlinkSync(`/proc/${pid}/exe`), { timeout: 30_000 })
      .toBe(program);

    await host.reattach();
    expect(host.pid()).toBe(pid);
    expect(await host.evaluate<string>("window.__ROTALY_HOST__.version")).toBe(
      NEXT,
    );
    // The new version is supported: the interface is back, starting with the sign-in.
    await host.findText("Sign in");
    expect(await gateText()).toBeNull();
  });
});
