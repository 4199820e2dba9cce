// The week board with 500 staff and one open shift, its eligibility answered by a stand-in for
// the service (every third person on time off). render.mjs starts a drag and moves it from row
// to row, reading how many frames pass before the row's reasons are drawn.
import "../../ui/core/styles.css";
import { createRoot } from "react-dom/client";
import { cacheZoneOps } from "../../ui/scheduling/board/zoneOps";
import { StaffBoard } from "../../ui/scheduling/board/StaffBoard";
import type { Shift } from "../../ui/scheduling/types";

declare global {
  interface Window {
    ready?: boolean;
    /** Starts a drag of the card; resolves once the week's answers are in. */
    startDrag?: () => Promise<void>;
    /** Enters the cell of row `index` on `day`; answers the frames until its reasons show and the time. */
    enter?: (index: number, day: number) => Promise<{ frames: number; ms: number }>;
    /** One empty frame, for the baseline. */
    frame?: () => Promise<number>;
  }
}

const STAFF = 500;
const weekStart = new Date();
weekStart.setHours(0, 0, 0, 0);
const start = new Date(weekStart.getTime() + 24 * 3600_000 + 9 * 3600_000);
const shift: Shift = {
  id: "open-1",
  org_id: "o",
  start_at: start.toISOString(),
  end_at: new Date(start.getTime() + 8 * 3600_000).toISOString(),
  status: "published",
  series_id: null,
  client_id: null,
  service_type_id: null,
  location_id: null,
  notes: null,
  break_minutes: null,
  open_for_pickup: true,
  cancellation_reason: null,
};
const staff = Array.from({ length: STAFF }, (_, i) => ({
  id: `s${String(i).padStart(3, "0")}`,
  full_name: `Person ${String(i).padStart(3, "0")}`,
  active: true,
  employment_type: null,
}));
const answer = JSON.stringify(
  staff.map((s, i) => ({
    staff_id: s.id,
    full_name: s.full_name,
    eligible: i % 3 !== 0,
    reasons: i % 3 === 0 ? [{ code: "time_off", text: "On approved time off (Vacation) all week" }] : [],
  })),
);
let answered = 0;
window.fetch = async () => {
  answered += 1;
  return new Response(answer, { status: 200, headers: { "Content-Type": "application/json" } });
};

const root = createRoot(document.getElementById("root")!);
root.render(
  <div style={{ height: "100vh", display: "flex" }}>
    <StaffBoard
      weekStart={weekStart}
      shifts={[shift]}
      assignments={[]}
      splitIds={new Set()}
      staff={staff}
      clientNames={new Map()}
      zones={cacheZoneOps()}
      selectedId={null}
      savingId={null}
      onSelect={() => {}}
      onAddShift={() => {}}
      onDrop={() => {}}
    />
  </div>,
);

const nextFrame = () => new Promise<number>((ok) => requestAnimationFrame(ok));
const transfer = new DataTransfer();

window.startDrag = async () => {
  const card = document.querySelector<HTMLElement>('[data-shift-id="open-1"]')!;
  card.dispatchEvent(new DragEvent("dragstart", { bubbles: true, dataTransfer: transfer }));
  while (answered < 7) await nextFrame();
  await nextFrame();
};

window.enter = async (index, day) => {
  const row = document.querySelectorAll<HTMLElement>("[data-row]")[index + 1];
  row.scrollIntoView({ block: "center" });
  await nextFrame();
  const cell = row.querySelectorAll<HTMLElement>("[data-day]")[day];
  const expect = index % 3 === 0;
  const t0 = performance.now();
  cell.dispatchEvent(new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: transfer }));
  let frames = 0;
  for (;;) {
    await nextFrame();
    frames += 1;
    const shown = document.querySelector('[aria-label="Why this person cannot take the shift"]') !== null;
    if (shown === expect || frames > 30) break;
  }
  return { frames, ms: performance.now() - t0 };
};

window.frame = async () => {
  const t0 = performance.now();
  await nextFrame();
  return performance.now() - t0;
};

void nextFrame().then(() => (window.ready = true));
