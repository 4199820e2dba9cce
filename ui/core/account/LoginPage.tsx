import { useState, type FormEvent } from "react";
import { Link, useNavigate } from "react-router";
import { errorText } from "../dialogs/errorText";
import { AccountLayout } from "./AccountLayout";
import { desktopLogin } from "./api";
import { FormAlert, FormHeading, PasswordField, SubmitButton, TextField, linkClass } from "./FormParts";
import { finishSignIn } from "./signIn";

/** The address of the verify step for a sign-in refused until the e-mail is verified. */
export function verifyLinkFor(email: string): string {
  return `/signup?verify=${encodeURIComponent(email)}`;
}

export default function LoginPage() {
  const navigate = useNavigate();
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  async function submit(event: FormEvent) {
    event.preventDefault();
    setError(null);
    setBusy(true);
    try {
      const answer = await desktopLogin(email, password);
      navigate(await finishSignIn(answer), { replace: true });
    } catch (failure) {
      setError(errorText(failure, "Login failed"));
      setBusy(false);
    }
  }

  return (
    <AccountLayout
      slogan={["Workforce scheduling,", "beautifully simple."]}
      text="Build rosters, manage availability and track who's in — all in one place."
    >
      <FormHeading title="Welcome back">Sign in to your Rotaly Scheduling account to continue.</FormHeading>
      <form onSubmit={submit} className="space-y-4">
        <TextField
          label="Email"
          type="email"
          autoComplete="email"
          placeholder="you@company.com"
          required
          value={email}
          onChange={setEmail}
        />
        <PasswordField
          label="Password"
          autoComplete="current-password"
          placeholder="••••••••"
          required
          value={password}
          onChange={setPassword}
          trailing={
            <Link to="/forgot-password" className={`text-xs ${linkClass}`}>
              Forgot password?
            </Link>
          }
        />
        {error !== null && (
          <FormAlert>
            {error}
            {/verify your email/i.test(error) && (
              <>
                {" "}
                <Link to={verifyLinkFor(email)} className="font-semibold underline">
                  Enter verification code
                </Link>
              </>
            )}
          </FormAlert>
        )}
        <SubmitButton busy={busy} label="Sign in" busyLabel="Signing in…" />
      </form>
      <p className="mt-6 text-center text-sm text-gray-600 dark:text-gray-400">
        New to Rotaly Scheduling?{" "}
        <Link to="/signup" className={linkClass}>
          Create an account
        </Link>
      </p>
    </AccountLayout>
  );
}
