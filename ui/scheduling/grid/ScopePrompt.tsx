// Asks which occurrences of a series a change applies to. Each choice answers at once; there is
// no separate confirm step. Built on Modal, so above another dialog Escape closes only this one.
import { CalendarClock, CalendarDays, CalendarRange, Repeat } from "lucide-react";
import { useEffect, useRef, type ComponentType } from "react";
import { Modal } from "../../core/dialogs/Modal";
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
  const firstChoice = useRef<HTMLButtonElement>(null);
  useEffect(() => firstChoice.current?.focus(), []);

  return (
    <Modal
      title={title}
      width="md"
      onClose={onCancel}
      badge={
        <span className="grid size-8 place-items-center rounded-full bg-blue-50 text-blue-600 dark:bg-blue-500/15 dark:text-blue-300">
          <Repeat className="size-4" aria-hidden="true" />
        </span>
      }
      footer={
        <button
          type="button"
          onClick={onCancel}
          className="rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm font-medium text-gray-700 hover:bg-gray-50 focus-visible:ring-2 focus-visible:ring-blue-500 focus-visible:outline-none dark:border-gray-600 dark:bg-gray-800 dark:text-gray-200 dark:hover:bg-gray-700"
        >
          Cancel
        </button>
      }
    >
      <p className="text-sm text-gray-600 dark:text-gray-300">This shift is part of a series. {question}</p>
      <div className="mt-4 flex flex-col gap-2">
        {CHOICES.map(({ scope, label, hint, icon: Icon }, i) => (
          <button
            key={scope}
            ref={i === 0 ? firstChoice : undefined}
            type="button"
            onClick={() => onSelect(scope)}
            className="group flex items-center gap-3 rounded-xl border border-gray-200 px-3 py-2.5 text-left transition-colors hover:border-blue-400 hover:bg-blue-50/60 focus-visible:ring-2 focus-visible:ring-blue-500 focus-visible:outline-none dark:border-gray-700 dark:hover:border-blue-500 dark:hover:bg-blue-500/10"
          >
            <Icon className="size-4 shrink-0 text-gray-400 group-hover:text-blue-600 dark:group-hover:text-blue-300" />
            <span className="min-w-0">
              <span className="block text-sm font-medium text-gray-900 dark:text-gray-100">{label}</span>
              <span className="block text-xs text-gray-500 dark:text-gray-400">{hint}</span>
            </span>
          </button>
        ))}
      </div>
    </Modal>
  );
}
