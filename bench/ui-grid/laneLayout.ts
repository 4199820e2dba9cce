// Lane layout of a busy week: 2,000 shifts over 7 days (about 285 a day, many overlapping), as the
// time grid lays them out when its shifts change, and one column re-laid out as during a drag.
// Run by run.sh (bundled with the UI's rolldown, then run with node).
import {
  columnsByDay,
  layoutColumn,
  type TimedItem,
} from "../../ui/scheduling/grid/laneLayout";
import { wallFromParts } from "../../ui/scheduling/grid/wallTime";

const DAYS = 7;
const SHIFTS = 2000;
const firstDay = wallFromParts({
  year: 2025,
  month: 6,
  day: 2,
  hour: 0,
  minute: 0,
});
const dayNumbers = Array.from({ length: DAYS }, (_, i) => firstDay / 1440 + i);

// A fixed pseudo-random sequence, so every run lays out the same week.
let seed = 42;
const random = () => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};

const items: TimedItem[] = Array.from({ length: SHIFTS }, (_, i) => {
  const day = i % DAYS;
  const start = firstDay + day * 1440 + 5 * 60 + Math.floor(random() * 64) * 15; // 05:00–20:45
  const length = 60 + Math.floor(random() * 40) * 15; // 1 to 10¾ hours, some past midnight
  return { key: `s${i}`, start, end: start + length };
});

function measure(label: string, iterations: number, run: () => void) {
  for (let i = 0; i < Math.min(50, iterations); i++) run(); // warm-up
  const samples: number[] = [];
  for (let i = 0; i < iterations; i++) {
    const t0 = performance.now();
    run();
    samples.push(performance.now() - t0);
  }
  samples.sort((a, b) => a - b);
  const at = (q: number) =>
    samples[Math.min(samples.length - 1, Math.floor(q * samples.length))];
  const mean = samples.reduce((a, b) => a + b, 0) / samples.length;
  console.log(
    `${label}\n  mean ${mean.toFixed(3)} ms  p50 ${at(0.5).toFixed(3)} ms  p99 ${at(0.99).toFixed(3)} ms  (${iterations} runs)`,
  );
}

const columns = columnsByDay(items, dayNumbers);
const lanes = columns.map((c) =>
  Math.max(...layoutColumn(c).map((p) => p.lanes)),
);
console.log(
  `week: ${SHIFTS} shifts, ${columns.map((c) => c.length).join("/")} per day, widest cluster ${Math.max(...lanes)} lanes`,
);

measure(
  `lane layout of ${SHIFTS} shifts over ${DAYS} days (placement + lanes)`,
  500,
  () => {
    for (const column of columnsByDay(items, dayNumbers)) layoutColumn(column);
  },
);

measure(
  `one drag step: placement + lanes of one column (${columns[3].length} shifts)`,
  2000,
  () => {
    const [column] = columnsByDay(items, [dayNumbers[3]]);
    layoutColumn(column);
  },
);
