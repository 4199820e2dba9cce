import { AlertTriangle, XCircle } from "lucide-react";

/** A red (failure) or amber (warning) line above a view, with "Dismiss". */
export function Bar({
  tone,
  text,
  onDismiss,
}: {
  tone: "error" | "warning";
  text: string;
  onDismiss: () => void;
}) {
  const Icon = tone === "error" ? XCircle : AlertTriangle;
  return (
    <div
      role={tone === "error" ? "alert" : "status"}
      className={
        "flex items-center gap-2 rounded-md border px-3 py-2 text-sm " +
        (tone === "error"
          ? "border-red-200 bg-red-50 text-red-800 dark:border-red-800 dark:bg-red-950/50 dark:text-red-200"
          : "border-amber-200 bg-amber-50 text-amber-900 dark:border-amber-700 dark:bg-amber-950/50 dark:text-amber-100")
      }
    >
      <Icon className="h-4 w-4 shrink-0" />
      <span className="flex-1">{text}</span>
      <button type="button" onClick={onDismiss} className="font-medium underline-offset-2 hover:underline">
        Dismiss
      </button>
    </div>
  );
}
