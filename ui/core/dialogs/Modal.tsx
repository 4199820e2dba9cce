import { X } from "lucide-react";
import {
  cloneElement,
  isValidElement,
  useEffect,
  useId,
  useRef,
  type ReactElement,
  type ReactNode,
} from "react";
import { createPortal } from "react-dom";
import { isSelectListOpen, useDialogLayer } from "./layers";

export interface ModalProps {
  title: string;
  subtitle?: ReactNode;
  /** Shown before the title (an icon or a status chip). */
  badge?: ReactNode;
  /** A {@link ModalTabs} strip, shown between header and body. */
  tabs?: ReactNode;
  footer?: ReactNode;
  onClose: () => void;
  /** "md" is at most 448 pixels wide, "lg" (default) at most 576. */
  width?: "md" | "lg";
  /** False for a dialog that closes only through its own buttons: Escape then does nothing. */
  closeOnEscape?: boolean;
  children?: ReactNode;
}

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/**
 * The dialog frame. Escape closes it (unless a Select list is open, which
 * Escape closes instead, or another dialog lies above it); clicks on the
 * dimmed layer do nothing so a half-filled form is never lost by a stray click.
 */
export function Modal({
  title,
  subtitle,
  badge,
  tabs,
  footer,
  onClose,
  width = "lg",
  closeOnEscape = true,
  children,
}: ModalProps) {
  const titleId = useId();
  const boxRef = useRef<HTMLDivElement>(null);
  const isTop = useDialogLayer();
  const onCloseRef = useRef(onClose);
  const closeOnEscapeRef = useRef(closeOnEscape);
  useEffect(() => {
    onCloseRef.current = onClose;
    closeOnEscapeRef.current = closeOnEscape;
  });

  useEffect(() => {
    const previous = document.activeElement as HTMLElement | null;
    const box = boxRef.current;
    // A control with autoFocus keeps the focus; otherwise the box takes it so
    // keys reach the dialog and not the page behind it.
    if (box && !box.contains(document.activeElement)) box.focus();
    return () => previous?.focus?.();
  }, []);

  useEffect(() => {
    // Capture phase: decide before a Select's own handler closes its list.
    const onKeyDown = (event: KeyboardEvent) => {
      if (!isTop()) return;
      if (event.key === "Escape") {
        if (isSelectListOpen()) return;
        event.preventDefault();
        if (closeOnEscapeRef.current) onCloseRef.current();
      } else if (event.key === "Tab" && boxRef.current) {
        keepFocusInside(event, boxRef.current);
      }
    };
    document.addEventListener("keydown", onKeyDown, true);
    return () => document.removeEventListener("keydown", onKeyDown, true);
  }, [isTop]);

  return createPortal(
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-gray-950/40 p-4 backdrop-blur-sm">
      <div
        ref={boxRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        className={`flex max-h-[90vh] w-full flex-col overflow-hidden rounded-xl border border-gray-200 bg-white shadow-2xl outline-none dark:border-gray-700 dark:bg-gray-800 ${
          width === "md" ? "max-w-md" : "max-w-xl"
        }`}
      >
        <div className="flex items-start gap-3 border-b border-gray-200 px-5 py-4 dark:border-gray-700">
          {badge && <div className="shrink-0 pt-0.5">{badge}</div>}
          <div className="min-w-0 flex-1">
            <h2 id={titleId} className="truncate text-base font-semibold text-gray-900 dark:text-gray-100">
              {title}
            </h2>
            {subtitle && <p className="truncate text-sm text-gray-500 dark:text-gray-400">{subtitle}</p>}
          </div>
          <button
            type="button"
            aria-label="Close"
            title="Close"
            onClick={onClose}
            className="-mr-1 rounded-md p-1 text-gray-400 hover:bg-gray-100 hover:text-gray-600 focus-visible:ring-2 focus-visible:ring-blue-500 focus-visible:outline-none dark:hover:bg-gray-700 dark:hover:text-gray-200"
          >
            <X className="h-5 w-5" aria-hidden="true" />
          </button>
        </div>
        {tabs}
        <div className="min-h-0 flex-1 overflow-y-auto px-5 py-4">{children}</div>
        {footer && (
          <div className="flex items-center justify-end gap-2 border-t border-gray-200 bg-gray-50 px-5 py-3 dark:border-gray-700 dark:bg-gray-900/40">
            {footer}
          </div>
        )}
      </div>
    </div>,
    document.body,
  );
}

function keepFocusInside(event: KeyboardEvent, box: HTMLElement) {
  const focusable = Array.from(box.querySelectorAll<HTMLElement>(FOCUSABLE));
  if (focusable.length === 0) {
    event.preventDefault();
    box.focus();
    return;
  }
  const first = focusable[0];
  const last = focusable[focusable.length - 1];
  const active = document.activeElement;
  if (!box.contains(active)) return; // a Select list outside the box handles its own Tab
  if (event.shiftKey && (active === first || active === box)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && active === last) {
    event.preventDefault();
    first.focus();
  }
}

export interface ModalTab {
  id: string;
  label: string;
  icon?: ReactNode;
  /** Shown unless empty or 0. */
  badge?: ReactNode;
  disabled?: boolean;
  /** Tooltip while disabled, saying why. */
  hint?: string;
}

export interface ModalTabsProps {
  tabs: ModalTab[];
  current: string;
  onChange: (id: string) => void;
}

export function ModalTabs({ tabs, current, onChange }: ModalTabsProps) {
  return (
    <div
      role="tablist"
      className="flex gap-1 overflow-x-auto border-b border-gray-200 px-4 dark:border-gray-700"
    >
      {tabs.map((tab) => {
        const selected = tab.id === current;
        const showBadge =
          tab.badge !== undefined && tab.badge !== null && tab.badge !== "" && tab.badge !== 0;
        return (
          <button
            key={tab.id}
            type="button"
            role="tab"
            aria-selected={selected}
            disabled={tab.disabled}
            title={tab.disabled ? tab.hint : undefined}
            onClick={() => onChange(tab.id)}
            className={`-mb-px flex items-center gap-1.5 border-b-2 px-3 py-2.5 text-sm font-medium whitespace-nowrap transition-colors disabled:cursor-not-allowed disabled:opacity-50 ${
              selected
                ? "border-blue-600 text-blue-700 dark:border-blue-400 dark:text-blue-300"
                : "border-transparent text-gray-500 hover:text-gray-800 dark:text-gray-400 dark:hover:text-gray-200"
            }`}
          >
            {tab.icon && <span aria-hidden="true">{tab.icon}</span>}
            {tab.label}
            {showBadge && (
              <span className="rounded-full bg-gray-200 px-1.5 text-xs font-semibold text-gray-700 dark:bg-gray-700 dark:text-gray-200">
                {tab.badge}
              </span>
            )}
          </button>
        );
      })}
    </div>
  );
}

/** Text inputs inside dialogs. */
export const modalInputClass =
  "block w-full rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm text-gray-900 placeholder:text-gray-400 focus:border-blue-500 focus:ring-2 focus:ring-blue-500/30 focus:outline-none disabled:bg-gray-100 disabled:text-gray-500 dark:border-gray-600 dark:bg-gray-900 dark:text-gray-100 dark:placeholder:text-gray-500 dark:disabled:bg-gray-800";

/** The compact variant, for dense rows (times, amounts). */
export const modalCompactInputClass =
  "block w-full rounded-md border border-gray-300 bg-white px-2 py-1 text-sm text-gray-900 placeholder:text-gray-400 focus:border-blue-500 focus:ring-2 focus:ring-blue-500/30 focus:outline-none disabled:bg-gray-100 disabled:text-gray-500 dark:border-gray-600 dark:bg-gray-900 dark:text-gray-100 dark:placeholder:text-gray-500 dark:disabled:bg-gray-800";

export interface ModalFieldProps {
  label: string;
  hint?: ReactNode;
  required?: boolean;
  /**
   * One form control, or a function given the field's id (and the matching
   * description and required marks) for anything else: a Select, a group.
   */
  children: ReactNode | ((id: string, marks: FieldMarks) => ReactNode);
}

export interface FieldMarks {
  "aria-describedby"?: string;
  "aria-required"?: boolean;
}

const PLAIN_CONTROLS = new Set(["input", "select", "textarea"]);

type ControlProps = {
  id?: string;
  "aria-describedby"?: string;
  required?: boolean;
};

/** A labelled field whose label, hint and required mark are tied to its control. */
export function ModalField({ label, hint, required = false, children }: ModalFieldProps) {
  const generatedId = useId();
  const hintId = `${generatedId}-hint`;
  let controlId = generatedId;
  let content: ReactNode;

  if (typeof children === "function") {
    content = children(generatedId, {
      "aria-describedby": hint ? hintId : undefined,
      "aria-required": required || undefined,
    });
  } else if (
    isValidElement(children) &&
    typeof children.type === "string" &&
    PLAIN_CONTROLS.has(children.type)
  ) {
    const control = children as ReactElement<ControlProps>;
    controlId = control.props.id ?? generatedId;
    const describedBy = [control.props["aria-describedby"], hint ? hintId : undefined]
      .filter(Boolean)
      .join(" ");
    content = cloneElement(control, {
      id: controlId,
      "aria-describedby": describedBy || undefined,
      required: required || control.props.required,
    });
  } else {
    content = children;
  }

  return (
    <div className="space-y-1.5">
      <div className="flex items-baseline justify-between gap-3">
        <label htmlFor={controlId} className="text-sm font-medium text-gray-700 dark:text-gray-200">
          {label}
          {required && (
            <span className="ml-0.5 text-red-600 dark:text-red-400" aria-hidden="true">
              *
            </span>
          )}
        </label>
        {hint && (
          <span id={hintId} className="text-xs text-gray-500 dark:text-gray-400">
            {hint}
          </span>
        )}
      </div>
      {content}
    </div>
  );
}
