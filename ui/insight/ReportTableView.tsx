import type { Cell, ReportTable, Tone } from "./reportsModel";
import { cellClass, headCellClass, tableClass } from "./parts";

const TONES: Record<Tone, string> = {
  green: "text-green-700 dark:text-green-400",
  amber: "text-amber-700 dark:text-amber-400",
  orange: "text-orange-700 dark:text-orange-400",
  red: "text-red-700 dark:text-red-400",
  grey: "text-gray-600 dark:text-gray-300",
};

function CellText({ parts }: { parts: Cell[] }) {
  return (
    <>
      {parts.map((part, index) => (
        <span key={index} className={part.tone ? TONES[part.tone] : undefined}>
          {part.text}
        </span>
      ))}
    </>
  );
}

export function ReportTableView({ table }: { table: ReportTable }) {
  return (
    <section aria-label={table.title} className="rounded-lg border border-gray-200 dark:border-gray-700">
      <div className="border-b border-gray-200 px-4 py-3 dark:border-gray-700">
        <h2 className="font-semibold text-gray-900 dark:text-gray-100">{table.title}</h2>
        <p className="text-sm text-gray-600 dark:text-gray-300">{table.subtitle}</p>
      </div>
      {table.note && (
        <p className="m-4 rounded-md border border-blue-200 bg-blue-50 px-3 py-2 text-sm text-blue-900 dark:border-blue-900 dark:bg-blue-950/40 dark:text-blue-100">
          {table.note}
        </p>
      )}
      <div className="overflow-x-auto">
        <table className={tableClass}>
          <thead>
            <tr>
              {table.columns.map((column) => (
                <th key={column} className={headCellClass}>
                  {column}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {table.rows.map((row, r) => (
              <tr key={r}>
                {row.map((parts, c) => (
                  <td key={c} className={`${cellClass} text-gray-900 dark:text-gray-100`}>
                    <CellText parts={parts} />
                  </td>
                ))}
              </tr>
            ))}
            {table.totals && (
              <tr className="font-semibold">
                {table.totals.map((text, c) => (
                  <td key={c} className={`${cellClass} text-gray-900 dark:text-gray-100`}>
                    {text}
                  </td>
                ))}
              </tr>
            )}
          </tbody>
        </table>
      </div>
    </section>
  );
}

export function VarianceTiles({ counts }: { counts: { onTime: number; long: number; short: number } }) {
  const tiles = [
    { label: "On time", value: counts.onTime, tone: TONES.green },
    { label: "Long shifts", value: counts.long, tone: TONES.amber },
    { label: "Short shifts", value: counts.short, tone: TONES.orange },
  ];
  return (
    <div className="print-hidden mb-4 grid gap-3 sm:grid-cols-3">
      {tiles.map((tile) => (
        <div key={tile.label} className="rounded-lg border border-gray-200 px-4 py-3 dark:border-gray-700">
          <div className="text-xs font-medium text-gray-600 dark:text-gray-300">{tile.label}</div>
          <div className={`mt-1 text-2xl font-semibold tabular-nums ${tile.tone}`}>{tile.value}</div>
        </div>
      ))}
    </div>
  );
}
