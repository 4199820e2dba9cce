import { Check, ChevronDown, Search } from "lucide-react";
import {
  useCallback,
  useEffect,
  useId,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
  type ReactNode,
} from "react";
import { createPortal } from "react-dom";
import { useSelectListRegistration } from "./layers";
import { placeList, type ListPlacement } from "./selectPlacement";

export interface SelectOption {
  value: string;
  label: string;
  sublabel?: string;
  /** Short text at the row's right edge. */
  hint?: string;
  icon?: ReactNode;
  /** A colour dot ("#RRGGBB") when there is no icon. */
  color?: string;
}

export interface SelectProps {
  value: string;
  onChange: (value: string) => void;
  options: SelectOption[];
  /** Adds a first row with value "" and this label. */
  placeholder?: string;
  /** Shown when nothing is selected and there is no placeholder. */
  emptyLabel?: string;
  /** Default: more than 7 options. */
  searchable?: boolean;
  disabled?: boolean;
  size?: "sm" | "md";
  id?: string;
  className?: string;
  "aria-label"?: string;
  "aria-describedby"?: string;
  "aria-required"?: boolean;
  required?: boolean;
}

interface Row extends SelectOption {
  isPlaceholder: boolean;
}

/** A searchable picker whose list floats at the document root, so dialogs never clip it. */
export function Select({
  value,
  onChange,
  options,
  placeholder,
  emptyLabel = "Select…",
  searchable,
  disabled = false,
  size = "md",
  id,
  className = "",
  "aria-label": ariaLabel,
  "aria-describedby": ariaDescribedBy,
  "aria-required": ariaRequired,
  required,
}: SelectProps) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [highlight, setHighlight] = useState(0);
  const [placement, setPlacement] = useState<ListPlacement | null>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const listboxId = useId();
  const isSearchable = searchable ?? options.length > 7;
  useSelectListRegistration(open);

  const rows = useMemo<Row[]>(() => {
    const all = options.map((option) => ({ ...option, isPlaceholder: false }));
    return placeholder !== undefined ? [{ value: "", label: placeholder, isPlaceholder: true }, ...all] : all;
  }, [options, placeholder]);

  const visibleRows = useMemo(() => {
    const needle = query.trim().toLowerCase();
    if (needle === "") return rows;
    return rows.filter(
      (row) =>
        row.isPlaceholder ||
        row.label.toLowerCase().includes(needle) ||
        (row.sublabel ?? "").toLowerCase().includes(needle),
    );
  }, [rows, query]);

  const selected = rows.find((row) => row.value === value && !row.isPlaceholder);

  const openList = () => {
    setQuery("");
    setHighlight(
      Math.max(
        0,
        rows.findIndex((row) => row.value === value),
      ),
    );
    // Placed now, so the list (and its search box) exists in the very first open render.
    const button = buttonRef.current;
    if (button)
      setPlacement(placeList(button.getBoundingClientRect(), window.innerHeight, rows.length, isSearchable));
    setOpen(true);
  };

  const close = useCallback((refocus: boolean) => {
    setOpen(false);
    if (refocus) buttonRef.current?.focus();
  }, []);

  const choose = (row: Row | undefined, refocus: boolean) => {
    if (!row) return;
    onChange(row.value);
    close(refocus);
  };

  const place = useCallback(() => {
    const button = buttonRef.current;
    if (!button) return;
    setPlacement(
      placeList(button.getBoundingClientRect(), window.innerHeight, visibleRows.length, isSearchable),
    );
  }, [visibleRows.length, isSearchable]);

  useLayoutEffect(() => {
    if (open) place();
  }, [open, place]);

  useEffect(() => {
    if (!open) return;
    if (isSearchable) searchRef.current?.focus();
    // Any scrolling container can move the button, so listen in the capture phase.
    window.addEventListener("scroll", place, true);
    window.addEventListener("resize", place);
    return () => {
      window.removeEventListener("scroll", place, true);
      window.removeEventListener("resize", place);
    };
  }, [open, isSearchable, place]);

  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: MouseEvent) => {
      const target = event.target as Node;
      if (buttonRef.current?.contains(target) || listRef.current?.contains(target)) return;
      close(false);
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      close(true);
    };
    document.addEventListener("mousedown", onPointerDown);
    document.addEventListener("keydown", onKeyDown);
    return () => {
      document.removeEventListener("mousedown", onPointerDown);
      document.removeEventListener("keydown", onKeyDown);
    };
  }, [open, close]);

  useEffect(() => {
    if (!open) return;
    const row = listRef.current?.querySelector<HTMLElement>(`[data-row="${highlight}"]`);
    row?.scrollIntoView?.({ block: "nearest" });
  }, [open, highlight]);

  const onKeyDown = (event: ReactKeyboardEvent) => {
    if (!open) {
      if (["Enter", " ", "ArrowDown", "ArrowUp"].includes(event.key)) {
        event.preventDefault();
        openList();
      }
      return;
    }
    const last = visibleRows.length - 1;
    switch (event.key) {
      case "ArrowDown":
        event.preventDefault();
        setHighlight((index) => Math.min(index + 1, Math.max(last, 0)));
        break;
      case "ArrowUp":
        event.preventDefault();
        setHighlight((index) => Math.max(index - 1, 0));
        break;
      case "Home":
        event.preventDefault();
        setHighlight(0);
        break;
      case "End":
        event.preventDefault();
        setHighlight(Math.max(last, 0));
        break;
      case "Enter":
        event.preventDefault();
        choose(visibleRows[highlight], true);
        break;
      case "Tab":
        // Focus the button first so the browser's own Tab moves on from there.
        choose(visibleRows[highlight], true);
        break;
      case " ":
        if (event.target === buttonRef.current) event.preventDefault();
        break;
    }
  };

  const heights = size === "sm" ? "h-8 px-2.5 text-sm" : "h-10 px-3 text-sm";
  // A name given apart from a visible label still says what is shown, so a person who
  // speaks the visible text to voice control reaches the field.
  const shownText = selected ? selected.label : (placeholder ?? emptyLabel ?? "");
  const name =
    ariaLabel === undefined ? undefined : shownText === "" ? ariaLabel : `${ariaLabel}: ${shownText}`;

  return (
    <>
      <button
        ref={buttonRef}
        id={id}
        type="button"
        disabled={disabled}
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={open ? listboxId : undefined}
        aria-label={name}
        aria-describedby={ariaDescribedBy}
        aria-required={ariaRequired ?? (required || undefined)}
        onClick={() => (open ? close(false) : openList())}
        onKeyDown={onKeyDown}
        className={`flex w-full items-center gap-2 rounded-lg border border-gray-300 bg-white text-left text-gray-900 focus-visible:border-blue-500 focus-visible:ring-2 focus-visible:ring-blue-500/30 focus-visible:outline-none disabled:cursor-not-allowed disabled:bg-gray-100 disabled:text-gray-500 dark:border-gray-600 dark:bg-gray-900 dark:text-gray-100 dark:disabled:bg-gray-800 ${heights} ${className}`}
      >
        {selected ? (
          <>
            <RowMark option={selected} />
            <span className="min-w-0 flex-1 truncate">{selected.label}</span>
          </>
        ) : (
          <span className="min-w-0 flex-1 truncate text-gray-500 dark:text-gray-400">
            {placeholder ?? emptyLabel}
          </span>
        )}
        <ChevronDown
          aria-hidden="true"
          className={`h-4 w-4 shrink-0 text-gray-400 transition-transform ${open ? "rotate-180" : ""}`}
        />
      </button>
      {open &&
        placement &&
        createPortal(
          <div
            ref={listRef}
            style={{ position: "fixed", ...placement }}
            data-placement={placement.bottom !== undefined ? "above" : "below"}
            className="z-[70] overflow-hidden rounded-lg border border-gray-200 bg-white shadow-lg dark:border-gray-700 dark:bg-gray-800"
          >
            {isSearchable && (
              <div className="border-b border-gray-200 p-2 dark:border-gray-700">
                <div className="relative">
                  <Search
                    aria-hidden="true"
                    className="pointer-events-none absolute top-1/2 left-2.5 h-4 w-4 -translate-y-1/2 text-gray-400"
                  />
                  <input
                    ref={searchRef}
                    type="text"
                    role="combobox"
                    aria-label="Search"
                    aria-expanded="true"
                    aria-controls={listboxId}
                    aria-activedescendant={visibleRows.length ? `${listboxId}-${highlight}` : undefined}
                    placeholder="Search…"
                    value={query}
                    onChange={(event) => {
                      setQuery(event.target.value);
                      setHighlight(0);
                    }}
                    onKeyDown={onKeyDown}
                    className="h-8 w-full rounded-md border border-gray-300 bg-white pr-2 pl-8 text-sm text-gray-900 placeholder:text-gray-500 focus:border-blue-500 focus:outline-none dark:border-gray-600 dark:bg-gray-900 dark:text-gray-100"
                  />
                </div>
              </div>
            )}
            <div
              id={listboxId}
              role="listbox"
              aria-label={ariaLabel}
              className="max-h-64 overflow-y-auto py-1"
            >
              {visibleRows.length === 0 ? (
                <div className="px-3 py-2 text-sm text-gray-500 dark:text-gray-400">No matches</div>
              ) : (
                visibleRows.map((row, index) => {
                  const isSelected = row.value === value && (row.isPlaceholder ? !selected : true);
                  return (
                    <div
                      key={`${row.isPlaceholder ? "placeholder" : "option"}:${row.value}`}
                      id={`${listboxId}-${index}`}
                      data-row={index}
                      role="option"
                      aria-selected={isSelected}
                      onMouseEnter={() => setHighlight(index)}
                      // Keep the focus where it is; the click chooses.
                      onMouseDown={(event) => event.preventDefault()}
                      onClick={() => choose(row, true)}
                      className={`flex cursor-pointer items-center gap-2 px-3 py-2 text-sm ${
                        index === highlight ? "bg-blue-50 dark:bg-blue-500/15" : ""
                      }`}
                    >
                      <RowMark option={row} />
                      <div className="min-w-0 flex-1">
                        <div
                          className={`truncate ${row.isPlaceholder ? "text-gray-500 dark:text-gray-400" : "text-gray-900 dark:text-gray-100"}`}
                        >
                          {row.label}
                        </div>
                        {row.sublabel && (
                          <div className="truncate text-xs text-gray-500 dark:text-gray-400">
                            {row.sublabel}
                          </div>
                        )}
                      </div>
                      {row.hint && (
                        <span className="shrink-0 text-xs text-gray-500 dark:text-gray-400">{row.hint}</span>
                      )}
                      {isSelected && (
                        <Check
                          aria-hidden="true"
                          className="h-4 w-4 shrink-0 text-blue-600 dark:text-blue-400"
                        />
                      )}
                    </div>
                  );
                })
              )}
            </div>
          </div>,
          document.body,
        )}
    </>
  );
}

function RowMark({ option }: { option: SelectOption }) {
  if (option.icon)
    return <span className="flex shrink-0 items-center text-gray-500 dark:text-gray-400">{option.icon}</span>;
  if (option.color)
    return (
      <span
        aria-hidden="true"
        className="h-2.5 w-2.5 shrink-0 rounded-full"
        style={{ backgroundColor: option.color }}
      />
    );
  return null;
}
