import { useCallback, useEffect, useState } from "react";
import { errorText } from "../core/dialogs/errorText";
import { listTickets, setTicketStatus, type SupportTicket } from "./api";
import {
  emptyTicketsText,
  mailLink,
  openTicketCount,
  otherStatus,
  roleText,
  ticketContext,
  visibleTickets,
  type TicketFilter,
} from "./console";
import { ErrorBox, ViewHeading, localDateTime, panelClass, secondaryButton } from "./parts";

export interface SupportViewProps {
  /** Told the number of open tickets after every read (the header's badge). */
  onOpenCount: (count: number) => void;
}

export function SupportView({ onOpenCount }: SupportViewProps) {
  const [tickets, setTickets] = useState<SupportTicket[] | null>(null);
  const [filter, setFilter] = useState<TicketFilter>("open");
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [busyId, setBusyId] = useState<string | null>(null);

  const read = useCallback(async () => {
    const list = await listTickets();
    setTickets(list);
    onOpenCount(openTicketCount(list));
  }, [onOpenCount]);

  const load = useCallback(async () => {
    setLoading(true);
    setError(null);
    try {
      await read();
    } catch (failure) {
      setError(errorText(failure, "Failed to load"));
    } finally {
      setLoading(false);
    }
  }, [read]);

  useEffect(() => {
    void load();
  }, [load]);

  async function toggle(ticket: SupportTicket) {
    setBusyId(ticket.id);
    setError(null);
    try {
      await setTicketStatus(ticket.id, otherStatus(ticket.status));
      await read();
    } catch (failure) {
      setError(errorText(failure, "Action failed"));
    } finally {
      setBusyId(null);
    }
  }

  const shown = tickets === null ? [] : visibleTickets(tickets, filter);
  const filterButton = (value: TicketFilter, label: string) => (
    <button
      type="button"
      aria-pressed={filter === value}
      onClick={() => setFilter(value)}
      className={
        filter === value
          ? "rounded-md bg-indigo-600 px-3 py-1 text-sm font-semibold text-white"
          : "rounded-md px-3 py-1 text-sm font-medium text-gray-600 hover:bg-gray-100 dark:text-gray-300 dark:hover:bg-gray-800"
      }
    >
      {label}
    </button>
  );

  return (
    <section className={panelClass}>
      <ViewHeading title="Support">
        <div
          className="flex rounded-lg border border-gray-200 p-0.5 dark:border-gray-700"
          role="group"
          aria-label="Filter"
        >
          {filterButton("open", "Open")}
          {filterButton("all", "All")}
        </div>
        <button type="button" className={secondaryButton} onClick={() => void load()}>
          Refresh
        </button>
      </ViewHeading>
      {error !== null && <ErrorBox>{error}</ErrorBox>}
      {loading && tickets === null ? (
        <p className="py-6 text-sm text-gray-500 dark:text-gray-400">Loading…</p>
      ) : tickets !== null && shown.length === 0 ? (
        <p className="py-6 text-sm text-gray-500 dark:text-gray-400">{emptyTicketsText(filter)}</p>
      ) : (
        <ul className="mt-2 space-y-3">
          {shown.map((ticket) => {
            const closed = ticket.status === "closed";
            const { version, page } = ticketContext(ticket.context);
            return (
              <li
                key={ticket.id}
                className={
                  closed
                    ? "rounded-xl border border-gray-200 bg-gray-100 p-4 dark:border-gray-800 dark:bg-gray-950"
                    : "rounded-xl border border-gray-200 p-4 dark:border-gray-700"
                }
              >
                <div className="flex flex-wrap items-start justify-between gap-3">
                  <div>
                    <h3 className="flex items-center gap-2 font-semibold text-gray-900 dark:text-white">
                      {ticket.subject}
                      {closed && (
                        <span className="rounded-full bg-gray-200 px-2 py-0.5 text-xs font-medium text-gray-700 dark:bg-gray-700 dark:text-gray-200">
                          Closed
                        </span>
                      )}
                    </h3>
                    <p className="text-sm text-gray-600 dark:text-gray-300">
                      {ticket.user_name} · {ticket.org_name} · {roleText(ticket.role)}
                    </p>
                    <p className="text-xs text-gray-600 dark:text-gray-400">
                      {localDateTime(ticket.created_at)}
                    </p>
                  </div>
                  <button
                    type="button"
                    className={secondaryButton}
                    disabled={busyId === ticket.id}
                    onClick={() => void toggle(ticket)}
                  >
                    {busyId === ticket.id ? "…" : closed ? "Reopen" : "Mark closed"}
                  </button>
                </div>
                <p className="mt-3 whitespace-pre-line text-sm text-gray-800 dark:text-gray-200">
                  {ticket.message}
                </p>
                <div className="mt-3 flex flex-wrap items-center gap-3 text-xs text-gray-600 dark:text-gray-400">
                  <a
                    href={mailLink(ticket.user_email, ticket.subject)}
                    className="font-medium text-indigo-600 hover:underline dark:text-indigo-400"
                  >
                    Reply to {ticket.user_email}
                  </a>
                  {version !== null && <span>v{version}</span>}
                  {page !== null && (
                    <span>
                      on <span className="font-mono">{page}</span>
                    </span>
                  )}
                </div>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
