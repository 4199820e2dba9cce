// Placement of shifts into day columns and the lane layout of one column: overlapping shifts form
// a cluster and share the column width in lanes; a shift is drawn only on its start day.
import { COMPACT_BELOW_PX, MIN_BLOCK_HEIGHT, MIN_SHIFT_MINUTES, PX_PER_MINUTE } from "./constants";
import { MINUTES_PER_DAY, wallDay, wallMidnight, type WallMinutes } from "./wallTime";

export interface TimedItem {
  key: string;
  /** Displayed start and end: the drag preview while dragging, else the wall-clock times. */
  start: WallMinutes;
  end: WallMinutes;
}

export interface BlockPlacement {
  key: string;
  startMinute: number;
  endMinute: number;
  lane: number;
  lanes: number;
  leftPercent: number;
  widthPercent: number;
  top: number;
  height: number;
  /** Too short for anything but the time line. */
  compact: boolean;
}

/**
 * Splits items into one list per day column, by the calendar date of their displayed start, each
 * list sorted by start. Items of other dates are dropped. Equal starts keep their input order
 * (Array.prototype.sort is stable).
 */
export function columnsByDay<T extends TimedItem>(items: readonly T[], dayNumbers: readonly number[]): T[][] {
  const index = new Map<number, number>();
  dayNumbers.forEach((day, i) => {
    if (!index.has(day)) index.set(day, i);
  });
  const columns: T[][] = dayNumbers.map(() => []);
  for (const item of items) {
    const column = index.get(wallDay(item.start));
    if (column !== undefined) columns[column].push(item);
  }
  for (const column of columns) column.sort((a, b) => a.start - b.start);
  return columns;
}

const clamp = (value: number, lo: number, hi: number) => Math.max(lo, Math.min(hi, value));

/** Start and end minute within the start's day; overnight shifts are cut at midnight. */
export function columnMinutes(item: TimedItem): { startMinute: number; endMinute: number } {
  const midnight = wallMidnight(item.start);
  const startMinute = clamp(item.start - midnight, 0, MINUTES_PER_DAY);
  const endMinute = clamp(item.end - midnight, startMinute + MIN_SHIFT_MINUTES, MINUTES_PER_DAY);
  return { startMinute, endMinute };
}

/** Lays out one column's items, which must already be sorted by start (see `columnsByDay`). */
export function layoutColumn(items: readonly TimedItem[]): BlockPlacement[] {
  const out: BlockPlacement[] = [];
  let cluster: { key: string; startMinute: number; endMinute: number }[] = [];
  let clusterEnd = -1;

  const closeCluster = () => {
    if (cluster.length === 0) return;
    const laneEnds: number[] = [];
    const lanesOf: number[] = [];
    for (const member of cluster) {
      let lane = laneEnds.findIndex((end) => end <= member.startMinute);
      if (lane === -1) {
        lane = laneEnds.length;
        laneEnds.push(0);
      }
      laneEnds[lane] = member.endMinute;
      lanesOf.push(lane);
    }
    const lanes = laneEnds.length;
    cluster.forEach((member, i) => {
      const height = Math.max((member.endMinute - member.startMinute) * PX_PER_MINUTE, MIN_BLOCK_HEIGHT);
      out.push({
        key: member.key,
        startMinute: member.startMinute,
        endMinute: member.endMinute,
        lane: lanesOf[i],
        lanes,
        leftPercent: (lanesOf[i] * 100) / lanes,
        widthPercent: 100 / lanes,
        top: member.startMinute * PX_PER_MINUTE,
        height,
        compact: height < COMPACT_BELOW_PX,
      });
    });
    cluster = [];
  };

  for (const item of items) {
    const { startMinute, endMinute } = columnMinutes(item);
    // Touching shifts (one starts when the other ends) belong to different clusters.
    if (cluster.length > 0 && startMinute >= clusterEnd) {
      closeCluster();
      clusterEnd = -1;
    }
    cluster.push({ key: item.key, startMinute, endMinute });
    clusterEnd = Math.max(clusterEnd, endMinute);
  }
  closeCluster();
  return out;
}
