// The staff page's request screens: what I have been told, offers to answer, open shifts to
// claim, my shifts to offer, asking for time off, and my requests with a way to withdraw them.
import { Bell } from "lucide-react";
import { useCallback, useEffect, useState, type FormEvent, type ReactNode } from "react";
import { todayInZone } from "../core/time";
import {
  answerOffer,
  askTimeOff,
  claimShift,
  listNotifications,
  loadRequests,
  markNotificationRead,
  offerShift,
  StaffRequestError,
  withdrawClaim,
  withdrawOffer,
  withdrawTimeOff,
} from "./api";
import { shiftDay, shiftHours } from "./model";
import {
  canWithdrawClaim,
  canWithdrawSwap,
  canWithdrawTimeOff,
  claimedShiftIds,
  claimStatusText,
  isOfferToAnswer,
  REQUEST_TEXT_LIMIT,
  swapStatusText,
  TIME_OFF_KINDS,
  timeOffProblem,
  timeOffStatusText,
} from "./requestsModel";
import type { MyRequests, RequestShift, StaffNotification, StaffSession } from "./types";

const card = "rounded-xl border border-gray-200 bg-white p-4 dark:border-gray-700 dark:bg-gray-800";
const input =
  "mt-1 block w-full rounded-lg border border-gray-300 bg-white px-3 py-2.5 text-base text-gray-900 dark:border-gray-600 dark:bg-gray-800 dark:text-gray-100";
const primary =
  "rounded-lg bg-blue-600 px-3 py-2 text-sm font-semibold text-white hover:bg-blue-700 disabled:opacity-60";
const secondary =
  "rounded-lg border border-gray-300 px-3 py-2 text-sm font-medium text-gray-800 hover:bg-gray-50 disabled:opacity-60 dark:border-gray-600 dark:text-gray-100 dark:hover:bg-gray-700";
const muted = "text-sm text-gray-600 dark:text-gray-300";

const shiftLine = (s: Pick<RequestShift, "start_at" | "end_at" | "timezone">) =>
  `${shiftDay(s)}, ${shiftHours(s)}`;

function Section({ id, title, children }: { id: string; title: string; children: ReactNode }) {
  return (
    <section aria-labelledby={id}>
      <h2 id={id} className="mb-2 text-base font-semibold text-gray-900 dark:text-gray-100">
        {title}
      </h2>
      {children}
    </section>
  );
}

