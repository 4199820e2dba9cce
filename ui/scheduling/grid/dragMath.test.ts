import { describe, expect, it } from "vitest";
import {
  autoScrollStep,
  dragPreview,
  grabOffset,
  passedThreshold,
  pointerToGrid,
  pressMode,
  snapMinutes,
  type DragMode,
} from "./dragMath";
import { formatWall, wallFromParts, wallMidnight } from "./wallTime";

const at = (day: number, hhmm: string) => {
  const [hour, minute] = hhmm.split(":").map(Number);
  return wallFromParts({ year: 2025, month: 6, day, hour, minute });
};
const text = (w: number) => formatWall(w, "d HH:mm");
const minutes = (hhmm: string) => {
  const [h, m] = hhmm.split(":").map(Number);
  return h * 60 + m;
};

describe("snapping to 15 minutes", () => {
  it.each([
    [0, 0],
    [7, 0],
    [7.5, 15],
    [8, 15],
    [22.4, 15],
    [22.5, 30],
    [1430, 1425],
    [1432.5, 1440],
  ])("%f snaps to %i", (minute, snapped) => {
    expect(snapMinutes(minute)).toBe(snapped);
  });
});

describe("pointer position to grid position", () => {
  const geometry = { left: 100, top: 40, columnWidth: 200, columnCount: 7 };
  it.each([
    {
      label: "inside the third column at 10:00",
      x: 100 + 2 * 200 + 5,
      y: 40 + 600 * 0.8,
      day: 2,
      minute: 600,
    },
    { label: "left of the columns clamps to the first", x: 10, y: 40, day: 0, minute: 0 },
    { label: "right of the columns clamps to the last", x: 5000, y: 40 + 1152, day: 6, minute: 1440 },
    { label: "above the columns clamps to midnight", x: 150, y: 0, day: 0, minute: 0 },
    { label: "below the columns clamps to 24:00", x: 150, y: 9000, day: 0, minute: 1440 },
  ])("$label", ({ x, y, day, minute }) => {
    expect(pointerToGrid(x, y, geometry)).toEqual({ dayIndex: day, minute });
  });
});

describe("the drag threshold", () => {
  it.each([
    { dx: 3, dy: 0, passed: false },
    { dx: 2, dy: 2, passed: false },
    { dx: 4, dy: 0, passed: true },
    { dx: 0, dy: -4, passed: true },
    { dx: 3, dy: 3, passed: true },
  ])("travel ($dx, $dy) passed: $passed", ({ dx, dy, passed }) => {
    expect(passedThreshold(dx, dy)).toBe(passed);
  });
});

describe("drag preview", () => {
  const nineToFive = { start: at(2, "09:00"), end: at(2, "17:00") };
  const monday = wallMidnight(at(2, "00:00"));
  const wednesday = wallMidnight(at(4, "00:00"));

  const cases: {
    label: string;
    mode: DragMode;
    original?: { start: number; end: number };
    day?: number;
    minute: string | number;
    grabAt?: string;
    start: string;
    end: string;
  }[] = [
    {
      label: "move keeps the grab offset and the length",
      mode: "move",
      minute: "11:07",
      grabAt: "10:00",
      start: "2 10:00",
      end: "2 18:00",
    },
    {
      label: "move to another day column",
      mode: "move",
      day: wednesday,
      minute: "09:00",
      grabAt: "09:00",
      start: "4 09:00",
      end: "4 17:00",
    },
    {
      label: "move dropped at 23:50 starts at 23:45 at most and a 4-hour shift ends next day",
      mode: "move",
      original: { start: at(2, "09:00"), end: at(2, "13:00") },
      minute: "23:50",
      grabAt: "09:00",
      start: "2 23:45",
      end: "3 03:45",
    },
    {
      label: "move above midnight stops at 00:00",
      mode: "move",
      minute: "01:00",
      grabAt: "12:00",
      start: "2 00:00",
      end: "2 08:00",
    },
    {
      label: "move of a 5-minute shift gives it 15 minutes",
      mode: "move",
      original: { start: at(2, "10:00"), end: at(2, "10:05") },
      minute: "12:00",
      grabAt: "10:00",
      start: "2 12:00",
      end: "2 12:15",
    },
    {
      label: "move of an overnight shift keeps it overnight",
      mode: "move",
      original: { start: at(2, "22:00"), end: at(3, "06:00") },
      minute: "21:00",
      grabAt: "22:00",
      start: "2 21:00",
      end: "3 05:00",
    },
    {
      label: "resize-end past the column's end gives 24:00 of the same day",
      mode: "resize-end",
      minute: 1440,
      start: "2 09:00",
      end: "3 00:00",
    },
    {
      label: "resize-end above 9:10 gives 9:15",
      mode: "resize-end",
      minute: "08:00",
      start: "2 09:00",
      end: "2 09:15",
    },
    {
      label: "resize-end ignores the pointed day",
      mode: "resize-end",
      day: wednesday,
      minute: "18:10",
      start: "2 09:00",
      end: "2 18:15",
    },
    {
      label: "resize-start below the end stops 15 minutes before it",
      mode: "resize-start",
      minute: "20:00",
      start: "2 16:45",
      end: "2 17:00",
    },
    {
      label: "resize-start to the top of the column gives midnight",
      mode: "resize-start",
      minute: 0,
      start: "2 00:00",
      end: "2 17:00",
    },
    {
      label: "resize-start of an overnight shift keeps its next-day end",
      mode: "resize-start",
      original: { start: at(2, "22:00"), end: at(3, "06:00") },
      minute: "20:52",
      start: "2 20:45",
      end: "3 06:00",
    },
  ];

  it.each(cases)("$label", ({ mode, original = nineToFive, day = monday, minute, grabAt, start, end }) => {
    const pointed = typeof minute === "number" ? minute : minutes(minute);
    const grab = grabAt ? grabOffset(minutes(grabAt), original) : 0;
    const preview = dragPreview(mode, original, day, pointed, grab);
    expect([text(preview.start), text(preview.end)]).toEqual([start, end]);
  });
});

describe("scrolling while a drag is held near an edge", () => {
  it.each([
    { label: "in the middle nothing scrolls", y: 400, step: 0 },
    { label: "just inside the top zone scrolls up slowly", y: 139, step: -1 },
    { label: "at the top edge scrolls up at full speed", y: 100, step: -16 },
    { label: "above the frame scrolls up at full speed", y: 20, step: -16 },
    { label: "halfway into the bottom zone scrolls down at half speed", y: 680, step: 8 },
    { label: "below the frame scrolls down at full speed", y: 900, step: 16 },
  ])("$label", ({ y, step }) => {
    expect(autoScrollStep(y, 100, 700)).toBe(step);
  });

  it("a frame too short for two edge zones never scrolls", () => {
    expect(autoScrollStep(10, 0, 70)).toBe(0);
  });
});

describe("what a press on a block starts", () => {
  it.each([
    { label: "the top strip resizes the start", offset: 0, height: 384, mode: "resize-start" },
    { label: "just below the top strip moves", offset: 6, height: 384, mode: "move" },
    { label: "the middle moves", offset: 200, height: 384, mode: "move" },
    { label: "the bottom strip resizes the end", offset: 378, height: 384, mode: "resize-end" },
    { label: "an 18 px block keeps a 6 px middle to move by", offset: 9, height: 18, mode: "move" },
    { label: "an 18 px block's bottom strip", offset: 12, height: 18, mode: "resize-end" },
  ])("$label", ({ offset, height, mode }) => {
    expect(pressMode(offset, height)).toBe(mode);
  });
});
