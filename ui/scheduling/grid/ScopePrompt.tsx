// Asks which occurrences of a series a change applies to. Each choice answers at once; there is
// no separate confirm step.
import { CalendarClock, CalendarDays, CalendarRange, Repeat } from "lucide-react";
import { useEffect, useId, useRef, type ComponentType } from "react";
import { createPortal } from "react-dom";
import { useDialogLayer } from "../../core/dialogs/layers";
import type { EditScope } from "../types";

export type ScopeAction = "edit" | "delete" | "publish" | "assign" | "unassign";

export interface ScopePromptProps {
  action: ScopeAction;
  /** Named in the assign and unassign questions; "this person" when missing. */
  staffName?: string | null;
  onSelect: (scope: EditScope) => void;
  onCancel: () => void;
}

export function scopePromptTexts(
  action: ScopeAction,
  staffName?: string | null,
): { title: string; question: string } {
  const name = staffName || "this person";
  switch (action) {
    case "edit":
      return { title: "Edit recurring shift", question: "Which shifts do you want to edit?" };
    case "delete":
      return { title: "Delete recurring shift", question: "Which shifts do you want to delete?" };
    case "publish":
      return { title: "Publish recurring shift", question: "Which shifts do you want to publish?" };
    case "assign":
      return { title: "Assign staff", question: `Which shifts do you want to assign ${name} to?` };
    case "unassign":
      return { title: "Unassign staff", question: `Which shifts do you want to unassign ${name} from?` };
  }
}

const CHOICES: {
  scope: EditScope;
  label: string;
  hint: string;
  icon: ComponentType<{ className?: string }>;
}[] = [
  { scope: "this_only", label: "This shift only", hint: "Only this occurrence changes", icon: CalendarDays },
  {
    scope: "this_and_future",
    label: "This and following shifts",
    hint: "This occurrence and all future ones in the series",
    icon: CalendarClock,
  },
  {
    scope: "all_in_series",
    label: "All shifts in series",
    hint: "Every occurrence in the series",
    icon: CalendarRange,
  },
];

export function ScopePrompt({ action, staffName, onSelect, onCancel }: ScopePromptProps) {
  const { title, question } = scopePromptTexts(action, staffName);
  const titleId = useId();
  const textId = useId();
  const firstChoice = useRef<HTMLButtonElement>(null);
  const isOnTop = useDialogLayer();
  const latest = useRef({ onCancel, isOnTop });
  useEffect(() => {
    latest.current = { onCancel, isOnTop };
  });

  useEffect(() => {
    const previous = document.activeElement as HTMLElement | null;
    firstChoice.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      // Opened above another dialog (the shift panel), Escape closes only this prompt.
      if (event.key !== "Escape" || !latest.current.isOnTop()) return;
      event.stopPropagation();
      latest.current.onCancel();
    };
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("keydown", onKey);
      previous?.focus?.();
    };
  }, []);

  return createPortal(
    <div className="fixed inset-0 z-[60] grid place-items-center bg-gray-950/40 p-4 backdrop-blur-[2px]">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={textId}
        className="w-full max-w-md rounded-2xl border border-gray-200 bg-white p-5 shadow-2xl dark:border-gray-700 dark:bg-gray-900"
      >
        <div className="flex items-start gap-3">
          <span className="grid size-9 shrink-0 place-items-center rounded-full bg-indigo-50 text-indigo-600 dark:bg-indigo-950 dark:text-indigo-300">
            <Repeat className="size-4" />
          </span>
          <div className="min-w-0">
            <h2 id={titleId} className="text-base font-semibold text-gray-900 dark:text-gray-50">
              {title}
            </h2>
            <p id={textId} className="mt-1 text-sm text-gray-600 dark:text-gray-300">
              This shift is part of a series. {question}
            </p>
          </div>
        </div>
        <div className="mt-4 flex flex-col gap-2">
          {CHOICES.map(({ scope, label, hint, icon: Icon }, i) => (
            <button
              key={scope}
              ref={i === 0 ? firstChoice : undefined}
              type="button"
              onClick={() => onSelect(scope)}
              className="group flex items-center gap-3 rounded-xl border border-gray-200 px-3 py-2.5 text-left transition hover:border-indigo-400 hover:bg-indigo-50/60 focus-visible:outline-2 focus-visible:outline-indigo-500 dark:border-gray-700 dark:hover:border-indigo-500 dark:hover:bg-indigo-950/40"
            >
              <Icon className="size-4 shrink-0 text-gray-400 group-hover:text-indigo-600 dark:group-hover:text-indigo-300" />
              <span className="min-w-0">
                <span className="block text-sm font-medium text-gray-900 dark:text-gray-100">{label}</span>
                <span className="block text-xs text-gray-500 dark:text-gray-400">{hint}</span>
              </span>
            </button>
          ))}
        </div>
        <div className="mt-4 flex justify-end">
          <button
            type="button"
            onClick={onCancel}
            className="rounded-lg px-3 py-1.5 text-sm font-medium text-gray-600 hover:bg-gray-100 dark:text-gray-300 dark:hover:bg-gray-800"
          >
            Cancel
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
