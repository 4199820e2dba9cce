// The phone-sized staff page: sign in, today's shifts, the clock with the phone's position, a
// ticking late banner and missed shifts to explain.
import { AlertTriangle, Clock, LogOut, MapPin } from "lucide-react";
import { useCallback, useEffect, useState, type FormEvent } from "react";
import { useNow, usePoll } from "../attendance/hooks";
import {
  currentPosition,
  explain,
  loadToday,
  punch,
  signIn,
  StaffRequestError,
  storedSession,
  storeSession,
} from "./api";
import {
  clockActions,
  EXPLANATION_LIMIT,
  lateMinutesNow,
  REASONS,
  refusalText,
  shiftDay,
  shiftHours,
  shiftToClockInto,
} from "./model";
import { StaffRequests } from "./StaffRequests";
import type { MissedShift, PunchType, StaffSession, StaffToday } from "./types";

const input =
  "mt-1 block w-full rounded-lg border border-gray-300 bg-white px-3 py-2.5 text-base text-gray-900 placeholder:text-gray-500 dark:border-gray-600 dark:bg-gray-800 dark:text-gray-100 dark:placeholder:text-gray-400";
const bigButton =
  "flex w-full items-center justify-center gap-2 rounded-xl px-4 py-3.5 text-base font-semibold shadow-sm disabled:cursor-not-allowed disabled:opacity-60";
const card = "rounded-xl border border-gray-200 bg-white p-4 dark:border-gray-700 dark:bg-gray-800";

function message(error: unknown): string {
  if (error instanceof StaffRequestError) return refusalText(error.message, error.distanceM, error.radiusM);
  return error instanceof Error ? error.message : "Something went wrong";
}

export function StaffApp() {
  const [session, setSession] = useState<StaffSession | null>(storedSession);
  const signOut = () => {
    storeSession(null);
    setSession(null);
  };
  return (
    <div className="mx-auto min-h-full max-w-[360px] px-4 py-5">
      {session === null ? (
        <SignIn
          onSignedIn={(s) => {
            storeSession(s);
            setSession(s);
          }}
        />
      ) : (
        <Today session={session} onSignOut={signOut} />
      )}
    </div>
  );
}

function SignIn({ onSignedIn }: { onSignedIn: (session: StaffSession) => void }) {
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setBusy(true);
    setError(null);
    try {
      onSignedIn(await signIn(email, password));
    } catch (err) {
      setError(message(err));
      setBusy(false);
    }
  };
  return (
    <main>
      <h1 className="text-2xl font-semibold text-gray-900 dark:text-gray-100">Rotaly clock</h1>
      <p className="mt-1 text-sm text-gray-600 dark:text-gray-300">Sign in with your staff login.</p>
      <form className="mt-6 space-y-4" onSubmit={(e) => void submit(e)}>
        <label className="block text-sm font-medium text-gray-800 dark:text-gray-100">
          Email
          <input
            className={input}
            type="email"
            autoComplete="username"
            required
            value={email}
            onChange={(e) => setEmail(e.target.value)}
          />
        </label>
        <label className="block text-sm font-medium text-gray-800 dark:text-gray-100">
          Password
          <input
            className={input}
            type="password"
            autoComplete="current-password"
            required
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
        </label>
        {error && (
          <p role="alert" className="text-sm text-red-700 dark:text-red-300">
            {error}
          </p>
        )}
        <button
          type="submit"
          disabled={busy}
          className={`${bigButton} bg-blue-600 text-white hover:bg-blue-700`}
        >
          {busy ? "Signing in…" : "Sign in"}
        </button>
      </form>
    </main>
  );
}

