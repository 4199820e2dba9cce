// The 12-column grid: draws each placement at its cells and, in edit mode, moves and resizes
// them with the pointer. Placements may overlap; nothing is pushed aside.
import { X } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { dragTo, gridHeight, itemBox, widgetType, type Gesture } from "./grid";
import type { LayoutItem } from "./types";

interface Props {
  items: LayoutItem[];
  editing: boolean;
  onChange: (moved: LayoutItem[]) => void;
  onRemove: (id: string) => void;
  render: (item: LayoutItem) => ReactNode;
}

interface Press {
  item: LayoutItem;
  gesture: Gesture;
  x: number;
  y: number;
}

const INTERACTIVE = "button, a, input, select, textarea";

/** Text selection on the page is off while a gesture lasts; returns the previous setting. */
function setPageSelection(value: string): string {
  const previous = document.body.style.userSelect;
  document.body.style.userSelect = value;
  return previous;
}

export function WidgetGrid({ items, editing, onChange, onRemove, render }: Props) {
  const box = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  const [shown, setShown] = useState(items);
  const press = useRef<Press | null>(null);

  // Layout changes from the page are not applied while a gesture runs.
  useEffect(() => {
    if (press.current === null) setShown(items);
  }, [items]);

  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const measure = () => setWidth(element.clientWidth);
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const start = (event: React.PointerEvent, item: LayoutItem, gesture: Gesture) => {
    if (!editing || event.button !== 0) return;
    if (gesture === "move" && (event.target as HTMLElement).closest(INTERACTIVE)) return;
    event.preventDefault();
    press.current = { item, gesture, x: event.clientX, y: event.clientY };
    let latest = item;
    const previousSelect = setPageSelection("none");
    const move = (e: PointerEvent) => {
      const p = press.current;
      if (!p) return;
      latest = dragTo(p.item, p.gesture, e.clientX - p.x, e.clientY - p.y, width);
      setShown((list) => list.map((it) => (it.i === latest.i ? latest : it)));
    };
    const end = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", end);
      window.removeEventListener("pointercancel", end);
      setPageSelection(previousSelect);
      press.current = null;
      onChange([latest]);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", end);
    window.addEventListener("pointercancel", end);
  };

  return (
    <div
      ref={box}
      className="relative w-full"
      style={{ height: gridHeight(shown) }}
      data-testid="widget-grid"
    >
      {width > 0 &&
        shown.map((item) => {
          const place = itemBox(item, width);
          const title = widgetType(item.type)?.title ?? item.type;
          return (
            <section
              key={item.i}
              aria-label={title}
              className="absolute flex flex-col overflow-hidden rounded-lg border border-gray-200 bg-white shadow-sm dark:border-gray-700 dark:bg-gray-900"
              style={{ left: place.left, top: place.top, width: place.width, height: place.height }}
            >
              <header
                className={`flex items-center justify-between gap-2 border-b border-gray-100 px-3 py-2 dark:border-gray-800 ${
                  editing ? "cursor-move touch-none select-none" : ""
                }`}
                onPointerDown={(event) => start(event, item, "move")}
              >
                <h2 className="truncate text-sm font-semibold text-gray-800 dark:text-gray-100">{title}</h2>
                {editing && (
                  <button
                    type="button"
                    className="rounded p-0.5 text-gray-500 hover:bg-gray-100 hover:text-gray-800 dark:text-gray-400 dark:hover:bg-gray-800 dark:hover:text-gray-100"
                    title="Remove widget"
                    aria-label={`Remove widget ${title}`}
                    onClick={() => onRemove(item.i)}
                  >
                    <X className="h-4 w-4" aria-hidden="true" />
                  </button>
                )}
              </header>
              <div className="min-h-0 flex-1 overflow-hidden p-3">{render(item)}</div>
              {editing && (
                <div
                  title="Resize"
                  aria-hidden="true"
                  className="absolute right-0 bottom-0 h-[18px] w-[18px] cursor-se-resize touch-none rounded-tl border-t border-l border-gray-300 bg-gray-100 dark:border-gray-600 dark:bg-gray-800"
                  onPointerDown={(event) => start(event, item, "resize")}
                />
              )}
            </section>
          );
        })}
    </div>
  );
}
