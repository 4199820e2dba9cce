import { describe, expect, it } from "vitest";
import {
  canSaveWebhook,
  eventsSummary,
  generateSecret,
  maskTail,
  secretToSend,
  toggleEvent,
} from "./webhooks";

describe("eventsSummary", () => {
  it.each([
    ["no events chosen reads all events", [], "All events"],
    ["one event", ["staff_assigned"], "Staff assigned"],
    ["the chosen order is kept", ["published", "cancelled"], "Published, Cancelled"],
    ["an unknown key shows as itself", ["updated", "rescheduled"], "Updated, rescheduled"],
  ])("%s", (_label, events, expected) => {
    expect(eventsSummary(events)).toBe(expected);
  });
});

describe("toggleEvent", () => {
  it.each([
    ["ticking adds at the end", ["published"], "cancelled", true, ["published", "cancelled"]],
    ["unticking removes", ["published", "cancelled"], "published", false, ["cancelled"]],
    ["ticking a ticked key does not repeat it", ["published"], "published", true, ["published"]],
    ["unticking the last key leaves all events", ["updated"], "updated", false, []],
  ])("%s", (_label, events, key, on, expected) => {
    expect(toggleEvent(events, key, on)).toEqual(expected);
  });
});

describe("canSaveWebhook", () => {
  it.each([
    ["a new webhook with only an address", "https://example.com/h", "", true, false],
    ["a new webhook with only a secret", "  ", "s3cret", true, false],
    ["a new webhook with both", " https://example.com/h ", " s3cret ", true, true],
    ["an edit with a blank secret keeps the stored one", "https://example.com/h", "", false, true],
    ["an edit without an address", "", "s3cret", false, false],
  ])("%s", (_label, url, secret, isNew, expected) => {
    expect(canSaveWebhook(url, secret, isNew)).toBe(expected);
  });
});

describe("secretToSend", () => {
  const mask = "••••••••k9Qz";
  it.each([
    ["a blank field keeps the secret", "", ""],
    ["the mask sent back keeps the secret", mask, ""],
    ["the mask with blanks around it keeps the secret", ` ${mask} `, ""],
    ["a typed secret is sent trimmed", "  new-secret ", "new-secret"],
    ["the last four alone are a new secret", "k9Qz", "k9Qz"],
  ])("%s", (_label, typed, expected) => {
    expect(secretToSend(typed, mask)).toBe(expected);
  });

  it.each([
    ["the mask's last four characters", "••••••••k9Qz", "k9Qz"],
    ["a short secret's mask shows none", "••••••••", ""],
  ])("shows %s", (_label, mask, expected) => {
    expect(maskTail(mask)).toBe(expected);
  });
});

describe("generateSecret", () => {
  it("turns 32 random bytes into 43 URL-safe characters", () => {
    const secret = generateSecret((bytes) => bytes.fill(0xfb));
    expect(secret).toHaveLength(43);
    expect(secret).toMatch(/^[A-Za-z0-9_-]+$/);
    expect(secret.startsWith("-_")).toBe(true);
  });

  it("draws a different secret each time", () => {
    expect(generateSecret()).not.toBe(generateSecret());
  });
});
