import { Loader2 } from "lucide-react";

/** The centred spinner shown while a session is confirmed or a screen's code loads. */
export function CenteredSpinner() {
  return (
    <div className="flex h-full w-full items-center justify-center" role="status" aria-label="Loading">
      <Loader2 className="h-8 w-8 animate-spin text-indigo-500" aria-hidden="true" />
    </div>
  );
}
