import { TriangleAlert } from "lucide-react";
import { Link } from "react-router";
import { conflictLink, conflictReasonText, conflictWhen } from "./conflicts";
import type { ShiftConflict } from "./types";

/** The person's clashing assignments, each linking to the shift on the profile. */
export function ConflictList({
  staffId,
  conflicts,
  onFollow,
}: {
  staffId: string;
  conflicts: readonly ShiftConflict[];
  onFollow?: () => void;
}) {
  return (
    <ul className="space-y-1.5">
      {conflicts.map((c) => (
        <li key={c.shift_id + c.reason} className="flex items-start gap-2 text-sm">
          <TriangleAlert
            className="mt-0.5 h-3.5 w-3.5 shrink-0 text-amber-600 dark:text-amber-400"
            aria-hidden="true"
          />
          <div className="min-w-0">
            <Link
              to={conflictLink(staffId, c)}
              onClick={onFollow}
              className="font-medium text-blue-700 underline-offset-2 hover:underline dark:text-blue-300"
            >
              {conflictWhen(c)}
            </Link>
            <div className="text-xs text-gray-600 dark:text-gray-300">
              {[c.client_name ?? c.location_name, conflictReasonText(c.reason)].filter(Boolean).join(" · ")}
            </div>
          </div>
        </li>
      ))}
    </ul>
  );
}
