import { describe, expect, it } from "vitest";
import {
  addSegment,
  midpoint,
  removeSegment,
  startingRows,
  toInstantSegments,
  toTimeSegments,
  validateSegments,
  type SegmentRow,
} from "./segments";

const rows = (...pairs: [string, string][]): SegmentRow[] =>
  pairs.map(([serviceTypeId, end]) => ({ serviceTypeId, end }));

describe("midpoint", () => {
  it.each([
    ["09:00", "17:00", "13:00"],
    ["22:00", "06:00", "02:00"],
    ["09:00", "09:50", "09:30"], // 25 minutes rounds to 30
    ["09:00", "09:20", "09:15"], // 10 minutes rounds to 15
    ["23:00", "01:00", "00:00"],
  ])("between %s and %s is %s", (a, b, expected) => {
    expect(midpoint(a, b)).toBe(expected);
  });
});

describe("segment rows", () => {
  it("splitting 09:00–17:00 ends the rows at 13:00 and 17:00, and adding a segment halves the last", () => {
    const start = startingRows("09:00", "17:00");
    expect(start.map((r) => r.end)).toEqual(["13:00", "17:00"]);
    expect(addSegment("09:00", "17:00", start).map((r) => r.end)).toEqual(["13:00", "15:00", "17:00"]);
  });

  it("keeps at least two rows and at most twelve", () => {
    const two = startingRows("09:00", "17:00");
    expect(removeSegment(two, 0)).toHaveLength(2);
    let many = two;
    for (let i = 0; i < 20; i++) many = addSegment("09:00", "17:00", many);
    expect(many).toHaveLength(12);
    expect(removeSegment(many, 3)).toHaveLength(11);
  });
});

describe("segment validation", () => {
  it.each<[string, string, string, SegmentRow[], string | null]>([
    ["a valid split", "09:00", "17:00", rows(["a", "12:00"], ["b", "17:00"]), null],
    ["a valid overnight split", "22:00", "06:00", rows(["a", "02:00"], ["b", "06:00"]), null],
    ["one row", "09:00", "17:00", rows(["a", "17:00"]), "Add at least two segments (or turn splitting off)"],
    [
      "a row without a type",
      "09:00",
      "17:00",
      rows(["a", "12:00"], ["", "17:00"]),
      "Choose a service type for every segment",
    ],
    [
      "a zero-length middle row counts as a whole day",
      "09:00",
      "17:00",
      rows(["a", "12:00"], ["b", "12:00"], ["c", "17:00"]),
      "Segment times must split the shift with no gaps or overlaps",
    ],
    [
      "boundaries out of order",
      "09:00",
      "17:00",
      rows(["a", "14:00"], ["b", "11:00"], ["c", "17:00"]),
      "Segment times must split the shift with no gaps or overlaps",
    ],
    [
      "a boundary outside the shift",
      "09:00",
      "17:00",
      rows(["a", "18:00"], ["b", "17:00"]),
      "Segment times must split the shift with no gaps or overlaps",
    ],
  ])("%s", (_label, start, end, input, expected) => {
    expect(validateSegments(start, end, input)).toBe(expected);
  });
});

describe("wire forms", () => {
  const fakeInstant = (date: string, time: string) => `${date}T${time}`;

  it("puts the boundaries after midnight of an overnight split on the next day", () => {
    const split = rows(["a", "02:00"], ["b", "06:00"]);
    expect(toInstantSegments("2025-06-01", "22:00", "06:00", split, fakeInstant)).toEqual([
      { service_type_id: "a", start_at: "2025-06-01T22:00", end_at: "2025-06-02T02:00" },
      { service_type_id: "b", start_at: "2025-06-02T02:00", end_at: "2025-06-02T06:00" },
    ]);
  });

  it("rolls over on the month's last day", () => {
    const split = rows(["a", "23:30"], ["b", "00:30"], ["c", "04:00"]);
    const out = toInstantSegments("2025-01-31", "21:00", "04:00", split, fakeInstant);
    expect(out.map((s) => s.end_at)).toEqual(["2025-01-31T23:30", "2025-02-01T00:30", "2025-02-01T04:00"]);
  });

  it("gives a series times of day with seconds", () => {
    expect(toTimeSegments("22:00", "06:00", rows(["a", "02:00"], ["b", "99:99"]))).toEqual([
      { service_type_id: "a", start_time: "22:00:00", end_time: "02:00:00" },
      { service_type_id: "b", start_time: "02:00:00", end_time: "06:00:00" },
    ]);
  });
});
