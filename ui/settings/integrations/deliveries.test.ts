import { describe, expect, it } from "vitest";
import { canReplay, deliveryEventLabel, lastResult, replayAllIds } from "./deliveries";
import type { Delivery } from "./types";

const delivery = (id: string, status: Delivery["status"], created_at: string): Delivery => ({
  id,
  event: "published",
  status,
  attempts: 1,
  last_code: null,
  last_error: null,
  created_at,
  updated_at: created_at,
  next_attempt_at: null,
});

describe("lastResult", () => {
  it.each([
    ["an answer shows its status", { last_code: 200, last_error: null, attempts: 1 }, "HTTP 200"],
    [
      "an answer with a reason shows both",
      { last_code: 503, last_error: "Retry-After 30 s", attempts: 3 },
      "HTTP 503 · Retry-After 30 s",
    ],
    [
      "no answer shows the error",
      { last_code: null, last_error: "connection refused", attempts: 2 },
      "connection refused",
    ],
    ["nothing tried yet", { last_code: null, last_error: null, attempts: 0 }, "Not sent yet"],
  ])("%s", (_label, fields, expected) => {
    expect(lastResult(fields)).toBe(expected);
  });
});

describe("replaying", () => {
  it.each([
    ["pending", false],
    ["delivered", true],
    ["dead", true],
  ] as const)("a %s delivery can be replayed: %s", (status, expected) => {
    expect(canReplay({ status })).toBe(expected);
  });

  it("replays every dead delivery shown, oldest first, and nothing else", () => {
    const list = [
      delivery("d4", "dead", "2026-12-15T10:04:00.000Z"),
      delivery("d3", "delivered", "2026-12-15T10:03:00.000Z"),
      delivery("d2", "pending", "2026-12-15T10:02:00.000Z"),
      delivery("d1", "dead", "2026-12-15T10:01:00.000Z"),
    ];
    expect(replayAllIds(list)).toEqual(["d1", "d4"]);
  });
});

describe("deliveryEventLabel", () => {
  it.each([
    ["test", "Test"],
    ["staff_unassigned", "Staff unassigned"],
    ["rescheduled", "rescheduled"],
  ])("%s reads %s", (event, expected) => {
    expect(deliveryEventLabel(event)).toBe(expected);
  });
});
