// Pieces both attendance screens share: the header with its refresh button and the counters.
import { RefreshCw } from "lucide-react";
import type { ReactNode } from "react";

export const tableClass = "w-full min-w-[760px] border-collapse text-sm";
export const headCellClass =
  "border-b border-gray-200 px-3 py-2 text-left text-xs font-semibold tracking-wide text-gray-600 uppercase dark:border-gray-700 dark:text-gray-300";
export const cellClass = "border-b border-gray-100 px-3 py-2.5 align-middle dark:border-gray-800";
export const mutedText = "text-xs text-gray-600 dark:text-gray-300";
export const secondaryButton =
  "inline-flex items-center justify-center gap-1.5 rounded-md border border-gray-300 bg-white px-3 py-1.5 text-sm font-medium text-gray-700 shadow-sm hover:bg-gray-50 disabled:cursor-not-allowed disabled:opacity-60 dark:border-gray-600 dark:bg-gray-800 dark:text-gray-200 dark:hover:bg-gray-700";
export const primaryButton =
  "inline-flex items-center justify-center gap-1.5 rounded-md bg-blue-600 px-3 py-1.5 text-sm font-medium text-white shadow-sm hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-60";
export const rowButton =
  "inline-flex items-center gap-1 rounded-md border border-gray-300 bg-white px-2 py-1 text-xs font-medium text-gray-700 hover:bg-gray-50 dark:border-gray-600 dark:bg-gray-800 dark:text-gray-200 dark:hover:bg-gray-700";

export function ScreenHeader({
  title,
  subtitle,
  loading,
  onRefresh,
}: {
  title: string;
  subtitle: string;
  loading: boolean;
  onRefresh: () => void;
}) {
  return (
    <header className="flex items-start justify-between gap-3 px-6 pt-5 pb-3">
      <div>
        <h1 className="text-xl font-semibold text-gray-900 dark:text-gray-100">{title}</h1>
        <p className="mt-0.5 text-sm text-gray-600 dark:text-gray-300">{subtitle}</p>
      </div>
      <button
        type="button"
        className={secondaryButton}
        onClick={onRefresh}
        disabled={loading}
        aria-label="Refresh"
        title="Refresh"
      >
        <RefreshCw className={`h-4 w-4 ${loading ? "animate-spin" : ""}`} aria-hidden="true" />
      </button>
    </header>
  );
}

const TONES = {
  green: "text-green-700 dark:text-green-300",
  grey: "text-gray-700 dark:text-gray-200",
  blue: "text-blue-700 dark:text-blue-300",
  amber: "text-amber-700 dark:text-amber-300",
  red: "text-red-700 dark:text-red-300",
} as const;

export type Tone = keyof typeof TONES;

export function Counter({ label, value, tone }: { label: string; value: number; tone: Tone }) {
  return (
    <div className="min-w-36 flex-1 rounded-lg border border-gray-200 bg-white px-4 py-3 dark:border-gray-700 dark:bg-gray-800">
      <div className="text-xs font-medium text-gray-600 dark:text-gray-300">{label}</div>
      <div className={`mt-1 text-2xl font-semibold tabular-nums ${TONES[tone]}`}>{value}</div>
    </div>
  );
}

export function Counters({ children }: { children: ReactNode }) {
  return <div className="flex flex-wrap gap-3 px-6 pb-4">{children}</div>;
}
