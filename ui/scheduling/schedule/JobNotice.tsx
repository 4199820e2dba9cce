import { CheckCircle2, Loader2, XCircle } from "lucide-react";
import type { JobResult } from "./jobTracker";

/** Bottom-right notice of background series generation. */
export function JobNotice({ running, result }: { running: number; result: JobResult | null }) {
  if (running === 0 && result === null) return null;
  let content;
  if (running > 0) {
    content = (
      <>
        <Loader2 className="h-4 w-4 animate-spin text-blue-600" />
        Creating recurring shifts…
      </>
    );
  } else if (result === "succeeded") {
    content = (
      <>
        <CheckCircle2 className="h-4 w-4 text-green-600" />
        Recurring shifts created
      </>
    );
  } else {
    content = (
      <>
        <XCircle className="h-4 w-4 text-red-600" />
        Couldn't create recurring shifts — check notifications
      </>
    );
  }
  return (
    <div
      role="status"
      className="fixed right-4 bottom-4 z-40 flex items-center gap-2 rounded-lg border border-gray-200 bg-white px-4 py-3 text-sm shadow-lg dark:border-gray-700 dark:bg-gray-800"
    >
      {content}
    </div>
  );
}
