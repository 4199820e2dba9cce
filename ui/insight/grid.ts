// The widget grid: the catalogue of widgets, the default layout, which placements a user sees,
// and the pixel math of drawing, moving and resizing on 12 columns.
import type { LayoutItem } from "./types";

export type WidgetCategory = "financial" | "scheduling";

export interface WidgetType {
  type: string;
  title: string;
  category: WidgetCategory;
  /** Money: owners and managers only. */
  managersOnly: boolean;
  w: number;
  h: number;
  minW: number;
  minH: number;
}

function widget(
  type: string,
  title: string,
  category: WidgetCategory,
  [w, h]: [number, number],
  [minW, minH]: [number, number],
): WidgetType {
  return { type, title, category, managersOnly: category === "financial", w, h, minW, minH };
}

export const WIDGET_CATALOGUE: readonly WidgetType[] = [
  widget("fin_revenue", "Revenue", "financial", [3, 3], [2, 2]),
  widget("fin_cost", "Labor Cost", "financial", [3, 3], [2, 2]),
  widget("fin_margin", "Margin", "financial", [3, 3], [2, 2]),
  widget("fin_trend", "Revenue vs Cost", "financial", [6, 8], [4, 6]),
  widget("fin_by_service", "Revenue & Cost by Service", "financial", [6, 8], [4, 6]),
  widget("fin_top_clients", "Top Clients by Revenue", "financial", [4, 8], [3, 6]),
  widget("fin_labor_staff", "Labor Cost by Staff", "financial", [4, 8], [3, 6]),
  widget("sch_total", "Total Shifts", "scheduling", [3, 3], [2, 2]),
  widget("sch_unfilled", "Unfilled Shifts", "scheduling", [3, 3], [2, 2]),
  widget("sch_hours_trend", "Scheduled Hours Trend", "scheduling", [6, 8], [4, 6]),
  widget("sch_staff_hours", "Staff Hours", "scheduling", [4, 8], [3, 6]),
  widget("sch_by_service", "Shifts by Service", "scheduling", [4, 8], [3, 6]),
  widget("sch_whos_in", "Who's In Now", "scheduling", [3, 8], [2, 5]),
  widget("sch_upcoming", "Upcoming Shifts (7d)", "scheduling", [4, 8], [3, 5]),
];

const BY_TYPE = new Map(WIDGET_CATALOGUE.map((entry) => [entry.type, entry]));

export function widgetType(type: string): WidgetType | undefined {
  return BY_TYPE.get(type);
}

const DEFAULT_LAYOUT: readonly LayoutItem[] = [
  { i: "w1", type: "fin_revenue", x: 0, y: 0, w: 3, h: 3 },
  { i: "w2", type: "fin_cost", x: 3, y: 0, w: 3, h: 3 },
  { i: "w3", type: "fin_margin", x: 6, y: 0, w: 3, h: 3 },
  { i: "w4", type: "sch_total", x: 9, y: 0, w: 3, h: 3 },
  { i: "w5", type: "fin_trend", x: 0, y: 3, w: 6, h: 8 },
  { i: "w6", type: "sch_staff_hours", x: 6, y: 3, w: 6, h: 8 },
  { i: "w7", type: "fin_top_clients", x: 0, y: 11, w: 4, h: 8 },
  { i: "w8", type: "sch_by_service", x: 4, y: 11, w: 4, h: 8 },
  { i: "w9", type: "sch_upcoming", x: 8, y: 11, w: 4, h: 8 },
];

/** Whether a user sees a placement: a known type, and money only for owners and managers. */
export function isVisible(item: Pick<LayoutItem, "type">, isManager: boolean): boolean {
  const entry = BY_TYPE.get(item.type);
  return entry !== undefined && (isManager || !entry.managersOnly);
}

export function defaultLayout(isManager: boolean): LayoutItem[] {
  return DEFAULT_LAYOUT.filter((item) => isVisible(item, isManager)).map((item) => ({ ...item }));
}

/**
 * The layout a load answer gives: the stored list without unknown types, or the default when
 * nothing is stored. Money widgets a scheduler may not see stay in the list (and are saved back).
 */
export function layoutFromAnswer(stored: unknown, isManager: boolean): LayoutItem[] {
  if (!Array.isArray(stored) || stored.length === 0) return defaultLayout(isManager);
  return (stored as LayoutItem[]).filter((item) => BY_TYPE.has(item?.type));
}

/** The first free row under every placement, visible or not. */
export function bottomRow(layout: readonly LayoutItem[]): number {
  return layout.reduce((bottom, item) => Math.max(bottom, item.y + item.h), 0);
}

/** A new placement of `type` below everything, at its default size. */
export function addWidget(layout: readonly LayoutItem[], type: string, now: number): LayoutItem[] {
  const entry = BY_TYPE.get(type);
  if (!entry) return [...layout];
  return [...layout, { i: `${type}-${now}`, type, x: 0, y: bottomRow(layout), w: entry.w, h: entry.h }];
}

export function removeWidget(layout: readonly LayoutItem[], id: string): LayoutItem[] {
  return layout.filter((item) => item.i !== id);
}

/** Replaces position and size of the placements in `moved`; everything else is kept as it was. */
export function applyPositions(layout: readonly LayoutItem[], moved: readonly LayoutItem[]): LayoutItem[] {
  const byId = new Map(moved.map((item) => [item.i, item]));
  return layout.map((item) => {
    const next = byId.get(item.i);
    return next ? { ...item, x: next.x, y: next.y, w: next.w, h: next.h } : item;
  });
}

// ---------------------------------------------------------------------------
// Geometry

export const COLUMNS = 12;
export const ROW_HEIGHT = 30;
export const GAP = 12;
export const ROW_PITCH = ROW_HEIGHT + GAP;

export function columnWidth(width: number): number {
  return (width - GAP * (COLUMNS + 1)) / COLUMNS;
}

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export function itemBox(item: Pick<LayoutItem, "x" | "y" | "w" | "h">, containerWidth: number): Box {
  const c = columnWidth(containerWidth);
  return {
    left: Math.round(item.x * (c + GAP) + GAP),
    top: Math.round(item.y * ROW_PITCH + GAP),
    width: Math.round(item.w * c + (item.w - 1) * GAP),
    height: Math.round(item.h * ROW_HEIGHT + (item.h - 1) * GAP),
  };
}

export function gridHeight(layout: readonly LayoutItem[]): number {
  return Math.round(bottomRow(layout) * ROW_PITCH + GAP) + GAP;
}

export type Gesture = "move" | "resize";

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);

/**
 * Where a placement goes after the pointer moved (dxPx, dyPx) since the press: whole columns
 * and rows, inside the grid, never below the type's minimum size. Nothing else is pushed aside.
 */
export function dragTo(
  start: LayoutItem,
  gesture: Gesture,
  dxPx: number,
  dyPx: number,
  containerWidth: number,
): LayoutItem {
  const dx = Math.round(dxPx / (columnWidth(containerWidth) + GAP));
  const dy = Math.round(dyPx / ROW_PITCH);
  if (gesture === "move") {
    return { ...start, x: clamp(start.x + dx, 0, COLUMNS - start.w), y: Math.max(0, start.y + dy) };
  }
  const entry = BY_TYPE.get(start.type);
  const minW = entry?.minW ?? 1;
  const minH = entry?.minH ?? 1;
  return {
    ...start,
    w: clamp(start.w + dx, minW, COLUMNS - start.x),
    h: Math.max(minH, start.h + dy),
  };
}
