// Small pieces the directories, editors and profiles share.
import { CalendarDays, Search, Trash2, X } from "lucide-react";
import type { ReactNode } from "react";
import { dollars, groupRates } from "./rates";
import type { StatusFilter } from "./types";

export const primaryButton =
  "inline-flex items-center justify-center gap-1.5 rounded-md bg-blue-600 px-3 py-1.5 text-sm font-medium text-white shadow-sm hover:bg-blue-700 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-blue-600 disabled:cursor-not-allowed disabled:opacity-60";
export const secondaryButton =
  "inline-flex items-center justify-center gap-1.5 rounded-md border border-gray-300 bg-white px-3 py-1.5 text-sm font-medium text-gray-700 shadow-sm hover:bg-gray-50 disabled:cursor-not-allowed disabled:opacity-60 dark:border-gray-600 dark:bg-gray-800 dark:text-gray-200 dark:hover:bg-gray-700";
export const rowButton =
  "inline-flex items-center gap-1 rounded-md px-2 py-1 text-xs font-medium text-gray-700 hover:bg-gray-100 hover:text-gray-900 dark:text-gray-300 dark:hover:bg-gray-700 dark:hover:text-white";

export function PageHeader({ title, action }: { title: string; action?: ReactNode }) {
  return (
    <header className="flex items-center justify-between gap-3 px-6 pt-5 pb-3">
      <h1 className="text-xl font-semibold text-gray-900 dark:text-gray-100">{title}</h1>
      {action}
    </header>
  );
}

export function SearchBox({
  value,
  onChange,
  placeholder,
}: {
  value: string;
  onChange: (value: string) => void;
  placeholder: string;
}) {
  return (
    <div className="relative w-64 max-w-full">
      <Search
        className="pointer-events-none absolute top-1/2 left-2.5 h-4 w-4 -translate-y-1/2 text-gray-400"
        aria-hidden="true"
      />
      <input
        type="search"
        value={value}
        onChange={(e) => onChange(e.target.value)}
        placeholder={placeholder}
        aria-label={placeholder.replace("…", "")}
        className="block w-full rounded-md border border-gray-300 bg-white py-1.5 pr-8 pl-8 text-sm text-gray-900 placeholder:text-gray-500 focus:border-blue-500 focus:ring-2 focus:ring-blue-500/30 focus:outline-none dark:border-gray-600 dark:bg-gray-900 dark:text-gray-100 dark:placeholder:text-gray-400 [&::-webkit-search-cancel-button]:hidden"
      />
      {value !== "" && (
        <button
          type="button"
          aria-label="Clear search"
          title="Clear search"
          onClick={() => onChange("")}
          className="absolute top-1/2 right-1.5 -translate-y-1/2 rounded p-0.5 text-gray-400 hover:text-gray-700 dark:hover:text-gray-200"
        >
          <X className="h-4 w-4" aria-hidden="true" />
        </button>
      )}
    </div>
  );
}

const STATUS_LABELS: Record<StatusFilter, string> = { active: "Active", inactive: "Inactive" };

export function StatusChips({
  statuses,
  onToggle,
}: {
  statuses: ReadonlySet<StatusFilter>;
  onToggle: (status: StatusFilter) => void;
}) {
  return (
    <div className="flex gap-1" role="group" aria-label="Status">
      {(["active", "inactive"] as const).map((status) => {
        const on = statuses.has(status);
        return (
          <button
            key={status}
            type="button"
            aria-pressed={on}
            onClick={() => onToggle(status)}
            className={`rounded-full border px-3 py-1 text-xs font-medium ${
              on
                ? "border-blue-600 bg-blue-50 text-blue-800 dark:border-blue-400 dark:bg-blue-900/40 dark:text-blue-100"
                : "border-gray-300 bg-white text-gray-600 hover:bg-gray-50 dark:border-gray-600 dark:bg-gray-800 dark:text-gray-300 dark:hover:bg-gray-700"
            }`}
          >
            {STATUS_LABELS[status]}
          </button>
        );
      })}
    </div>
  );
}

