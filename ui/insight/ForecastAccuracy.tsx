// How a forecast did on the last complete weeks: the sentence and forecast against actual.
import { format } from "date-fns";
import { Bar, BarChart, CartesianGrid, Legend, ResponsiveContainer, Tooltip, XAxis, YAxis } from "recharts";
import { calendarDate } from "./range";
import { backtestSentence } from "./reportsModel";
import type { Backtest } from "./types";

export default function ForecastAccuracy({
  backtest,
  unit,
  zone,
}: {
  backtest: Backtest | null | undefined;
  unit: string;
  zone: string;
}) {
  const sentence = backtestSentence(backtest);
  if (!backtest || !sentence) return null;
  const points = backtest.weeks.map((w) => ({
    week: format(calendarDate(w.week_start, zone), "MMM d"),
    Forecast: Math.round(w.forecast * 10) / 10,
    Actual: Math.round(w.actual * 10) / 10,
  }));
  return (
    <section
      aria-label="Forecast accuracy"
      className="mb-4 rounded-lg border border-gray-200 p-3 dark:border-gray-700"
    >
      <p className="text-sm text-gray-800 dark:text-gray-100">{sentence}</p>
      <div className="mt-2 h-40 print-hidden" data-testid="backtest-chart">
        <ResponsiveContainer width="100%" height="100%">
          <BarChart data={points} margin={{ top: 4, right: 8, left: 0, bottom: 0 }}>
            <CartesianGrid strokeDasharray="3 3" stroke="#80839033" />
            <XAxis dataKey="week" tick={{ fontSize: 11, fill: "#808390" }} />
            <YAxis tick={{ fontSize: 11, fill: "#808390" }} width={40} />
            <Tooltip formatter={(value) => `${String(value)} ${unit}`} />
            <Legend wrapperStyle={{ fontSize: 12 }} />
            <Bar
              isAnimationActive={false}
              dataKey="Forecast"
              fill="#7367F0"
              maxBarSize={40}
              radius={[4, 4, 0, 0]}
            />
            <Bar
              isAnimationActive={false}
              dataKey="Actual"
              fill="#28C76F"
              maxBarSize={40}
              radius={[4, 4, 0, 0]}
            />
          </BarChart>
        </ResponsiveContainer>
      </div>
    </section>
  );
}
