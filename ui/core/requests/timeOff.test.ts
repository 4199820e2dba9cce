import { describe, expect, it } from "vitest";
import { daysOffByStaff } from "./timeOff";

const week = ["2026-12-14", "2026-12-15", "2026-12-16", "2026-12-17"];

describe("approved days off on the board", () => {
  it.each([
    [
      "a range inside the week",
      [{ staff_id: "a", status: "approved", start_date: "2026-12-15", end_date: "2026-12-16" }],
      { a: ["2026-12-15", "2026-12-16"] },
    ],
    [
      "a range starting before the week",
      [{ staff_id: "a", status: "approved", start_date: "2026-12-01", end_date: "2026-12-14" }],
      { a: ["2026-12-14"] },
    ],
    [
      "pending and declined requests are not days off",
      [
        { staff_id: "a", status: "pending", start_date: "2026-12-15", end_date: "2026-12-15" },
        { staff_id: "b", status: "declined", start_date: "2026-12-15", end_date: "2026-12-15" },
      ],
      {},
    ],
    [
      "a record without its person is left out",
      [{ status: "approved", start_date: "2026-12-15", end_date: "2026-12-15" }],
      {},
    ],
  ])("%s", (_label, requests, expected) => {
    const found = Object.fromEntries(
      [...daysOffByStaff(requests, week)].map(([id, days]) => [id, [...days].sort()]),
    );
    expect(found).toEqual(expected);
  });
});
