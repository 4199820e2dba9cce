// A person's name that opens a small card (contact, status, next shift) instead of leaving the
// screen; the card links on to the full profile. A click with a modifier, or with another
// button, is an ordinary link click.
import { ArrowRight, Briefcase, CalendarDays, Mail, MapPin, Phone } from "lucide-react";
import {
  useCallback,
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type MouseEvent,
  type ReactNode,
} from "react";
import { createPortal } from "react-dom";
import { Link, useNavigate } from "react-router";
import { errorText } from "../dialogs/errorText";
import { wordInitials } from "../header/initials";
import { openExternal } from "../native";
import {
  nextShiftLine,
  placeCard,
  profilePath,
  telHref,
  titleCase,
  upcomingCountLine,
  CARD_WIDTH,
  type PeekKind,
} from "./peekModel";
import { peekSummary, type StaffSummary, type Summary } from "./summaries";

export interface EntityPeekProps {
  kind: PeekKind;
  id: string;
  name: string;
  /** Classes for the name's text (size, weight, colour). */
  className?: string;
  /** What the link shows; the name by default. */
  children?: ReactNode;
}

type Load =
  { state: "loading" } | { state: "failed"; message: string } | { state: "ready"; summary: Summary };

export function EntityPeek({ kind, id, name, className = "", children }: EntityPeekProps) {
  const [open, setOpen] = useState(false);
  const [load, setLoad] = useState<Load>({ state: "loading" });
  const triggerRef = useRef<HTMLAnchorElement>(null);
  const cardRef = useRef<HTMLDivElement>(null);
  const request = useRef(0);
  const href = profilePath(kind, id);

  const close = useCallback((refocus: boolean) => {
    request.current += 1; // an answer still on its way is dropped
    setOpen(false);
    if (refocus) triggerRef.current?.focus();
  }, []);

  const show = () => {
    const ticket = ++request.current;
    setOpen(true);
    setLoad({ state: "loading" });
    peekSummary(kind, id).then(
      (summary) => {
        if (request.current === ticket) setLoad({ state: "ready", summary });
      },
      (error: unknown) => {
        if (request.current === ticket)
          setLoad({ state: "failed", message: errorText(error, "Couldn't load details") });
      },
    );
  };

  const onClick = (event: MouseEvent<HTMLAnchorElement>) => {
    if (event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey || event.altKey) return;
    event.preventDefault();
    event.stopPropagation();
    if (open) close(false);
    else show();
  };

  useEffect(() => {
    if (!open) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      // Window, capture phase: before any dialog around the name sees the key.
      event.preventDefault();
      event.stopImmediatePropagation();
      close(true);
    };
    const onPointerDown = (event: globalThis.MouseEvent) => {
      const target = event.target as Node | null;
      if (target && (triggerRef.current?.contains(target) || cardRef.current?.contains(target))) return;
      close(false);
    };
    window.addEventListener("keydown", onKeyDown, true);
    document.addEventListener("mousedown", onPointerDown, true);
    return () => {
      window.removeEventListener("keydown", onKeyDown, true);
      document.removeEventListener("mousedown", onPointerDown, true);
    };
  }, [open, close]);

  return (
    <>
      <Link
        ref={triggerRef}
        to={href}
        onClick={onClick}
        aria-haspopup="dialog"
        aria-expanded={open}
        className={`cursor-pointer underline decoration-gray-400 decoration-dotted underline-offset-2 hover:decoration-current ${className}`}
      >
        {children ?? name}
      </Link>
      {open && (
        <PeekCard
          kind={kind}
          name={name}
          href={href}
          load={load}
          triggerRef={triggerRef}
          cardRef={cardRef}
          onClose={() => close(false)}
        />
      )}
    </>
  );
}

interface PeekCardProps {
  kind: PeekKind;
  name: string;
  href: string;
  load: Load;
  triggerRef: React.RefObject<HTMLAnchorElement | null>;
  cardRef: React.RefObject<HTMLDivElement | null>;
  onClose: () => void;
}

