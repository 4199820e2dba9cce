import { Loader2, MapPin } from "lucide-react";
import { useCallback, useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { createPortal } from "react-dom";
import { searchAddress } from "./api";
import { addressFailureText } from "./geofence";
import { inputClass } from "./parts";
import {
  moveHighlight,
  placeSuggestions,
  searchableText,
  type SuggestionPlacement,
} from "./suggestionPlacement";
import type { GeocodeResult } from "./types";

export const SEARCH_DELAY_MS = 300;

export interface AddressSearchProps {
  value: string;
  /** Each keystroke; a pick's own text change is the owner's and starts no search. */
  onChange: (text: string) => void;
  onPick: (result: GeocodeResult) => void;
  placeholder: string;
  disabled?: boolean;
  "aria-label"?: string;
}

/** A text field that suggests places as the user types. */
export function AddressSearch({
  value,
  onChange,
  onPick,
  placeholder,
  disabled,
  ...rest
}: AddressSearchProps) {
  const listId = useId();
  const fieldRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLUListElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const latestText = useRef<string | null>(null);
  const [results, setResults] = useState<GeocodeResult[]>([]);
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const [pending, setPending] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const [placement, setPlacement] = useState<SuggestionPlacement | null>(null);

  useEffect(() => () => clearTimeout(timer.current), []);

  const search = useCallback((text: string) => {
    clearTimeout(timer.current);
    const query = searchableText(text);
    latestText.current = query;
    if (query === null) {
      setPending(false);
      setResults([]);
      setOpen(false);
      return;
    }
    setPending(true);
    timer.current = setTimeout(() => {
      searchAddress(query).then(
        (found) => {
          if (latestText.current !== query) return; // the text moved on
          setPending(false);
          setFailure(null);
          setResults(found);
          setHighlight(0);
          setOpen(found.length > 0);
        },
        (error: unknown) => {
          if (latestText.current !== query) return;
          setPending(false);
          setFailure(addressFailureText(error));
          setResults([]);
          setOpen(false);
        },
      );
    }, SEARCH_DELAY_MS);
  }, []);

  const pick = (result: GeocodeResult) => {
    clearTimeout(timer.current);
    latestText.current = null;
    setPending(false);
    setOpen(false);
    setResults([]);
    onPick(result);
  };

  // The list floats over the page and follows the field through scrolling and resizing.
  useLayoutEffect(() => {
    if (!open) return;
    const place = () => {
      const box = fieldRef.current?.getBoundingClientRect();
      if (box) setPlacement(placeSuggestions(box, window.innerHeight));
    };
    place();
    window.addEventListener("scroll", place, true);
    window.addEventListener("resize", place);
    return () => {
      window.removeEventListener("scroll", place, true);
      window.removeEventListener("resize", place);
    };
  }, [open]);

  useEffect(() => {
    if (!open) return;
    const close = (event: MouseEvent) => {
      const target = event.target as Node;
      if (!fieldRef.current?.contains(target) && !listRef.current?.contains(target)) setOpen(false);
    };
    document.addEventListener("mousedown", close);
    return () => document.removeEventListener("mousedown", close);
  }, [open]);

  useEffect(() => {
    if (open) listRef.current?.children[highlight]?.scrollIntoView?.({ block: "nearest" });
  }, [open, highlight]);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (!open) return;
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      setHighlight((index) => moveHighlight(index, results.length, event.key as "ArrowDown" | "ArrowUp"));
    } else if (event.key === "Enter") {
      event.preventDefault();
      const chosen = results[highlight];
      if (chosen) pick(chosen);
    } else if (event.key === "Escape") {
      event.preventDefault();
      setOpen(false);
    }
  };

  const optionId = (index: number) => `${listId}-${index}`;

  return (
    <div className="min-w-0 flex-1">
      <div className="relative">
        <MapPin
          className="pointer-events-none absolute top-1/2 left-2.5 h-4 w-4 -translate-y-1/2 text-gray-500 dark:text-gray-400"
          aria-hidden="true"
        />
        <input
          ref={fieldRef}
          type="text"
          role="combobox"
          aria-autocomplete="list"
          aria-expanded={open}
          aria-controls={open ? listId : undefined}
          aria-activedescendant={open ? optionId(highlight) : undefined}
          aria-label={rest["aria-label"] ?? placeholder}
          autoComplete="off"
          className={`${inputClass} w-full pr-8 pl-8`}
          placeholder={placeholder}
          value={value}
          disabled={disabled}
          onChange={(event) => {
            onChange(event.target.value);
            search(event.target.value);
          }}
          onFocus={() => {
            if (results.length > 0) setOpen(true);
          }}
          onKeyDown={onKeyDown}
        />
        {pending && (
          <Loader2
            className="absolute top-1/2 right-2.5 h-4 w-4 -translate-y-1/2 animate-spin text-indigo-500"
            role="status"
            aria-label="Searching"
          />
        )}
      </div>
      {failure && <p className="mt-1 text-xs text-amber-700 dark:text-amber-400">{failure}</p>}
      {open &&
        placement &&
        createPortal(
          <ul
            ref={listRef}
            id={listId}
            role="listbox"
            aria-label="Address suggestions"
            style={{
              position: "fixed",
              left: placement.left,
              width: placement.width,
              top: placement.top,
              bottom: placement.bottom,
              maxHeight: placement.maxHeight,
            }}
            className="z-[70] overflow-y-auto rounded-lg border border-gray-200 bg-white py-1 shadow-lg dark:border-gray-700 dark:bg-gray-800"
          >
            {results.map((result, index) => (
              <li
                key={`${result.label}-${result.latitude}-${result.longitude}`}
                id={optionId(index)}
                role="option"
                aria-selected={index === highlight}
                onMouseEnter={() => setHighlight(index)}
                onMouseDown={(event) => event.preventDefault()}
                onClick={() => pick(result)}
                className={`cursor-pointer px-3 py-2 text-sm ${
                  index === highlight ? "bg-indigo-50 dark:bg-indigo-500/20" : ""
                }`}
              >
                <span className="block text-gray-900 dark:text-gray-100">{result.label}</span>
                {result.context && (
                  <span className="block text-xs text-gray-600 dark:text-gray-400">{result.context}</span>
                )}
              </li>
            ))}
          </ul>,
          document.body,
        )}
    </div>
  );
}
