import { Check, Copy } from "lucide-react";
import { useState } from "react";
import { secondaryButton } from "../parts";

/** A new signing secret, shown this once: the service never answers it again. */
export function SecretReveal({ secret, onDone }: { secret: string; onDone: () => void }) {
  const [copied, setCopied] = useState(false);
  return (
    <div
      role="region"
      aria-label="New signing secret"
      className="mt-2 rounded-lg border border-amber-300 bg-amber-50 p-3 text-sm dark:border-amber-700 dark:bg-amber-950/40"
    >
      <p className="font-medium text-amber-900 dark:text-amber-100">
        New signing secret — copy it now, it is shown only once.
      </p>
      <p className="mt-1 text-amber-900 dark:text-amber-100">
        For the next 24 hours each delivery also carries a signature made with the old secret, so your
        receiver can switch over.
      </p>
      <div className="mt-2 flex flex-wrap items-center gap-2">
        <code className="rounded bg-white px-2 py-1 font-mono break-all text-gray-900 dark:bg-gray-900 dark:text-gray-100">
          {secret}
        </code>
        <button
          type="button"
          className={secondaryButton}
          onClick={() =>
            void navigator.clipboard?.writeText(secret).then(
              () => setCopied(true),
              () => setCopied(false),
            )
          }
        >
          {copied ? (
            <Check className="h-4 w-4" aria-hidden="true" />
          ) : (
            <Copy className="h-4 w-4" aria-hidden="true" />
          )}
          {copied ? "Copied" : "Copy"}
        </button>
        <button type="button" className={secondaryButton} onClick={onDone}>
          Done
        </button>
      </div>
    </div>
  );
}
