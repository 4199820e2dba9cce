import { WifiOff } from "lucide-react";
import { reachabilityStore, unreachableText } from "../reachability";
import { serviceAddress } from "../transport";

/**
 * Tells the user the service cannot be reached while the transport retries. It floats
 * over the bottom of the window and takes no clicks, so screens stay usable as they were.
 */
export function ServiceNotice() {
  const unreachable = reachabilityStore((state) => state.unreachable);
  if (!unreachable) return null;
  return (
    <div role="status" className="pointer-events-none fixed inset-x-0 bottom-4 z-50 flex justify-center">
      <p className="flex items-center gap-2 rounded-lg bg-amber-100 px-4 py-2 text-sm font-medium text-amber-950 shadow-lg ring-1 ring-amber-300 dark:bg-amber-950 dark:text-amber-50 dark:ring-amber-700">
        <WifiOff className="h-4 w-4 shrink-0" aria-hidden="true" />
        {unreachableText(serviceAddress())}
      </p>
    </div>
  );
}
