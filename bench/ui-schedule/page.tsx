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

createRoot(document.getElementById("root")!).render(<Bench />);
// Sanity for the reader of the figures: the days the board shows.
console.log("week", format(weekStart, "yyyy-MM-dd"), "to", format(addDays(weekStart, 6), "yyyy-MM-dd"));
