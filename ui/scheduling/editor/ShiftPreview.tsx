// The live summary beside the new-shift form.
import { format, isValid, parse } from "date-fns";
import { CalendarDays, Clock, Eye, Hand, Repeat } from "lucide-react";
import {
  DEFAULT_SERVICE_TYPE_COLOR,
  type Client,
  type Location,
  type ServiceType,
} from "../../core/reference";
import { zoneAbbreviation } from "../../core/time";
import { isRepeating, recurrenceSummary, type RepeatRule } from "./recurrence";
import { boundaries, type SegmentRow } from "./segments";
import { clockText, endsNextDay, lengthLine } from "./shiftForm";

const SERVICE_BAR_DEFAULT = "#7367F0";

export interface ShiftPreviewProps {
  date: string;
  start: string;
  end: string;
  zone: string;
  breakMinutes: number | null;
  publish: boolean;
  openForPickup: boolean;
  rule: RepeatRule;
  minStaff: number;
  notes: string;
  split: boolean;
  rows: readonly SegmentRow[];
  serviceType: ServiceType | undefined;
  serviceTypes: readonly ServiceType[];
  client: Client | undefined;
  location: Location | undefined;
  clientsEnabled: boolean;
}

export function ShiftPreview(p: ShiftPreviewProps) {
  const day = parse(p.date, "yyyy-MM-dd", new Date());
  const dateOk = p.date !== "" && isValid(day);
  const repeating = isRepeating(p.rule);
  const typeById = new Map(p.serviceTypes.map((t) => [t.id, t]));
  const points = boundaries(p.start, p.end, p.rows);

  return (
    <div className="space-y-4 rounded-lg border border-gray-200 bg-gray-50 p-4 text-sm dark:border-gray-700 dark:bg-gray-800/60">
      <div className="flex items-center gap-3">
        <div className="flex h-16 w-14 shrink-0 flex-col items-center justify-center rounded-lg border border-gray-200 bg-white shadow-sm dark:border-gray-600 dark:bg-gray-900">
          <span className="text-[11px] font-semibold text-red-600 uppercase">
            {dateOk ? format(day, "EEE") : "—"}
          </span>
          <span className="text-xl leading-none font-bold">{dateOk ? format(day, "d") : "–"}</span>
          <span className="text-[11px] text-gray-500">{dateOk ? format(day, "MMM") : ""}</span>
        </div>
        <div className="min-w-0">
          <div className="flex flex-wrap items-center gap-2 font-semibold">
            <Clock className="h-4 w-4 text-gray-400" />
            <span>
              {clockText(p.start)} – {clockText(p.end)}
            </span>
            {endsNextDay(p.start, p.end) && (
              <span className="rounded bg-indigo-100 px-1.5 py-0.5 text-[11px] font-medium text-indigo-700 dark:bg-indigo-900/60 dark:text-indigo-200">
                +1 day
              </span>
            )}
          </div>
          <div className="text-xs text-gray-500 dark:text-gray-400">
            {lengthLine(p.start, p.end, p.breakMinutes)} {zoneAbbreviation(p.zone)}
          </div>
        </div>
      </div>

      <div className="flex flex-wrap gap-1.5 text-xs">
        <span
          className={
            "inline-flex items-center gap-1 rounded-full px-2 py-0.5 font-medium " +
            (p.publish
              ? "bg-blue-100 text-blue-800 dark:bg-blue-900/60 dark:text-blue-100"
              : "bg-gray-200 text-gray-700 dark:bg-gray-700 dark:text-gray-200")
          }
        >
          <Eye className="h-3 w-3" />
          {p.publish ? "Published" : "Draft"}
        </span>
        {repeating && (
          <span className="inline-flex items-center gap-1 rounded-full bg-violet-100 px-2 py-0.5 font-medium text-violet-800 dark:bg-violet-900/60 dark:text-violet-100">
            <Repeat className="h-3 w-3" /> Recurring
          </span>
        )}
        {!repeating && p.openForPickup && (
          <span className="inline-flex items-center gap-1 rounded-full bg-amber-100 px-2 py-0.5 font-medium text-amber-800 dark:bg-amber-900/60 dark:text-amber-100">
            <Hand className="h-3 w-3" /> Open for pickup
          </span>
        )}
      </div>

      <div className="flex overflow-hidden rounded-md border border-gray-200 bg-white dark:border-gray-600 dark:bg-gray-900">
        <div className="w-1.5 shrink-0" style={{ background: p.serviceType?.color || SERVICE_BAR_DEFAULT }} />
        <div className="min-w-0 flex-1 p-2.5">
          {p.split ? (
            <>
              <div className="font-medium">{p.rows.length} service segments</div>
              <ul className="mt-1 space-y-0.5">
                {p.rows.map((row, i) => {
                  const type = typeById.get(row.serviceTypeId);
                  return (
                    <li key={i} className="flex items-center gap-2 text-xs">
                      <span
                        className="h-2 w-2 shrink-0 rounded-full"
                        style={{ background: type?.color || DEFAULT_SERVICE_TYPE_COLOR }}
                      />
                      <span className="flex-1 truncate">{type?.name ?? "—"}</span>
                      <span className="text-gray-500 tabular-nums">
                        {clockText(points[i])}–{clockText(points[i + 1])}
                      </span>
                    </li>
                  );
                })}
              </ul>
            </>
          ) : (
            <>
              <div className="font-medium">{p.serviceType?.name ?? "No service type"}</div>
              {p.serviceType && p.serviceType.required_skills.length > 0 && (
                <div className="mt-1 flex flex-wrap gap-1">
                  {p.serviceType.required_skills.map((skill) => (
                    <span
                      key={skill}
                      className="rounded bg-gray-100 px-1.5 py-0.5 text-[11px] dark:bg-gray-800"
                    >
                      {skill}
                    </span>
                  ))}
                </div>
              )}
            </>
          )}
        </div>
      </div>

      <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1.5 text-xs">
        {p.clientsEnabled && <Line label="Client" value={p.client?.full_name ?? "None"} />}
        <Line
          label="Location"
          value={
            p.location ? (
              <>
                {p.location.name}
                {p.location.address && <span className="block text-gray-500">{p.location.address}</span>}
              </>
            ) : (
              "None"
            )
          }
        />
        {repeating && (
          <>
            <Line
              label="Repeats"
              value={
                <span className="inline-flex items-center gap-1">
                  <CalendarDays className="h-3 w-3" />
                  {recurrenceSummary(p.rule)}
                </span>
              }
            />
            <Line label="Min. staff" value={String(p.minStaff)} />
          </>
        )}
        {p.breakMinutes !== null && p.breakMinutes > 0 && (
          <Line label="Break" value={`${p.breakMinutes} min`} />
        )}
        <Line label="Assigned" value="Unassigned — add staff after saving" />
        {p.notes.trim() !== "" && (
          <Line label="Notes" value={<span className="whitespace-pre-wrap">{p.notes}</span>} />
        )}
      </dl>
    </div>
  );
}

function Line({ label, value }: { label: string; value: React.ReactNode }) {
  return (
    <>
      <dt className="text-gray-500 dark:text-gray-400">{label}</dt>
      <dd className="min-w-0 text-gray-900 dark:text-gray-100">{value}</dd>
    </>
  );
}