function Today({ session, onSignOut }: { session: StaffSession; onSignOut: () => void }) {
  const [today, setToday] = useState<StaffToday | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);
  const now = useNow(1_000);

  const load = useCallback(async () => {
    try {
      setToday(await loadToday(session.token));
      setLoadError(null);
    } catch (error) {
      if (error instanceof StaffRequestError && error.status === 401) onSignOut();
      else setLoadError(message(error));
    }
  }, [session.token, onSignOut]);

  useEffect(() => {
    void load();
  }, [load]);
  usePoll(() => void load(), 30_000);

  const doPunch = async (type: PunchType) => {
    if (!today) return;
    setBusy(true);
    setRefusal(null);
    const shift = type === "clock_in" ? shiftToClockInto(today.shifts, new Date()) : null;
    const shiftId = type === "clock_in" ? (shift?.id ?? null) : (today.current_shift_id ?? null);
    // Breaks are never fenced; clocking in and out send where the phone is.
    const position = type === "clock_in" || type === "clock_out" ? await currentPosition() : null;
    try {
      await punch(session.token, { eventType: type, shiftId, position });
      await load();
    } catch (error) {
      setRefusal(message(error));
    } finally {
      setBusy(false);
    }
  };

  const late = today && !today.clocked_in ? lateMinutesNow(today.shifts, now) : null;

  return (
    <main className="space-y-4">
      <header className="flex items-center justify-between">
        <div>
          <p className="text-sm text-gray-600 dark:text-gray-300">Signed in as</p>
          <h1 className="text-lg font-semibold text-gray-900 dark:text-gray-100">{session.full_name}</h1>
        </div>
        <button
          type="button"
          onClick={onSignOut}
          className="inline-flex items-center gap-1 rounded-lg px-2 py-1.5 text-sm text-gray-700 hover:bg-gray-100 dark:text-gray-200 dark:hover:bg-gray-800"
        >
          <LogOut className="h-4 w-4" aria-hidden="true" />
          Sign out
        </button>
      </header>

      {loadError && (
        <p role="alert" className="text-sm text-red-700 dark:text-red-300">
          {loadError}
        </p>
      )}

      {late && (
        <div
          role="status"
          className="flex items-start gap-2 rounded-xl border border-amber-300 bg-amber-50 p-3 text-amber-900 dark:border-amber-700 dark:bg-amber-950/50 dark:text-amber-100"
        >
          <AlertTriangle className="mt-0.5 h-5 w-5 shrink-0" aria-hidden="true" />
          <div>
            <p className="font-semibold">Late · {late.minutes} min</p>
            <p className="text-sm">
              Your shift started at {shiftHours(late.shift).split(" – ")[0]}. Clock in when you arrive.
            </p>
          </div>
        </div>
      )}

      {today && (
        <section className={card} aria-label="Clock">
          <p className="flex items-center gap-2 text-sm font-medium text-gray-700 dark:text-gray-200">
            <Clock className="h-4 w-4" aria-hidden="true" />
            {today.on_break ? "On break" : today.clocked_in ? "Clocked in" : "Not clocked in"}
          </p>
          {!today.clock_enabled ? (
            <p className="mt-2 text-sm text-gray-600 dark:text-gray-300">
              Clocking from the app is switched off for your workplace.
            </p>
          ) : (
            <div className="mt-3 space-y-2">
              {clockActions(today).map((action) => (
                <button
                  key={action.type}
                  type="button"
                  disabled={busy}
                  onClick={() => void doPunch(action.type)}
                  className={`${bigButton} ${
                    action.type === "clock_in"
                      ? "bg-green-700 text-white hover:bg-green-800"
                      : action.type === "clock_out"
                        ? "bg-gray-900 text-white hover:bg-gray-800 dark:bg-gray-100 dark:text-gray-900 dark:hover:bg-white"
                        : "border border-amber-400 bg-amber-50 text-amber-900 hover:bg-amber-100 dark:border-amber-600 dark:bg-amber-950/50 dark:text-amber-100"
                  }`}
                >
                  {busy ? "Working…" : action.label}
                </button>
              ))}
            </div>
          )}
          {refusal && (
            <p
              role="alert"
              className="mt-3 rounded-lg bg-red-50 px-3 py-2 text-sm text-red-800 dark:bg-red-950/60 dark:text-red-200"
            >
              {refusal}
            </p>
          )}
        </section>
      )}

      {today && (
        <section aria-labelledby="today-heading">
          <h2 id="today-heading" className="mb-2 text-base font-semibold text-gray-900 dark:text-gray-100">
            Today's shifts
          </h2>
          {today.shifts.length === 0 ? (
            <p className="text-sm text-gray-600 dark:text-gray-300">No shifts today.</p>
          ) : (
            <ul className="space-y-2">
              {today.shifts.map((shift) => (
                <li key={shift.id} className={card}>
                  <p className="font-medium text-gray-900 dark:text-gray-100">{shiftHours(shift)}</p>
                  {(shift.location_name || shift.client_name) && (
                    <p className="mt-0.5 flex items-center gap-1 text-sm text-gray-600 dark:text-gray-300">
                      <MapPin className="h-3.5 w-3.5 shrink-0" aria-hidden="true" />
                      {[shift.client_name, shift.location_name].filter(Boolean).join(" · ")}
                    </p>
                  )}
                </li>
              ))}
            </ul>
          )}
        </section>
      )}

      {today && today.missed.length > 0 && (
        <section aria-labelledby="missed-heading">
          <h2 id="missed-heading" className="mb-2 text-base font-semibold text-gray-900 dark:text-gray-100">
            Missed shifts
          </h2>
          <ul className="space-y-2">
            {today.missed.map((flag) => (
              <MissedCard key={flag.id} flag={flag} token={session.token} onSent={() => void load()} />
            ))}
          </ul>
        </section>
      )}

      {today && <StaffRequests session={session} onSignOut={onSignOut} />}
    </main>
  );
}

