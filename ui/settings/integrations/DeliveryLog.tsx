import { RefreshCw, RotateCw } from "lucide-react";
import { useEffect, useId, useState, type ReactNode } from "react";
import { errorText } from "../../core/dialogs/errorText";
import { ErrorLine } from "../parts";
import { listDeliveries, replayDelivery, sendTest } from "./api";
import {
  canReplay,
  deliveryEventLabel,
  lastResult,
  logTime,
  replayAllIds,
  STATUS_LABELS,
} from "./deliveries";
import type { Delivery, DeliveryStatus, DeliveryTarget } from "./types";

export const smallButton =
  "inline-flex items-center gap-1 rounded-md border border-gray-300 px-2 py-1 text-xs font-medium text-gray-700 hover:bg-gray-50 focus-visible:ring-2 focus-visible:ring-indigo-500 focus-visible:outline-none disabled:cursor-not-allowed disabled:opacity-50 dark:border-gray-600 dark:text-gray-200 dark:hover:bg-gray-700";

const STATUS_CLASSES: Record<DeliveryStatus, string> = {
  pending: "bg-amber-100 text-amber-800 dark:bg-amber-900/50 dark:text-amber-200",
  delivered: "bg-green-100 text-green-800 dark:bg-green-900/50 dark:text-green-200",
  dead: "bg-red-100 text-red-800 dark:bg-red-900/50 dark:text-red-200",
};

function StatusBadge({ status }: { status: DeliveryStatus }) {
  return (
    <span className={`inline-block rounded-full px-2 py-0.5 text-xs font-medium ${STATUS_CLASSES[status]}`}>
      {STATUS_LABELS[status] ?? status}
    </span>
  );
}

/**
 * The deliveries of one endpoint, newest first, with the dead-letter view and
 * replays. `reloadKey` changes when the caller queued something new (a test).
 */