export function StaffRequests({ session, onSignOut }: { session: StaffSession; onSignOut: () => void }) {
  const [data, setData] = useState<MyRequests | null>(null);
  const [notes, setNotes] = useState<StaffNotification[]>([]);
  const [busy, setBusy] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState<string | null>(null);
  const token = session.token;

  const load = useCallback(async () => {
    try {
      const [requests, list] = await Promise.all([loadRequests(token), listNotifications(token)]);
      setData(requests);
      setNotes(list);
    } catch (e) {
      if (e instanceof StaffRequestError && e.status === 401) onSignOut();
      else console.error("Failed to load requests", e);
    }
  }, [token, onSignOut]);

  useEffect(() => {
    void load();
  }, [load]);

  const act = async (key: string, action: () => Promise<unknown>, success: string) => {
    setBusy(key);
    setError(null);
    setDone(null);
    try {
      await action();
      setDone(success);
      await load();
    } catch (e) {
      setError(e instanceof Error ? e.message : "Something went wrong");
    } finally {
      setBusy(null);
    }
  };

  if (!data) return null;
  const today = todayInZone();
  const offers = data.swaps.filter(isOfferToAnswer);
  const claimed = claimedShiftIds(data.claims);
  const offered = new Set(data.swaps.filter(canWithdrawSwap).map((s) => s.shift_id));
  const openShifts = data.open_shifts.filter((s) => !claimed.has(s.id));

  return (
    <div className="space-y-5">
      {(error || done) && (
        <p
          role={error ? "alert" : "status"}
          className={`rounded-lg px-3 py-2 text-sm ${
            error
              ? "bg-red-50 text-red-800 dark:bg-red-950/60 dark:text-red-200"
              : "bg-green-50 text-green-800 dark:bg-green-950/60 dark:text-green-200"
          }`}
        >
          {error ?? done}
        </p>
      )}

      {notes.length > 0 && (
        <Section id="notes-heading" title="Notifications">
          <ul className="space-y-2">
            {notes.slice(0, 10).map((n) => (
              <li key={n.id} className={card}>
                <button
                  type="button"
                  className="flex w-full items-start gap-2 text-left"
                  onClick={() => {
                    if (n.read_at) return;
                    void markNotificationRead(token, n.id)
                      .then(load)
                      .catch(() => {});
                  }}
                >
                  <Bell
                    className={`mt-0.5 h-4 w-4 shrink-0 ${n.read_at ? "text-gray-400" : "text-blue-600 dark:text-blue-400"}`}
                    aria-hidden="true"
                  />
                  <span>
                    <span
                      className={`block text-sm ${n.read_at ? "text-gray-700 dark:text-gray-200" : "font-semibold text-gray-900 dark:text-gray-100"}`}
                    >
                      {n.title}
                    </span>
                    {n.body && <span className={`block ${muted}`}>{n.body}</span>}
                  </span>
                </button>
              </li>
            ))}
          </ul>
        </Section>
      )}

      {offers.length > 0 && (
        <Section id="offers-heading" title="Shifts offered to you">
          <ul className="space-y-2">
            {offers.map((swap) => (
              <li key={swap.id} className={card}>
                <p className="font-medium text-gray-900 dark:text-gray-100">
                  {shiftLine({
                    start_at: swap.shift_start_at,
                    end_at: swap.shift_end_at,
                    timezone: swap.timezone,
                  })}
                </p>
                <p className={muted}>
                  From {swap.requester_name}
                  {swap.location_name && ` · ${swap.location_name}`}
                </p>
                {swap.note && <p className={`${muted} italic`}>"{swap.note}"</p>}
                <div className="mt-3 flex gap-2">
                  <button
                    type="button"
                    className={primary}
                    disabled={busy !== null}
                    onClick={() =>
                      void act(
                        swap.id,
                        () => answerOffer(token, swap.id, true),
                        "Accepted — a manager confirms it.",
                      )
                    }
                  >
                    Accept
                  </button>
                  <button
                    type="button"
                    className={secondary}
                    disabled={busy !== null}
                    onClick={() =>
                      void act(swap.id, () => answerOffer(token, swap.id, false), "Offer declined.")
                    }
                  >
                    Decline
                  </button>
                </div>
              </li>
            ))}
          </ul>
        </Section>
      )}

      <Section id="open-heading" title="Open shifts">
        {openShifts.length === 0 ? (
          <p className={muted}>No open shifts to claim right now.</p>
        ) : (
          <ul className="space-y-2">
            {openShifts.map((shift) => (
              <li key={shift.id} className={`${card} flex items-center justify-between gap-3`}>
                <div>
                  <p className="font-medium text-gray-900 dark:text-gray-100">{shiftLine(shift)}</p>
                  {shift.location_name && <p className={muted}>{shift.location_name}</p>}
                </div>
                <button
                  type="button"
                  className={primary}
                  disabled={busy !== null}
                  onClick={() =>
                    void act(
                      shift.id,
                      () => claimShift(token, shift.id, null),
                      "Claim sent — a manager decides.",
                    )
                  }
                >
                  Claim
                </button>
              </li>
            ))}
          </ul>
        )}
      </Section>

      <Section id="mine-heading" title="Offer one of my shifts">
        {data.my_shifts.length === 0 ? (
          <p className={muted}>No upcoming shifts to offer.</p>
        ) : (
          <ul className="space-y-2">
            {data.my_shifts.map((shift) => (
              <li key={shift.id} className={`${card} flex items-center justify-between gap-3`}>
                <div>
                  <p className="font-medium text-gray-900 dark:text-gray-100">{shiftLine(shift)}</p>
                  {shift.location_name && <p className={muted}>{shift.location_name}</p>}
                </div>
                {offered.has(shift.id) ? (
                  <span className={muted}>Offered</span>
                ) : (
                  <button
                    type="button"
                    className={secondary}
                    disabled={busy !== null}
                    onClick={() =>
                      void act(
                        shift.id,
                        () => offerShift(token, shift.id, null),
                        "Offered to your colleagues — the first to accept takes it once a manager approves.",
                      )
                    }
                  >
                    Offer
                  </button>
                )}
              </li>
            ))}
          </ul>
        )}
      </Section>

      {data.time_off_enabled && (
        <TimeOffForm
          today={today}
          busy={busy !== null}
          onSubmit={(ask) => act("time-off", () => askTimeOff(token, ask), "Time off requested.")}
        />
      )}

      <Section id="requests-heading" title="My requests">
        {data.time_off.length + data.swaps.filter((s) => s.mine).length + data.claims.length === 0 ? (
          <p className={muted}>Nothing asked yet.</p>
        ) : (
          <ul className="space-y-2">
            {data.time_off.map((t) => (
              <RequestLine
                key={t.id}
                title={`Time off · ${t.start_date === t.end_date ? t.start_date : `${t.start_date} – ${t.end_date}`}`}
                status={timeOffStatusText(t.status)}
                detail={t.manager_note ? `Manager: ${t.manager_note}` : null}
                onWithdraw={
                  canWithdrawTimeOff(t, today)
                    ? () => void act(t.id, () => withdrawTimeOff(token, t.id), "Time off withdrawn.")
                    : null
                }
                busy={busy !== null}
              />
            ))}
            {data.swaps
              .filter((s) => s.mine)
              .map((s) => (
                <RequestLine
                  key={s.id}
                  title={`Offer · ${shiftLine({ start_at: s.shift_start_at, end_at: s.shift_end_at, timezone: s.timezone })}`}
                  status={swapStatusText(s.status)}
                  detail={s.target_name ? `To ${s.target_name}` : null}
                  onWithdraw={
                    canWithdrawSwap(s)
                      ? () => void act(s.id, () => withdrawOffer(token, s.id), "Offer withdrawn.")
                      : null
                  }
                  busy={busy !== null}
                />
              ))}
            {data.claims.map((c) => (
              <RequestLine
                key={c.id}
                title={`Claim · ${shiftLine(c)}`}
                status={claimStatusText(c.status)}
                detail={c.location_name}
                onWithdraw={
                  canWithdrawClaim(c)
                    ? () => void act(c.id, () => withdrawClaim(token, c.id), "Claim withdrawn.")
                    : null
                }
                busy={busy !== null}
              />
            ))}
          </ul>
        )}
      </Section>
    </div>
  );
}

