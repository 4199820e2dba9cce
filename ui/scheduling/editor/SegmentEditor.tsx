// Rows of a split shift: each a service type and the time it hands over to the next.
import { Plus, Trash2 } from "lucide-react";
import { Select } from "../../core/dialogs/Select";
import { serviceTypeColor, type ServiceType } from "../../core/reference";
import { addSegment, boundaries, MAX_SEGMENTS, removeSegment, type SegmentRow } from "./segments";
import { clockText } from "./shiftForm";

export interface SegmentEditorProps {
  serviceTypes: readonly ServiceType[];
  start: string;
  end: string;
  rows: readonly SegmentRow[];
  onChange: (rows: SegmentRow[]) => void;
}

export function SegmentEditor({ serviceTypes, start, end, rows, onChange }: SegmentEditorProps) {
  const points = boundaries(start, end, rows);
  const options = serviceTypes.map((t) => ({ value: t.id, label: t.name, color: serviceTypeColor(t) }));
  const update = (index: number, patch: Partial<SegmentRow>) =>
    onChange(rows.map((r, i) => (i === index ? { ...r, ...patch } : r)));

  return (
    <div className="space-y-2">
      {rows.map((row, i) => {
        const last = i === rows.length - 1;
        return (
          <div key={i} className="flex items-center gap-2">
            <div className="w-40 shrink-0">
              <Select
                size="sm"
                value={row.serviceTypeId}
                onChange={(value) => update(i, { serviceTypeId: value })}
                options={options}
                placeholder="Service"
                aria-label={`Segment ${i + 1} service`}
              />
            </div>
            <span className="w-16 text-sm text-gray-600 tabular-nums dark:text-gray-300">
              {clockText(points[i])}
            </span>
            <span className="text-gray-400">–</span>
            {last ? (
              <span className="w-24 text-sm text-gray-600 tabular-nums dark:text-gray-300">
                {clockText(end)}
              </span>
            ) : (
              <input
                type="time"
                aria-label={`Segment ${i + 1} end`}
                value={row.end}
                onChange={(e) => update(i, { end: e.target.value })}
                className="w-28 rounded-md border border-gray-300 bg-white px-2 py-1 text-sm dark:border-gray-600 dark:bg-gray-800"
              />
            )}
            <button
              type="button"
              title="Remove segment"
              aria-label="Remove segment"
              disabled={rows.length <= 2}
              onClick={() => onChange(removeSegment(rows, i))}
              className="ml-auto rounded p-1 text-gray-400 hover:bg-gray-100 hover:text-red-600 disabled:pointer-events-none disabled:opacity-30 dark:hover:bg-gray-800"
            >
              <Trash2 className="h-4 w-4" />
            </button>
          </div>
        );
      })}
      <button
        type="button"
        disabled={rows.length >= MAX_SEGMENTS}
        onClick={() => onChange(addSegment(start, end, rows))}
        className="inline-flex items-center gap-1 text-sm font-medium text-blue-600 hover:text-blue-700 disabled:opacity-40 dark:text-blue-400"
      >
        <Plus className="h-4 w-4" />
        Add segment
      </button>
    </div>
  );
}
