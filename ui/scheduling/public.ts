// What other areas use of scheduling: the time grid, the shift panel and the per-person reads.
export { WeekTimeGrid, type WeekTimeGridProps } from "./grid/WeekTimeGrid";
export { ShiftPanel, type ShiftPanelProps } from "./panel/ShiftPanel";
export { getShift, listShiftsForClient, listShiftsForStaff } from "./api";
export type { Shift } from "./types";
