import { useEffect, useRef, type ReactNode } from "react";
import { headerButtonClass } from "./headerButton";

interface HeaderMenuProps {
  open: boolean;
  onToggle: () => void;
  onClose: () => void;
  title: string;
  button: ReactNode;
  /** Accessible name of the panel. */
  panelLabel: string;
  children: ReactNode;
}

/**
 * A title-bar button with a 320-pixel panel below it, aligned to its right
 * edge. A press anywhere outside the button and the panel closes the panel,
 * and so does Escape, which hands the focus back to the button.
 */
export function HeaderMenu({
  open,
  onToggle,
  onClose,
  title,
  button,
  panelLabel,
  children,
}: HeaderMenuProps) {
  const rootRef = useRef<HTMLDivElement>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      if (rootRef.current && !rootRef.current.contains(event.target as Node)) onClose();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented) return;
      onClose();
      buttonRef.current?.focus();
    };
    document.addEventListener("mousedown", onPress);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onPress);
      document.removeEventListener("keydown", onKey);
    };
  }, [open, onClose]);

  return (
    <div ref={rootRef} className="relative">
      <button
        ref={buttonRef}
        type="button"
        // The title names the button: its content (an icon, initials, a count) is drawn
        // for the eye and hidden from assistive technology.
        title={title}
        aria-expanded={open}
        aria-haspopup="dialog"
        onClick={onToggle}
        className={headerButtonClass}
      >
        {button}
      </button>
      {open && (
        <div
          role="dialog"
          aria-label={panelLabel}
          className="absolute top-full right-0 z-50 mt-2 w-80 overflow-hidden rounded-xl border border-gray-200 bg-white text-left text-gray-900 shadow-xl shadow-gray-900/10 dark:border-gray-700 dark:bg-gray-800 dark:text-gray-100 dark:shadow-black/40"
        >
          {children}
        </div>
      )}
    </div>
  );
}
