// Small pieces the roster and the detail screen share.
import { Banknote, Bot, CalendarCheck, Receipt, UserCog, type LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import type { BadgeTone } from "./roster";

const ICONS: Record<string, LucideIcon> = { CalendarCheck, Banknote, Receipt, UserCog, Bot };

/** The type's pictogram; a missing or unknown name shows the robot. */
export function AgentIcon({
  name,
  size = "md",
  muted = false,
}: {
  name: string | null | undefined;
  size?: "md" | "lg";
  muted?: boolean;
}) {
  const Icon = name && Object.hasOwn(ICONS, name) ? ICONS[name] : Bot;
  const box = size === "lg" ? "h-12 w-12" : "h-10 w-10";
  return (
    <span
      className={`flex ${box} shrink-0 items-center justify-center rounded-xl ${
        muted
          ? "bg-gray-200 text-gray-500 dark:bg-gray-700 dark:text-gray-400"
          : "bg-indigo-50 text-indigo-600 dark:bg-indigo-950/60 dark:text-indigo-300"
      }`}
      data-icon={Icon === Bot ? "Bot" : name}
      aria-hidden="true"
    >
      <Icon className={size === "lg" ? "h-6 w-6" : "h-5 w-5"} />
    </span>
  );
}

const TONES: Record<BadgeTone, string> = {
  grey: "bg-gray-100 text-gray-700 dark:bg-gray-700 dark:text-gray-200",
  green: "bg-green-100 text-green-800 dark:bg-green-900/50 dark:text-green-200",
  blue: "bg-blue-100 text-blue-800 dark:bg-blue-900/50 dark:text-blue-200",
  amber: "bg-amber-100 text-amber-900 dark:bg-amber-900/50 dark:text-amber-100",
  red: "bg-red-100 text-red-800 dark:bg-red-900/50 dark:text-red-200",
};

export function Badge({ tone, children }: { tone: BadgeTone; children: ReactNode }) {
  return (
    <span
      className={`inline-flex shrink-0 items-center rounded-full px-2 py-0.5 text-xs font-medium ${TONES[tone]}`}
    >
      {children}
    </span>
  );
}

/** The red box of a screen or section: the last error's message. */
export function ErrorBox({ children }: { children: ReactNode }) {
  return (
    <p
      role="alert"
      className="mb-4 rounded-md border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-800 dark:border-red-900 dark:bg-red-950/40 dark:text-red-200"
    >
      {children}
    </p>
  );
}

export const primaryButton =
  "inline-flex items-center justify-center gap-1.5 rounded-lg bg-indigo-600 px-3 py-1.5 text-sm font-medium text-white hover:bg-indigo-700 focus-visible:ring-2 focus-visible:ring-indigo-500 focus-visible:ring-offset-2 focus-visible:outline-none disabled:cursor-not-allowed disabled:opacity-50 dark:focus-visible:ring-offset-gray-800";

export const secondaryButton =
  "inline-flex items-center justify-center gap-1.5 rounded-lg border border-gray-300 bg-white px-3 py-1.5 text-sm font-medium text-gray-700 hover:bg-gray-50 focus-visible:ring-2 focus-visible:ring-indigo-500 focus-visible:outline-none disabled:cursor-not-allowed disabled:opacity-50 dark:border-gray-600 dark:bg-gray-800 dark:text-gray-200 dark:hover:bg-gray-700";

export const linkButton =
  "inline-flex items-center gap-1 rounded text-sm font-medium text-indigo-700 hover:underline focus-visible:ring-2 focus-visible:ring-indigo-500 focus-visible:outline-none disabled:cursor-not-allowed disabled:opacity-50 dark:text-indigo-300";

export const cardClass =
  "rounded-xl border border-gray-200 bg-white p-5 dark:border-gray-700 dark:bg-gray-800";
