// Geometry and timing of the time grid. Pixels are CSS pixels of the unscaled grid.

export const HOUR_HEIGHT = 48;
export const PX_PER_MINUTE = HOUR_HEIGHT / 60;
export const DAY_HEIGHT = 24 * HOUR_HEIGHT;
/** 7:00 at the top when the grid opens. */
export const INITIAL_SCROLL_TOP = 7 * HOUR_HEIGHT;
export const SNAP_MINUTES = 15;
/** Shortest shift the grid draws, moves to or resizes to. */
export const MIN_SHIFT_MINUTES = 15;
/** Straight-line pointer travel before a press becomes a drag. */
export const DRAG_THRESHOLD_PX = 4;
export const MIN_BLOCK_HEIGHT = 18;
/** Blocks shorter than this show only their time line. */
export const COMPACT_BELOW_PX = 34;
export const BLOCK_INSET_PX = 2;
export const RESIZE_HANDLE_PX = 6;
export const GUTTER_WIDTH_PX = 56;
export const MIN_GRID_WIDTH_PX = 760;