function MissedCard({ flag, token, onSent }: { flag: MissedShift; token: string; onSent: () => void }) {
  const [code, setCode] = useState("");
  const [words, setWords] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const answered = flag.staff_responded_at !== null;
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setBusy(true);
    setError(null);
    try {
      await explain(token, flag, code, words);
      onSent();
    } catch (err) {
      setError(message(err));
    } finally {
      setBusy(false);
    }
  };
  const place = [flag.client_name, flag.location_name].filter(Boolean).join(" · ");
  return (
    <li className={card}>
      <p className="font-medium text-gray-900 dark:text-gray-100">
        {shiftDay(flag)}, {shiftHours(flag)}
      </p>
      {place && <p className="text-sm text-gray-600 dark:text-gray-300">{place}</p>}
      {answered ? (
        <p className="mt-2 text-sm text-gray-700 dark:text-gray-200">
          Explanation sent:{" "}
          {REASONS.find((r) => r.value === flag.staff_reason_code)?.label ?? flag.staff_reason_code}
          {flag.staff_reason && ` — ${flag.staff_reason}`}
        </p>
      ) : (
        <form className="mt-3 space-y-3" onSubmit={(e) => void submit(e)}>
          <label className="block text-sm font-medium text-gray-800 dark:text-gray-100">
            What happened?
            <select className={input} required value={code} onChange={(e) => setCode(e.target.value)}>
              <option value="">Choose a reason</option>
              {REASONS.map((r) => (
                <option key={r.value} value={r.value}>
                  {r.label}
                </option>
              ))}
            </select>
          </label>
          <label className="block text-sm font-medium text-gray-800 dark:text-gray-100">
            In your own words (optional)
            <textarea
              className={input}
              rows={3}
              maxLength={EXPLANATION_LIMIT}
              value={words}
              onChange={(e) => setWords(e.target.value)}
            />
          </label>
          {error && (
            <p role="alert" className="text-sm text-red-700 dark:text-red-300">
              {error}
            </p>
          )}
          <button
            type="submit"
            disabled={busy || code === ""}
            className={`${bigButton} bg-blue-600 text-white hover:bg-blue-700`}
          >
            {busy ? "Sending…" : "Send explanation"}
          </button>
        </form>
      )}
    </li>
  );
}
