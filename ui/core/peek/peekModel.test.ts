import { describe, expect, it, vi } from "vitest";
import { deviceTimeZone } from "../time";
import { nextShiftLine, placeCard, SummaryCache, telHref, titleCase, upcomingCountLine } from "./peekModel";

describe("placeCard", () => {
  const viewport = { width: 1000, height: 800 };
  it.each<
    [
      string,
      { left: number; top: number; bottom: number },
      number | null,
      { left: number; top: number; above: boolean },
    ]
  >([
    [
      "below the trigger, left edges aligned",
      { left: 100, top: 100, bottom: 120 },
      200,
      { left: 100, top: 126, above: false },
    ],
    [
      "pulled left to end 8 px before the right edge",
      { left: 900, top: 100, bottom: 120 },
      200,
      { left: 704, top: 126, above: false },
    ],
    [
      "near the bottom: above the trigger",
      { left: 10, top: 700, bottom: 720 },
      200,
      { left: 10, top: 494, above: true },
    ],
    [
      "assumes 220 px before it is measured",
      { left: 10, top: 600, bottom: 620 },
      null,
      { left: 10, top: 374, above: true },
    ],
    [
      "exactly fitting 8 px above the bottom stays below",
      { left: 10, top: 572, bottom: 592 },
      200,
      { left: 10, top: 598, above: false },
    ],
    [
      "too low but no room above either: stays below",
      { left: 10, top: 150, bottom: 700 },
      200,
      { left: 10, top: 706, above: false },
    ],
  ])("%s", (_label, trigger, height, expected) => {
    expect(placeCard(trigger, viewport, height)).toEqual(expected);
  });
});

describe("nextShiftLine", () => {
  const now = new Date("2025-06-10T12:00:00Z");
  it.each([
    [
      "started an hour ago reads Now",
      "2025-06-10T11:00:00Z",
      "2025-06-10T15:00:00Z",
      "UTC",
      "Now 11:00 AM – 3:00 PM",
    ],
    [
      "starting later today reads Today",
      "2025-06-10T21:00:00Z",
      "2025-06-10T23:00:00Z",
      "UTC",
      "Today 9:00 PM – 11:00 PM",
    ],
    [
      "another day reads its date",
      "2025-06-12T08:30:00Z",
      "2025-06-12T16:00:00Z",
      "UTC",
      "Thu 12 Jun 8:30 AM – 4:00 PM",
    ],
    // 01:00 UTC on the 11th is still the 10th on New York's wall clock.
    [
      "today is judged in the shift's zone",
      "2025-06-11T01:00:00Z",
      "2025-06-11T03:00:00Z",
      "America/New_York",
      "Today 9:00 PM – 11:00 PM",
    ],
  ])("%s", (_label, start_at, end_at, timezone, expected) => {
    expect(nextShiftLine({ start_at, end_at, timezone }, now)).toContain(expected);
  });

  it("adds the zone's abbreviation when it differs from the computer's", () => {
    const line = nextShiftLine(
      { start_at: "2025-06-10T13:00:00Z", end_at: "2025-06-10T14:00:00Z", timezone: "Asia/Tokyo" },
      now,
    );
    if (deviceTimeZone() !== "Asia/Tokyo") expect(line).toMatch(/^Today 10:00 PM – 11:00 PM GMT\+9$/);
    const utc = nextShiftLine(
      { start_at: "2025-06-10T13:00:00Z", end_at: "2025-06-10T14:00:00Z", timezone: deviceTimeZone() },
      now,
    );
    expect(utc).not.toMatch(/[A-Z]{3}$/);
  });
});

describe("card texts", () => {
  it.each<["staff" | "client", number, string | null]>([
    ["staff", 0, null],
    ["staff", 1, "1 shift in the next 7 days"],
    ["staff", 3, "3 shifts in the next 7 days"],
    ["client", 1, "1 visit in the next 7 days"],
    ["client", 2, "2 visits in the next 7 days"],
  ])("%s with %i upcoming", (kind, count, expected) => {
    expect(upcomingCountLine(kind, count)).toBe(expected);
  });

  it.each([
    ["part-time", "Part-Time"],
    ["full time", "Full Time"],
    ["Casual", "Casual"],
  ])("title case of %j", (text, expected) => {
    expect(titleCase(text)).toBe(expected);
  });

  it.each([
    ["+1 555 010 2030", "tel:+15550102030"],
    ["+44 (20) 7946-0958", "tel:+442079460958"],
    ["(555) 010.2030", "tel:5550102030"],
    [" 555-0100 ", "tel:5550100"],
  ])("tel link of %j", (phone, expected) => {
    expect(telHref(phone)).toBe(expected);
  });
});

describe("SummaryCache", () => {
  it("asks once per kind and id, and again after a failure", async () => {
    const cache = new SummaryCache();
    const load = vi.fn().mockRejectedValueOnce(new Error("down")).mockResolvedValue({ full_name: "Ann" });
    await expect(cache.get("staff", "1", load)).rejects.toThrow("down");
    await expect(cache.get("staff", "1", load)).resolves.toEqual({ full_name: "Ann" });
    await cache.get("staff", "1", load);
    expect(load).toHaveBeenCalledTimes(2);
    const client = vi.fn().mockResolvedValue({ full_name: "Client 1" });
    await cache.get("client", "1", client);
    expect(client).toHaveBeenCalledTimes(1);
  });

  it("shares a request still on its way", async () => {
    const cache = new SummaryCache();
    const load = vi.fn(() => new Promise((resolve) => setTimeout(() => resolve("x"), 5)));
    const [a, b] = await Promise.all([cache.get("staff", "2", load), cache.get("staff", "2", load)]);
    expect([a, b]).toEqual(["x", "x"]);
    expect(load).toHaveBeenCalledTimes(1);
  });
});
