// The personal board of widgets over one date range.
import { Plus } from "lucide-react";
import { useMemo, useState } from "react";
import { useRoleAccess } from "../core/stores/roleAccess";
import { orgTimeZone, todayInZone, useZoneCache } from "../core/time";
import { ClientMarginDialog } from "./ClientMarginDialog";
import {
  addWidget,
  applyPositions,
  isVisible,
  removeWidget,
  WIDGET_CATALOGUE,
  type WidgetCategory,
} from "./grid";
import { chipButton, DateField, inputClass, primaryButton, secondaryButton } from "./parts";
import { OwnerSetupChecklist } from "./OwnerSetupChecklist";
import { addDays, isDate, monthOf, weekOf, zonedRange, type DateRange } from "./range";
import type { Bucket } from "./types";
import { useDashboardLayout } from "./useDashboardLayout";
import { WidgetBody, type WidgetContext } from "./widgets";
import { WidgetGrid } from "./WidgetGrid";

const GROUPS: { category: WidgetCategory; label: string }[] = [
  { category: "financial", label: "Financial" },
  { category: "scheduling", label: "Scheduling" },
];

export default function DashboardPage() {
  const { isManager } = useRoleAccess();
  useZoneCache();
  const zone = orgTimeZone();
  const [dates, setDates] = useState<DateRange>(() => monthOf(todayInZone()));
  const [bucket, setBucket] = useState<Bucket>("day");
  const [editing, setEditing] = useState(false);
  const [picking, setPicking] = useState(false);
  const [marginOpen, setMarginOpen] = useState(false);
  const { layout, loaded, change } = useDashboardLayout(isManager);

  const valid = isDate(dates.from) && isDate(dates.to);
  const ctx = useMemo<WidgetContext | null>(() => {
    if (!valid) return null;
    const range = zonedRange(dates, zone);
    return {
      range,
      bucket,
      zone,
      rangeKey: `${range.from}|${range.to}`,
      onOpenMargin: () => setMarginOpen(true),
    };
  }, [valid, dates, zone, bucket]);

  const visible = layout.filter((item) => isVisible(item, isManager));
  const quick = (next: DateRange, size: Bucket) => {
    setDates(next);
    setBucket(size);
  };
  const today = () => todayInZone();

  return (
    <div className="px-6 pt-5 pb-8">
      <div className="mb-4 flex flex-wrap items-center justify-between gap-3">
        <h1 className="text-xl font-semibold text-gray-900 dark:text-gray-100">Dashboard</h1>
        <div className="flex flex-wrap items-center gap-2">
          <DateField label="From" value={dates.from} onChange={(from) => setDates((d) => ({ ...d, from }))} />
          <span aria-hidden="true" className="text-gray-600 dark:text-gray-300">
            →
          </span>
          <DateField label="To" value={dates.to} onChange={(to) => setDates((d) => ({ ...d, to }))} />
          <button type="button" className={chipButton} onClick={() => quick(weekOf(today()), "day")}>
            Week
          </button>
          <button type="button" className={chipButton} onClick={() => quick(monthOf(today()), "day")}>
            Month
          </button>
          <button
            type="button"
            className={chipButton}
            onClick={() => quick({ from: addDays(today(), -90), to: today() }, "week")}
          >
            90d
          </button>
          <select
            aria-label="Bucket"
            className={inputClass}
            value={bucket}
            onChange={(event) => setBucket(event.target.value as Bucket)}
          >
            <option value="day">Daily</option>
            <option value="week">Weekly</option>
            <option value="month">Monthly</option>
          </select>
          {editing && (
            <button type="button" className={secondaryButton} onClick={() => setPicking((p) => !p)}>
              <Plus className="h-4 w-4" aria-hidden="true" />
              Add widget
            </button>
          )}
          <button
            type="button"
            className={editing ? primaryButton : secondaryButton}
            onClick={() => {
              setEditing((e) => !e);
              setPicking(false);
            }}
          >
            {editing ? "Done" : "Edit"}
          </button>
        </div>
      </div>

      {editing && picking && (
        <div className="mb-4 rounded-lg border border-gray-200 p-3 dark:border-gray-700">
          {GROUPS.map(({ category, label }) => {
            const entries = WIDGET_CATALOGUE.filter(
              (w) => w.category === category && isVisible(w, isManager),
            );
            if (entries.length === 0) return null;
            return (
              <div key={category} className="mb-2 last:mb-0" role="group" aria-label={label}>
                <h2 className="mb-1 text-xs font-semibold tracking-wide text-gray-600 uppercase dark:text-gray-300">
                  {label}
                </h2>
                <div className="flex flex-wrap gap-2">
                  {entries.map((entry) => (
                    <button
                      key={entry.type}
                      type="button"
                      className={secondaryButton}
                      onClick={() => {
                        change((l) => addWidget(l, entry.type, Date.now()));
                        setPicking(false);
                      }}
                    >
                      <Plus className="h-4 w-4" aria-hidden="true" />
                      {entry.title}
                    </button>
                  ))}
                </div>
              </div>
            );
          })}
        </div>
      )}

      <OwnerSetupChecklist />

      {!loaded ? (
        <p className="py-10 text-center text-gray-600 dark:text-gray-300">Loading dashboard…</p>
      ) : visible.length === 0 ? (
        <div className="flex flex-col items-center gap-3 py-16">
          <p className="text-gray-600 dark:text-gray-300">Your dashboard is empty.</p>
          <button
            type="button"
            className={primaryButton}
            onClick={() => {
              setEditing(true);
              setPicking(true);
            }}
          >
            Add your first widget
          </button>
        </div>
      ) : (
        <div className="-mx-3">
          <WidgetGrid
            items={visible}
            editing={editing}
            onChange={(moved) => change((l) => applyPositions(l, moved))}
            onRemove={(id) => change((l) => removeWidget(l, id))}
            render={(item) =>
              ctx ? (
                <WidgetBody type={item.type} ctx={ctx} />
              ) : (
                <p className="text-sm text-gray-600 dark:text-gray-300">No data for this range</p>
              )
            }
          />
        </div>
      )}
      {marginOpen && ctx && isManager && (
        <ClientMarginDialog
          range={ctx.range}
          dates={dates}
          zone={zone}
          onClose={() => setMarginOpen(false)}
        />
      )}
    </div>
  );
}
