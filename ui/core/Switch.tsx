// The on/off switch every screen uses.

/**
 * An on/off switch named by `label`; `dimmed` greys it without disabling it; `describedBy` is the
 * id of a help line.
 */
export function Switch({
  on,
  label,
  disabled,
  dimmed,
  describedBy,
  onToggle,
}: {
  on: boolean;
  label: string;
  disabled?: boolean;
  dimmed?: boolean;
  describedBy?: string;
  onToggle: () => void;
}) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      aria-label={label}
      aria-describedby={describedBy}
      disabled={disabled}
      onClick={onToggle}
      className={`relative inline-flex h-5 w-9 shrink-0 items-center rounded-full transition-colors focus-visible:ring-2 focus-visible:ring-indigo-500 focus-visible:ring-offset-2 focus-visible:outline-none disabled:cursor-not-allowed dark:focus-visible:ring-offset-gray-800 ${
        on ? "bg-indigo-600" : "bg-gray-300 dark:bg-gray-600"
      } ${dimmed ? "opacity-50" : ""}`}
    >
      <span
        aria-hidden="true"
        className={`inline-block h-4 w-4 rounded-full bg-white shadow transition-transform ${on ? "translate-x-4.5" : "translate-x-0.5"}`}
      />
    </button>
  );
}
