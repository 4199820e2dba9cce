// The time grid with a busy week: 2,000 shifts over 7 days, drawn once the page has loaded.
// render.mjs measures the time from data to drawn grid and the frames while a block is dragged.
import "../../ui/core/styles.css";
import { createElement, useLayoutEffect } from "react";
import { createRoot } from "react-dom/client";
import { setOrgTimeZone } from "../../ui/core/time";
import { WeekTimeGrid } from "../../ui/scheduling/grid/WeekTimeGrid";
import type { Shift, ShiftStatus } from "../../ui/scheduling/types";

declare global {
  interface Window {
    drawnMs?: number;
  }
}

setOrgTimeZone("America/New_York");
const days = Array.from({ length: 7 }, (_, i) => new Date(2025, 5, 2 + i));
const statuses: ShiftStatus[] = [
  "draft",
  "published",
  "published",
  "in_progress",
  "missed",
  "completed",
];

let seed = 42;
const random = () => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};

// Instants that fall 05:00–20:45 New York time (UTC−4 in June), 1 to 10¾ hours long.
const shifts: Shift[] = Array.from({ length: 2000 }, (_, i) => {
  const startMinute = 5 * 60 + Math.floor(random() * 64) * 15;
  const start = Date.UTC(2025, 5, 2 + (i % 7), 4, 0) + startMinute * 60000;
  const length = 60 + Math.floor(random() * 40) * 15;
  return {
    id: `s${i}`,
    org_id: "o",
    start_at: new Date(start).toISOString(),
    end_at: new Date(start + length * 60000).toISOString(),
    status: statuses[i % statuses.length],
    series_id: i % 4 === 0 ? "r" : null,
    client_id: null,
    service_type_id: null,
    location_id: null,
    notes: i % 3 === 0 ? "Bring the keys for the side door" : null,
    break_minutes: null,
    open_for_pickup: false,
    cancellation_reason: null,
  };
});

// Rendered after the grid, so its layout effect runs once the grid is in the document; the
// frame after that has been laid out and painted.
function Drawn() {
  useLayoutEffect(() => {
    requestAnimationFrame(() =>
      setTimeout(() => (window.drawnMs = performance.now() - t0)),
    );
  }, []);
  return null;
}

const root = document.getElementById("root")!;
root.style.height = "100vh";
const t0 = performance.now();
createRoot(root).render([
  createElement(WeekTimeGrid, {
    key: "grid",
    days,
    shifts,
    onSelect: () => {},
    onUpdated: () => {},
    className: "h-full",
  }),
  createElement(Drawn, { key: "drawn" }),
]);
