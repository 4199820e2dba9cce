// The week's staff board with 200 staff and 2,000 shifts. The board mounts
// empty (as the screen does before its first load), then the data arrives:
// run.mjs reads the time from that moment to the drawn board, and the frame
// times while a card is dragged across cells.
import "../../ui/core/styles.css";
import { addDays, format, startOfDay } from "date-fns";
import { useState } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { setOrgTimeZone } from "../../ui/core/time";
import type { BoardStaff } from "../../ui/scheduling/board/boardModel";
import { StaffBoard } from "../../ui/scheduling/board/StaffBoard";
import { cacheZoneOps } from "../../ui/scheduling/board/zoneOps";
import type { RangeAssignment, Shift, ShiftStatus } from "../../ui/scheduling/types";

declare global {
  interface Window {
    drawnMs?: number;
    committedMs?: number;
    deliver?: () => void;
  }
}

setOrgTimeZone("America/New_York");
const weekStart = startOfDay(new Date(2025, 5, 2));
const statuses: ShiftStatus[] = ["draft", "published", "published", "in_progress", "missed", "completed"];

let seed = 7;
const random = () => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};

const staff: BoardStaff[] = Array.from({ length: 200 }, (_, i) => ({
  id: `p${i}`,
  full_name: `Person ${String(i).padStart(3, "0")}`,
  active: i % 25 !== 0,
  employment_type: i % 3 === 0 ? "Casual" : "Full-time",
}));

const shifts: Shift[] = [];
const assignments: RangeAssignment[] = [];
for (let i = 0; i < 2000; i++) {
  const day = i % 7;
  const startMinute = 6 * 60 + Math.floor(random() * 48) * 15;
  const start = Date.UTC(2025, 5, 2 + day, 4, 0) + startMinute * 60000;
  const length = 120 + Math.floor(random() * 24) * 15;
  shifts.push({
    id: `s${i}`,
    org_id: "o",
    start_at: new Date(start).toISOString(),
    end_at: new Date(start + length * 60000).toISOString(),
    status: statuses[i % statuses.length],
    series_id: i % 4 === 0 ? "r" : null,
    client_id: i % 2 === 0 ? `c${i % 50}` : null,
    service_type_id: null,
    location_id: null,
    notes: null,
    break_minutes: null,
    open_for_pickup: false,
    cancellation_reason: null,
  });
  // One in ten is open; a few have two people.
  if (i % 10 !== 0) assignments.push({ shift_id: `s${i}`, staff_id: `p${i % 200}` });
  if (i % 17 === 0) assignments.push({ shift_id: `s${i}`, staff_id: `p${(i + 101) % 200}` });
}
const clientNames = new Map(Array.from({ length: 50 }, (_, i) => [`c${i}`, `Client ${i}`] as const));
const zones = cacheZoneOps();
const noop = () => {};
const splitIds = new Set(["s3", "s30"]);

function Bench() {
  const [data, setData] = useState<{ shifts: Shift[]; assignments: RangeAssignment[] }>({
    shifts: [],
    assignments: [],
  });
  window.deliver = () => {
    const t0 = performance.now();
    flushSync(() => setData({ shifts, assignments }));
    window.committedMs = performance.now() - t0;
    // Two frames after the commit the board has been laid out and painted.
    requestAnimationFrame(() => requestAnimationFrame(() => (window.drawnMs = performance.now() - t0)));
  };
  return (
    <div style={{ height: "100vh", display: "flex", flexDirection: "column" }}>
      <StaffBoard
        weekStart={weekStart}
        shifts={data.shifts}
        assignments={data.assignments}
        splitIds={splitIds}
        staff={staff}
        clientNames={clientNames}
        zones={zones}
        selectedId={null}
        savingId={null}
        onSelect={noop}
        onAddShift={noop}
        onDrop={noop}
      />
    </div>
  );
}

// The baseline, measured in the same run: the same cards in the same rows and cells, with the
// same classes, set as one piece of plain HTML (no React, no board logic): what style, layout
// and paint of this much board cost by themselves.
function deliverPlain() {
  const staffOf = new Map<string, string[]>();
  for (const a of assignments) staffOf.set(a.shift_id, [...(staffOf.get(a.shift_id) ?? []), a.staff_id]);
  const cells = new Map<string, string[][]>();
  const time = (iso: string) => iso.slice(11, 16);
  for (const [i, shift] of shifts.entries()) {
    const card =
      `<button type="button" data-shift-id="${shift.id}" class="w-full min-w-0 overflow-hidden rounded-md border ` +
      `px-1.5 py-1 text-left text-xs leading-tight shadow-xs"><div class="font-medium"><span class="whitespace-nowrap">` +
      `${time(shift.start_at)}–${time(shift.end_at)}</span></div>` +
      (shift.client_id ? `<div class="truncate opacity-80">${clientNames.get(shift.client_id)}</div>` : "") +
      `</button>`;
    for (const row of staffOf.get(shift.id) ?? ["open"]) {
      if (!cells.has(row)) cells.set(row, Array.from({ length: 7 }, () => []));
      cells.get(row)![i % 7].push(card);
    }
  }
  const rowHtml = (id: string, name: string) =>
    `<div class="grid border-b border-gray-200" style="grid-template-columns: 180px repeat(7, minmax(96px, 1fr)); ` +
    `content-visibility: auto; contain-intrinsic-size: auto 64px" data-row="${id}"><div class="px-3 py-2 text-sm">${name}</div>` +
    (cells.get(id) ?? Array.from({ length: 7 }, () => []))
      .map((cards) => `<div class="flex min-h-14 flex-col gap-1 border-l border-gray-200 p-1">${cards.join("")}</div>`)
      .join("") +
    `</div>`;
  const t0 = performance.now();
  const board = document.createElement("div");
  board.className = "min-h-0 flex-1 overflow-auto px-4 pb-4";
  board.innerHTML = rowHtml("open", "Open shifts") + staff.map((p) => rowHtml(p.id, p.full_name)).join("");
  document.getElementById("root")!.replaceChildren(board);
  window.committedMs = performance.now() - t0;
  requestAnimationFrame(() => requestAnimationFrame(() => (window.drawnMs = performance.now() - t0)));
}

if (location.hash === "#plain") window.deliver = deliverPlain;
else createRoot(document.getElementById("root")!).render(<Bench />);
// Sanity for the reader of the figures: the days the board shows.
console.log("week", format(weekStart, "yyyy-MM-dd"), "to", format(addDays(weekStart, 6), "yyyy-MM-dd"));
