// The time grid's frame: the day header row and the hour gutter.
import { forwardRef, memo } from "react";
import { DAY_HEIGHT, HOUR_HEIGHT } from "./constants";
import { formatWall, localDayNumber, MINUTES_PER_DAY } from "./wallTime";

interface DayHeaderRowProps {
  days: readonly Date[];
  dayNumbers: readonly number[];
  template: string;
  onAddShift?: (date: Date) => void;
}

export const DayHeaderRow = memo(
  forwardRef<HTMLDivElement, DayHeaderRowProps>(function DayHeaderRow(
    { days, dayNumbers, template, onAddShift },
    ref,
  ) {
    const today = localDayNumber(new Date());
    return (
      <div
        ref={ref}
        className="sticky top-0 z-40 grid border-b border-gray-200 bg-white shadow-[0_1px_2px_rgb(0_0_0/0.04)] dark:border-gray-800 dark:bg-gray-900"
        style={{ gridTemplateColumns: template }}
      >
        <div className="sticky left-0 bg-inherit" />
        {dayNumbers.map((day, i) => {
          const date = days[i];
          const wall = day * MINUTES_PER_DAY;
          const content = (
            <>
              <span className="text-[11px] font-medium tracking-wide text-gray-500 uppercase dark:text-gray-400">
                {formatWall(wall, "EEE")}
              </span>
              <span
                className={[
                  "grid size-7 place-items-center rounded-full text-sm font-semibold tabular-nums",
                  day === today ? "bg-indigo-600 text-white" : "text-gray-900 dark:text-gray-100",
                ].join(" ")}
              >
                {formatWall(wall, "d")}
              </span>
            </>
          );
          const cell =
            "flex items-center justify-center gap-1.5 border-l border-gray-200 py-2 dark:border-gray-800";
          return onAddShift ? (
            <button
              key={day}
              type="button"
              title={`Add shift on ${formatWall(wall, "MMM d")}`}
              onClick={() => onAddShift(date)}
              className={`${cell} hover:bg-gray-50 focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-indigo-500 dark:hover:bg-gray-800/60`}
            >
              {content}
            </button>
          ) : (
            <div key={day} className={cell}>
              {content}
            </div>
          );
        })}
      </div>
    );
  }),
);

const HOURS = Array.from({ length: 23 }, (_, i) => i + 1);

/** One label per hour line from 1 AM to 11 PM; midnight has none. */
export const HourGutter = memo(function HourGutter() {
  return (
    <div aria-hidden className="sticky left-0 z-20 bg-white dark:bg-gray-900" style={{ height: DAY_HEIGHT }}>
      {HOURS.map((hour) => (
        <span
          key={hour}
          className="absolute right-2 -translate-y-1/2 text-[11px] text-gray-500 tabular-nums dark:text-gray-400"
          style={{ top: hour * HOUR_HEIGHT }}
        >
          {formatWall(hour * 60, "h a")}
        </span>
      ))}
    </div>
  );
});