function PeekCard({ kind, name, href, load, triggerRef, cardRef, onClose }: PeekCardProps) {
  const navigate = useNavigate();
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);
  const titleId = useId();

  const place = useCallback(() => {
    const trigger = triggerRef.current?.getBoundingClientRect();
    if (!trigger) return;
    const measured = cardRef.current?.offsetHeight;
    const next = placeCard(
      trigger,
      { width: window.innerWidth, height: window.innerHeight },
      measured ? measured : null,
    );
    setPosition((old) => (old && old.left === next.left && old.top === next.top ? old : next));
  }, [triggerRef, cardRef]);

  useLayoutEffect(place, [place, load]);

  useEffect(() => {
    window.addEventListener("scroll", place, true);
    window.addEventListener("resize", place);
    return () => {
      window.removeEventListener("scroll", place, true);
      window.removeEventListener("resize", place);
    };
  }, [place]);

  const summary = load.state === "ready" ? load.summary : null;
  const staff = kind === "staff" && summary ? (summary as StaffSummary) : null;
  const clockedIn = staff?.is_clocked_in === true;
  const shownName = summary?.full_name || name;

  return createPortal(
    <div
      ref={cardRef}
      role="dialog"
      aria-label={`${name} details`}
      aria-describedby={titleId}
      style={{ width: CARD_WIDTH, left: position?.left ?? 0, top: position?.top ?? 0 }}
      className={`fixed z-[70] rounded-xl border border-gray-200 bg-white text-sm text-gray-800 shadow-xl dark:border-gray-700 dark:bg-gray-800 dark:text-gray-100 ${
        position ? "" : "invisible"
      }`}
    >
      <div className="flex items-start gap-3 p-4 pb-3">
        <span
          aria-hidden="true"
          className={`flex h-10 w-10 shrink-0 items-center justify-center rounded-full text-sm font-semibold ${
            clockedIn
              ? "bg-green-700 text-white"
              : "bg-gray-200 text-gray-700 dark:bg-gray-700 dark:text-gray-200"
          }`}
        >
          {wordInitials(shownName)}
        </span>
        <div className="min-w-0 flex-1">
          <div id={titleId} className="truncate font-semibold">
            {shownName}
          </div>
          {summary && (
            <div className="mt-1 flex flex-wrap gap-1">
              {clockedIn && (
                <span className="inline-flex items-center gap-1 rounded-full bg-green-100 px-2 py-0.5 text-xs font-medium text-green-800 dark:bg-green-900/50 dark:text-green-200">
                  <span
                    className="h-1.5 w-1.5 rounded-full bg-green-600 dark:bg-green-400"
                    aria-hidden="true"
                  />
                  On site
                </span>
              )}
              {!summary.active && (
                <span className="rounded-full bg-gray-200 px-2 py-0.5 text-xs font-medium text-gray-700 dark:bg-gray-700 dark:text-gray-200">
                  Inactive
                </span>
              )}
              {staff?.employment_type && (
                <span className="rounded-full bg-blue-50 px-2 py-0.5 text-xs font-medium text-blue-800 dark:bg-blue-900/50 dark:text-blue-200">
                  {titleCase(staff.employment_type)}
                </span>
              )}
            </div>
          )}
          {load.state === "loading" && (
            <div className="mt-2 space-y-1.5" aria-label="Loading">
              <div className="h-2.5 w-32 animate-pulse rounded bg-gray-200 dark:bg-gray-700" />
              <div className="h-2.5 w-20 animate-pulse rounded bg-gray-200 dark:bg-gray-700" />
            </div>
          )}
        </div>
      </div>

      {load.state === "failed" && (
        <p role="alert" className="px-4 pb-3 text-red-700 dark:text-red-300">
          {load.message}
        </p>
      )}

      {summary && (
        <>
          <div className="space-y-1.5 px-4 pb-3">
            {summary.phone && (
              <ContactButton
                icon={<Phone className="h-3.5 w-3.5" />}
                label={`Call ${summary.phone}`}
                onClick={() => void openExternal(telHref(summary.phone ?? "")).catch(console.error)}
              >
                {summary.phone}
              </ContactButton>
            )}
            {summary.email && (
              <ContactButton
                icon={<Mail className="h-3.5 w-3.5" />}
                label={`Email ${summary.email}`}
                onClick={() => void openExternal("mailto:" + summary.email).catch(console.error)}
              >
                {summary.email}
              </ContactButton>
            )}
            {"address" in summary && summary.address && (
              <div className="flex items-start gap-2 text-gray-600 dark:text-gray-300">
                <MapPin className="mt-0.5 h-3.5 w-3.5 shrink-0" aria-hidden="true" />
                <span className="line-clamp-2">{summary.address}</span>
              </div>
            )}
            {staff && staff.skills.length > 0 && (
              <div className="flex items-start gap-2 text-gray-600 dark:text-gray-300">
                <Briefcase className="mt-0.5 h-3.5 w-3.5 shrink-0" aria-hidden="true" />
                <span className="line-clamp-2">{staff.skills.join(", ")}</span>
              </div>
            )}
          </div>
          <div className="border-t border-gray-200 px-4 py-3 dark:border-gray-700">
            {summary.next_shift ? (
              <div className="flex items-start gap-2">
                <CalendarDays className="mt-0.5 h-3.5 w-3.5 shrink-0 text-gray-500" aria-hidden="true" />
                <div className="min-w-0">
                  <div className="font-medium">{nextShiftLine(summary.next_shift)}</div>
                  {(() => {
                    const place =
                      kind === "staff"
                        ? (summary.next_shift.client_name ?? summary.next_shift.location_name)
                        : summary.next_shift.location_name;
                    return place ? (
                      <div className="truncate text-gray-500 dark:text-gray-400">{place}</div>
                    ) : null;
                  })()}
                </div>
              </div>
            ) : (
              <div className="text-gray-500 dark:text-gray-400">
                {kind === "staff" ? "No upcoming shifts" : "No upcoming visits"}
              </div>
            )}
            {upcomingCountLine(kind, summary.upcoming_count) && (
              <div className="mt-1 text-xs text-gray-500 dark:text-gray-400">
                {upcomingCountLine(kind, summary.upcoming_count)}
              </div>
            )}
          </div>
        </>
      )}

      <div className="border-t border-gray-200 px-2 py-1.5 dark:border-gray-700">
        <button
          type="button"
          onClick={() => {
            onClose();
            void navigate(href);
          }}
          className="flex w-full items-center justify-between rounded-md px-2 py-1.5 text-left text-sm font-medium text-blue-700 hover:bg-blue-50 dark:text-blue-300 dark:hover:bg-blue-900/30"
        >
          View full profile
          <ArrowRight className="h-4 w-4" aria-hidden="true" />
        </button>
      </div>
    </div>,
    document.body,
  );
}

function ContactButton({
  icon,
  label,
  onClick,
  children,
}: {
  icon: ReactNode;
  label: string;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      onClick={onClick}
      className="flex w-full min-w-0 items-center gap-2 rounded text-left text-gray-700 hover:text-blue-700 dark:text-gray-200 dark:hover:text-blue-300"
    >
      <span className="shrink-0 text-gray-500" aria-hidden="true">
        {icon}
      </span>
      <span className="truncate">{children}</span>
    </button>
  );
}