export function ClearButton({ onClick }: { onClick: () => void }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="inline-flex items-center gap-1 rounded-md px-2 py-1 text-xs font-medium text-gray-600 hover:bg-gray-100 hover:text-gray-900 dark:text-gray-300 dark:hover:bg-gray-700 dark:hover:text-white"
    >
      <X className="h-3.5 w-3.5" aria-hidden="true" /> Clear
    </button>
  );
}

export function StatusBadge({ active }: { active: boolean }) {
  return active ? (
    <span className="rounded-full bg-green-100 px-2 py-0.5 text-xs font-medium text-green-800 dark:bg-green-900/50 dark:text-green-200">
      Active
    </span>
  ) : (
    <span className="rounded-full bg-gray-200 px-2 py-0.5 text-xs font-medium text-gray-700 dark:bg-gray-700 dark:text-gray-200">
      Inactive
    </span>
  );
}

export function Avatar({
  name,
  tone = "blue",
  size = "sm",
}: {
  name: string;
  tone?: "blue" | "teal";
  size?: "sm" | "lg";
}) {
  const colours =
    tone === "blue"
      ? "bg-blue-100 text-blue-800 dark:bg-blue-900/60 dark:text-blue-100"
      : "bg-teal-100 text-teal-800 dark:bg-teal-900/60 dark:text-teal-100";
  const box = size === "lg" ? "h-16 w-16 text-2xl" : "h-8 w-8 text-sm";
  return (
    <span
      aria-hidden="true"
      className={`flex shrink-0 items-center justify-center rounded-full font-semibold ${box} ${colours}`}
    >
      {Array.from(name.trim())[0]?.toUpperCase() ?? "?"}
    </span>
  );
}

/** The editor header's badge: the initials of the name being typed. */
export function InitialsBadge({ initials }: { initials: string }) {
  return (
    <span
      aria-hidden="true"
      className="flex h-9 w-9 items-center justify-center rounded-full bg-blue-600 text-sm font-semibold text-white"
    >
      {initials}
    </span>
  );
}

export const tableClass = "w-full border-collapse text-left text-sm";
export const headCellClass =
  "border-b border-gray-200 px-3 py-2 text-xs font-semibold tracking-wide text-gray-600 uppercase dark:border-gray-700 dark:text-gray-300";
export const cellClass = "px-3 py-2 align-middle";

export function rowClass(index: number, active: boolean): string {
  const stripe = index % 2 === 1 ? "bg-gray-50 dark:bg-gray-800/60" : "bg-white dark:bg-gray-900";
  return `${stripe} ${active ? "" : "opacity-50"} border-b border-gray-100 dark:border-gray-800`;
}

/** Rates grouped under a name, each line with its date and a delete button shown on hover. */
export function RateGroups<T extends { id: string; rate: number; effective_date: string }>({
  rates,
  nameOf,
  onDelete,
}: {
  rates: readonly T[];
  nameOf: (rate: T) => string;
  onDelete: (rate: T) => void;
}) {
  return (
    <div className="space-y-3">
      {groupRates(rates, nameOf).map((group) => (
        <div key={group.name}>
          <div className="mb-1 text-xs font-semibold text-gray-600 dark:text-gray-300">{group.name}</div>
          <ul className="divide-y divide-gray-100 rounded-lg border border-gray-200 dark:divide-gray-700 dark:border-gray-700">
            {group.rates.map((rate) => (
              <li key={rate.id} className="group flex items-center gap-2 px-3 py-1.5 text-sm">
                <span className="font-medium tabular-nums">{dollars(rate.rate)}</span>
                <CalendarDays className="h-3.5 w-3.5 text-gray-400" aria-hidden="true" />
                <span className="text-gray-600 dark:text-gray-300"> from {rate.effective_date}</span>
                <button
                  type="button"
                  aria-label={`Delete ${group.name} rate`}
                  title={`Delete ${group.name} rate`}
                  onClick={() => onDelete(rate)}
                  className="ml-auto rounded p-1 text-gray-400 opacity-0 group-hover:opacity-100 hover:bg-red-50 hover:text-red-700 focus-visible:opacity-100 dark:hover:bg-red-950/40 dark:hover:text-red-300"
                >
                  <Trash2 className="h-3.5 w-3.5" aria-hidden="true" />
                </button>
              </li>
            ))}
          </ul>
        </div>
      ))}
    </div>
  );
}
