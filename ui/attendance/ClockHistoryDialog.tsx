// A person's punches of the last week by shift: each correction as "09:12 → 09:00" in the shift's
// zone with who made it and when, deleted punches struck through. Managers who edit shifts can
// move or delete a punch and add one that was missed.
import { Pencil, Plus, Trash2 } from "lucide-react";
import { useCallback, useEffect, useMemo, useState, type FormEvent } from "react";
import { errorText } from "../core/dialogs/errorText";
import { Modal } from "../core/dialogs/Modal";
import { useRoleAccess } from "../core/stores/roleAccess";
import { sessionStore } from "../core/stores/sessionStore";
import { orgTimeZone } from "../core/time";
import { adjustClockEvent, adminClockIn, adminClockOut, deleteClockEvent, listClockHistory } from "./api";
import {
  correctionDiff,
  correctionLines,
  eventLabel,
  groupHistory,
  HISTORY_DAYS,
  historyGroupTitle,
  instantNear,
  isDeleted,
  timeAgo,
  wallTime,
  type CorrectionLine,
  type HistoryGroup,
} from "./model";
import { primaryButton, rowButton, secondaryButton } from "./parts";
import type { HistoryEvent } from "./types";

const noteClass = "mt-0.5 pl-27 text-xs text-gray-600 dark:text-gray-300";

type Editing =
  { kind: "move"; event: HistoryEvent; zone: string } | { kind: "add"; group: HistoryGroup } | null;

export function ClockHistoryDialog({
  staffId,
  staffName,
  onClose,
  onChanged,
}: {
  staffId: string;
  staffName: string;
  onClose: () => void;
  onChanged: () => void;
}) {
  const orgId = sessionStore((s) => s.orgId);
  const { canEdit } = useRoleAccess();
  const [events, setEvents] = useState<HistoryEvent[] | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [editing, setEditing] = useState<Editing>(null);

  const load = useCallback(async () => {
    const from = new Date(Date.now() - HISTORY_DAYS * 86_400_000).toISOString();
    try {
      setEvents(await listClockHistory(staffId, from));
    } catch (error) {
      setMessage(errorText(error, "Couldn't load the clock history"));
      setEvents((e) => e ?? []);
    }
  }, [staffId]);

  useEffect(() => {
    void load();
  }, [load]);

  const groups = useMemo(() => groupHistory(events ?? [], orgTimeZone()), [events]);
  const now = new Date();

  const run = async (action: () => Promise<unknown>) => {
    setMessage(null);
    try {
      await action();
      setEditing(null);
      onChanged();
      await load();
    } catch (error) {
      setMessage(errorText(error, "Couldn't save the change"));
    }
  };

  const remove = (event: HistoryEvent, zone: string) => {
    if (
      !window.confirm(
        `Delete the ${eventLabel(event.event_type).toLowerCase()} at ${wallTime(event.occurred_at, zone)}?`,
      )
    )
      return;
    void run(() => deleteClockEvent(event.id));
  };

  return (
    <Modal
      title="Clock history"
      subtitle={`${staffName} · last ${HISTORY_DAYS} days`}
      onClose={onClose}
      footer={
        <button type="button" className={secondaryButton} onClick={onClose}>
          Close
        </button>
      }
    >
      {message && (
        <p
          role="alert"
          className="mb-3 rounded-md bg-red-50 px-3 py-2 text-sm text-red-800 dark:bg-red-950/60 dark:text-red-200"
        >
          {message}
        </p>
      )}
      {events === null ? (
        <p className="text-sm text-gray-600 dark:text-gray-300">Loading…</p>
      ) : groups.length === 0 ? (
        <p className="text-sm text-gray-600 dark:text-gray-300">
          No punches in the last {HISTORY_DAYS} days.
        </p>
      ) : (
        <div className="space-y-4">
          {groups.map((group) => (
            <section key={group.shiftId ?? "none"} aria-label={historyGroupTitle(group)}>
              <div className="flex items-baseline justify-between gap-2">
                <h3 className="text-sm font-semibold text-gray-900 dark:text-gray-100">
                  {historyGroupTitle(group)}
                </h3>
                {canEdit && group.shiftId && (
                  <button
                    type="button"
                    className={rowButton}
                    onClick={() => setEditing({ kind: "add", group })}
                  >
                    <Plus className="h-3.5 w-3.5" aria-hidden="true" />
                    Add missed punch
                  </button>
                )}
              </div>
              {group.place && <p className="text-xs text-gray-600 dark:text-gray-300">{group.place}</p>}
              <ul className="mt-1.5 divide-y divide-gray-100 rounded-md border border-gray-200 dark:divide-gray-700 dark:border-gray-700">
                {group.events.map((event) => (
                  <PunchLine
                    key={event.id}
                    event={event}
                    zone={group.zone}
                    now={now}
                    canEdit={canEdit}
                    editing={editing?.kind === "move" && editing.event.id === event.id}
                    onEdit={() => setEditing({ kind: "move", event, zone: group.zone })}
                    onCancel={() => setEditing(null)}
                    onSave={(time) => {
                      const at = instantNear(event.occurred_at, time, group.zone);
                      if (at === null) setMessage("Enter the time as HH:MM");
                      else void run(() => adjustClockEvent(event.id, at));
                    }}
                    onDelete={() => remove(event, group.zone)}
                  />
                ))}
              </ul>
              {editing?.kind === "add" && editing.group.shiftId === group.shiftId && orgId && (
                <AddPunchForm
                  onCancel={() => setEditing(null)}
                  onSave={(type, time) => {
                    const at = instantNear(group.startAt ?? group.events[0].occurred_at, time, group.zone);
                    if (at === null) {
                      setMessage("Enter the time as HH:MM");
                      return;
                    }
                    const punch = { orgId, staffId, shiftId: group.shiftId, occurredAt: at };
                    void run(() => (type === "in" ? adminClockIn(punch) : adminClockOut(punch)));
                  }}
                />
              )}
            </section>
          ))}
        </div>
      )}
    </Modal>
  );
}

