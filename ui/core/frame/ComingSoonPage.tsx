import { Construction } from "lucide-react";

/** Stands in for a screen that is not part of this build yet. */
export function ComingSoonPage({ name }: { name: string }) {
  return (
    <div className="flex h-full items-center justify-center p-8">
      <div className="max-w-md text-center">
        <span className="mx-auto flex h-14 w-14 items-center justify-center rounded-2xl bg-indigo-50 text-indigo-600 dark:bg-indigo-950/60 dark:text-indigo-300">
          <Construction className="h-7 w-7" aria-hidden="true" />
        </span>
        <h1 className="mt-5 text-xl font-semibold text-gray-900 dark:text-white">{name}</h1>
        <p className="mt-2 text-sm text-gray-600 dark:text-gray-400">
          This screen is coming soon to Rotaly Scheduling.
        </p>
      </div>
    </div>
  );
}