export function DeliveryLog({
  target,
  name,
  reloadKey,
}: {
  target: DeliveryTarget;
  name: string;
  reloadKey: number;
}) {
  const headingId = useId();
  const [deadOnly, setDeadOnly] = useState(false);
  const [list, setList] = useState<Delivery[] | null>(null);
  const [refresh, setRefresh] = useState(0);
  const [replaying, setReplaying] = useState<ReadonlySet<string>>(new Set());
  const [error, setError] = useState<string | null>(null);
  const targetKey = target.kind === "webhook" ? target.id : target.platform;

  useEffect(() => {
    let current = true;
    listDeliveries(target, deadOnly).then(
      (answer) => {
        if (!current) return;
        setList(answer);
      },
      (failure: unknown) => {
        if (current) setError(errorText(failure, "Failed to load the deliveries"));
      },
    );
    return () => {
      current = false;
    };
    // The target is named by its key: a new object for the same endpoint reads nothing again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [targetKey, deadOnly, refresh, reloadKey]);

  const replay = async (ids: string[]) => {
    setError(null);
    setReplaying((held) => new Set([...held, ...ids]));
    try {
      for (const id of ids) await replayDelivery(id);
    } catch (failure) {
      setError(errorText(failure, "Failed to replay the delivery"));
    } finally {
      setReplaying((held) => new Set([...held].filter((id) => !ids.includes(id))));
      setRefresh((n) => n + 1);
    }
  };

  const dead = list ? replayAllIds(list) : [];

  return (
    <section
      aria-labelledby={headingId}
      className="mt-3 rounded-lg border border-gray-200 p-3 dark:border-gray-700"
    >
      <div className="flex flex-wrap items-center justify-between gap-2">
        <h3 id={headingId} className="text-sm font-semibold text-gray-900 dark:text-gray-100">
          Deliveries to {name}
        </h3>
        <div className="flex flex-wrap items-center gap-2">
          <div
            role="group"
            aria-label="Show"
            className="inline-flex overflow-hidden rounded-md border border-gray-300 dark:border-gray-600"
          >
            {[
              { label: "All", value: false },
              { label: "Dead letters", value: true },
            ].map((option) => (
              <button
                key={option.label}
                type="button"
                aria-pressed={deadOnly === option.value}
                onClick={() => setDeadOnly(option.value)}
                className={`px-2 py-1 text-xs font-medium focus-visible:ring-2 focus-visible:ring-indigo-500 focus-visible:outline-none ${
                  deadOnly === option.value
                    ? "bg-indigo-600 text-white"
                    : "text-gray-700 hover:bg-gray-50 dark:text-gray-200 dark:hover:bg-gray-700"
                }`}
              >
                {option.label}
              </button>
            ))}
          </div>
          {deadOnly && dead.length > 0 && (
            <button
              type="button"
              className={smallButton}
              disabled={replaying.size > 0}
              onClick={() => void replay(dead)}
            >
              <RotateCw className="h-3.5 w-3.5" aria-hidden="true" />
              Replay all
            </button>
          )}
          <button type="button" className={smallButton} onClick={() => setRefresh((n) => n + 1)}>
            <RefreshCw className="h-3.5 w-3.5" aria-hidden="true" />
            Refresh
          </button>
        </div>
      </div>
      {error && <ErrorLine>{error}</ErrorLine>}
      {list === null ? null : list.length === 0 ? (
        <p className="mt-2 text-sm text-gray-600 dark:text-gray-400">
          {deadOnly ? "No dead deliveries" : "No deliveries yet"}
        </p>
      ) : (
        <div className="mt-2 overflow-x-auto">
          <table className="w-full text-left text-xs">
            <thead className="text-gray-600 dark:text-gray-400">
              <tr>
                <th className="py-1 pr-3 font-medium">Event</th>
                <th className="py-1 pr-3 font-medium">Status</th>
                <th className="py-1 pr-3 text-right font-medium">Attempts</th>
                <th className="py-1 pr-3 font-medium">Last result</th>
                <th className="py-1 pr-3 font-medium">Queued</th>
                <th className="py-1 pr-3 font-medium">Updated</th>
                <th className="py-1 font-medium">
                  <span className="sr-only">Actions</span>
                </th>
              </tr>
            </thead>
            <tbody className="divide-y divide-gray-100 text-gray-800 dark:divide-gray-700 dark:text-gray-200">
              {list.map((delivery) => (
                <tr key={delivery.id}>
                  <td className="py-1.5 pr-3">{deliveryEventLabel(delivery.event)}</td>
                  <td className="py-1.5 pr-3">
                    <StatusBadge status={delivery.status} />
                    {delivery.status === "pending" && delivery.next_attempt_at && (
                      <span className="ml-1 text-gray-600 dark:text-gray-400">
                        next {logTime(delivery.next_attempt_at)}
                      </span>
                    )}
                  </td>
                  <td className="py-1.5 pr-3 text-right tabular-nums">{delivery.attempts}</td>
                  <td className="max-w-56 truncate py-1.5 pr-3" title={lastResult(delivery)}>
                    {lastResult(delivery)}
                  </td>
                  <td className="py-1.5 pr-3 whitespace-nowrap">{logTime(delivery.created_at)}</td>
                  <td className="py-1.5 pr-3 whitespace-nowrap">{logTime(delivery.updated_at)}</td>
                  <td className="py-1.5 text-right">
                    {canReplay(delivery) && (
                      <button
                        type="button"
                        className={smallButton}
                        aria-label={`Replay ${deliveryEventLabel(delivery.event)} of ${logTime(delivery.created_at)}`}
                        disabled={replaying.has(delivery.id)}
                        onClick={() => void replay([delivery.id])}
                      >
                        Replay
                      </button>
                    )}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}

/** The buttons under an endpoint: its delivery log, a test event, and what `children` adds. */
export function DeliveryTools({
  target,
  name,
  children,
}: {
  target: DeliveryTarget;
  name: string;
  children?: ReactNode;
}) {
  const [open, setOpen] = useState(false);
  const [reloadKey, setReloadKey] = useState(0);
  const [testing, setTesting] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  const test = async () => {
    setTesting(true);
    setError(null);
    setNote(null);
    try {
      await sendTest(target);
      setNote("Test event queued");
      setOpen(true);
      setReloadKey((n) => n + 1);
    } catch (failure) {
      setError(errorText(failure, "Failed to send the test event"));
    } finally {
      setTesting(false);
    }
  };

  return (
    <div className="mt-2">
      <div className="flex flex-wrap items-center gap-2">
        <button
          type="button"
          className={smallButton}
          aria-expanded={open}
          onClick={() => setOpen((held) => !held)}
        >
          {open ? "Hide deliveries" : "Deliveries"}
        </button>
        <button type="button" className={smallButton} disabled={testing} onClick={() => void test()}>
          {testing ? "Sending…" : "Send test"}
        </button>
        {children}
        {note && (
          <span role="status" className="text-xs text-green-700 dark:text-green-400">
            {note}
          </span>
        )}
      </div>
      {error && <ErrorLine>{error}</ErrorLine>}
      {open && <DeliveryLog target={target} name={name} reloadKey={reloadKey} />}
    </div>
  );
}