function PunchLine({
  event,
  zone,
  now,
  canEdit,
  editing,
  onEdit,
  onCancel,
  onSave,
  onDelete,
}: {
  event: HistoryEvent;
  zone: string;
  now: Date;
  canEdit: boolean;
  editing: boolean;
  onEdit: () => void;
  onCancel: () => void;
  onSave: (time: string) => void;
  onDelete: () => void;
}) {
  const deleted = isDeleted(event);
  const lines = correctionLines(event, zone);
  const diff = correctionDiff(event, zone) ?? (lines.length > 0 ? lines[0].diff : null);
  const who = (line: CorrectionLine) => `by ${line.by ?? "—"}${line.at ? ` ${timeAgo(line.at, now)}` : ""}`;
  const [time, setTime] = useState(() => wallTime(event.occurred_at, zone));
  const submit = (e: FormEvent) => {
    e.preventDefault();
    onSave(time);
  };
  return (
    <li className="px-3 py-2 text-sm" data-deleted={deleted || undefined}>
      <div className="flex items-center gap-3">
        <span
          className={`w-24 shrink-0 ${deleted ? "text-gray-500 line-through dark:text-gray-400" : "text-gray-700 dark:text-gray-200"}`}
        >
          {eventLabel(event.event_type)}
        </span>
        {editing ? (
          <form className="flex items-center gap-2" onSubmit={submit}>
            <input
              type="time"
              aria-label="New time"
              value={time}
              onChange={(e) => setTime(e.target.value)}
              className="rounded-md border border-gray-300 bg-white px-2 py-1 text-sm text-gray-900 dark:border-gray-600 dark:bg-gray-900 dark:text-gray-100"
            />
            <button type="submit" className={primaryButton}>
              Save
            </button>
            <button type="button" className={secondaryButton} onClick={onCancel}>
              Cancel
            </button>
          </form>
        ) : (
          <span
            className={`font-medium tabular-nums ${deleted ? "text-gray-500 line-through dark:text-gray-400" : "text-gray-900 dark:text-gray-100"}`}
          >
            {diff ?? wallTime(event.occurred_at, zone)}
          </span>
        )}
        {!deleted && !editing && canEdit && (
          <span className="ml-auto flex gap-1">
            <button
              type="button"
              className={rowButton}
              onClick={onEdit}
              aria-label={`Edit ${eventLabel(event.event_type).toLowerCase()}`}
            >
              <Pencil className="h-3.5 w-3.5" aria-hidden="true" />
              Edit
            </button>
            <button
              type="button"
              className={rowButton}
              onClick={onDelete}
              aria-label={`Delete ${eventLabel(event.event_type).toLowerCase()}`}
            >
              <Trash2 className="h-3.5 w-3.5" aria-hidden="true" />
              Delete
            </button>
          </span>
        )}
      </div>
      {lines.length === 1 && <p className={noteClass}>Corrected {who(lines[0])}</p>}
      {lines.length > 1 &&
        lines.map((line, i) => (
          <p key={i} className={noteClass}>
            {line.diff} {who(line)}
          </p>
        ))}
      {deleted && (
        <p className={noteClass}>
          Deleted by {event.deleted_by_name ?? "—"} {timeAgo(event.deleted_at, now)}
        </p>
      )}
    </li>
  );
}

function AddPunchForm({
  onCancel,
  onSave,
}: {
  onCancel: () => void;
  onSave: (type: "in" | "out", time: string) => void;
}) {
  const [type, setType] = useState<"in" | "out">("in");
  const [time, setTime] = useState("");
  return (
    <form
      className="mt-2 flex flex-wrap items-center gap-2 rounded-md bg-gray-50 px-3 py-2 dark:bg-gray-900"
      onSubmit={(e) => {
        e.preventDefault();
        onSave(type, time);
      }}
    >
      <label className="text-sm text-gray-700 dark:text-gray-200">
        <span className="sr-only">Punch</span>
        <select
          value={type}
          onChange={(e) => setType(e.target.value as "in" | "out")}
          className="rounded-md border border-gray-300 bg-white px-2 py-1 text-sm dark:border-gray-600 dark:bg-gray-800 dark:text-gray-100"
        >
          <option value="in">Clock in</option>
          <option value="out">Clock out</option>
        </select>
      </label>
      <input
        type="time"
        aria-label="Time of the missed punch"
        required
        value={time}
        onChange={(e) => setTime(e.target.value)}
        className="rounded-md border border-gray-300 bg-white px-2 py-1 text-sm text-gray-900 dark:border-gray-600 dark:bg-gray-800 dark:text-gray-100"
      />
      <button type="submit" className={primaryButton}>
        Add punch
      </button>
      <button type="button" className={secondaryButton} onClick={onCancel}>
        Cancel
      </button>
    </form>
  );
}