function RequestLine(props: {
  title: string;
  status: string;
  detail: string | null;
  onWithdraw: (() => void) | null;
  busy: boolean;
}) {
  return (
    <li className={`${card} flex items-center justify-between gap-3`}>
      <div className="min-w-0">
        <p className="text-sm font-medium text-gray-900 dark:text-gray-100">{props.title}</p>
        <p className={muted}>
          {props.status}
          {props.detail && ` · ${props.detail}`}
        </p>
      </div>
      {props.onWithdraw && (
        <button type="button" className={secondary} disabled={props.busy} onClick={props.onWithdraw}>
          Withdraw
        </button>
      )}
    </li>
  );
}

function TimeOffForm({
  today,
  busy,
  onSubmit,
}: {
  today: string;
  busy: boolean;
  onSubmit: (ask: {
    start_date: string;
    end_date: string;
    kind: string;
    reason: string | null;
  }) => Promise<void>;
}) {
  const [start, setStart] = useState(today);
  const [end, setEnd] = useState(today);
  const [kind, setKind] = useState("vacation");
  const [reason, setReason] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    const found = timeOffProblem(start, end, reason, today);
    setProblem(found);
    if (found) return;
    await onSubmit({
      start_date: start,
      end_date: end,
      kind,
      reason: reason.trim() === "" ? null : reason.trim(),
    });
    setReason("");
  };
  return (
    <Section id="time-off-heading" title="Ask for time off">
      <form className={`${card} space-y-3`} onSubmit={(e) => void submit(e)}>
        <div className="grid grid-cols-2 gap-2">
          <label className="block text-sm font-medium text-gray-800 dark:text-gray-100">
            First day
            <input
              className={input}
              type="date"
              required
              value={start}

              onChange={(e) => setStart(e.target.value)}
            />
          </label>
          <label className="block text-sm font-medium text-gray-800 dark:text-gray-100">
            Last day
            <input
              className={input}
              type="date"
              required
              value={end}

              onChange={(e) => setEnd(e.target.value)}
            />
          </label>
        </div>
        <label className="block text-sm font-medium text-gray-800 dark:text-gray-100">
          Kind
          <select className={input} value={kind} onChange={(e) => setKind(e.target.value)}>
            {TIME_OFF_KINDS.map((k) => (
              <option key={k.value} value={k.value}>
                {k.label}
              </option>
            ))}
          </select>
        </label>
        <label className="block text-sm font-medium text-gray-800 dark:text-gray-100">
          Reason (optional)
          <textarea
            className={input}
            rows={2}
            maxLength={REQUEST_TEXT_LIMIT}
            value={reason}
            onChange={(e) => setReason(e.target.value)}
          />
        </label>
        {problem && (
          <p role="alert" className="text-sm text-red-700 dark:text-red-300">
            {problem}
          </p>
        )}
        <button type="submit" className={`${primary} w-full py-3`} disabled={busy}>
          Ask for time off
        </button>
      </form>
    </Section>
  );
}
