import { useState, type FormEvent } from "react";
import { Link, useNavigate } from "react-router";
import { errorText } from "../dialogs/errorText";
import { AccountLayout } from "./AccountLayout";
import { requestPasswordReset, resetPassword } from "./api";
import { isCompleteCode } from "./codes";
import {
  CodeField,
  FormAlert,
  FormHeading,
  FormInfo,
  PasswordField,
  SubmitButton,
  TextField,
  linkClass,
} from "./FormParts";
import { ResendLine } from "./ResendLine";
import { useCountdown } from "./useCountdown";

const RESEND_SECONDS = 60;

export default function ForgotPasswordPage() {
  const navigate = useNavigate();
  const [step, setStep] = useState<"request" | "reset">("request");
  const [email, setEmail] = useState("");
  const [code, setCode] = useState("");
  const [newPassword, setNewPassword] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [info, setInfo] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [countdown, startCountdown] = useCountdown();

  async function sendCode(event: FormEvent) {
    event.preventDefault();
    setError(null);
    setBusy(true);
    try {
      await requestPasswordReset(email);
      setStep("reset");
      startCountdown(RESEND_SECONDS);
    } catch (failure) {
      setError(errorText(failure, "Could not send the reset code"));
    }
    setBusy(false);
  }

  async function reset(event: FormEvent) {
    event.preventDefault();
    if (!isCompleteCode(code)) return;
    setError(null);
    setInfo(null);
    setBusy(true);
    try {
      await resetPassword(email, code, newPassword);
      navigate("/login", { replace: true });
    } catch (failure) {
      setError(errorText(failure, "Could not reset your password"));
      setBusy(false);
    }
  }

  async function resend() {
    setError(null);
    setInfo(null);
    try {
      await requestPasswordReset(email);
      setInfo("A new code is on its way. Check your inbox.");
      startCountdown(RESEND_SECONDS);
    } catch {
      setError("Could not resend the code. Please try again.");
    }
  }

  return (
    <AccountLayout
      slogan={["Let's get you", "back in."]}
      text="We'll email you a code so you can set a new password."
      showFeatures={false}
    >
      {step === "request" ? (
        <>
          <FormHeading title="Forgot your password?">
            Enter your email and we'll send you a code to reset your password.
          </FormHeading>
          <form onSubmit={sendCode} className="space-y-4">
            <TextField
              label="Email"
              type="email"
              autoComplete="email"
              placeholder="you@company.com"
              autoFocus
              required
              value={email}
              onChange={setEmail}
            />
            {error !== null && <FormAlert>{error}</FormAlert>}
            <SubmitButton busy={busy} label="Send reset code" busyLabel="Sending…" />
          </form>
        </>
      ) : (
        <>
          <FormHeading title="Check your email">
            If an account exists for{" "}
            <span className="font-medium text-gray-900 dark:text-gray-100">{email}</span>, we've sent a
            6-digit reset code. Enter it below with your new password.
          </FormHeading>
          <form onSubmit={reset} className="space-y-4">
            <CodeField label="Reset code" value={code} onChange={setCode} />
            <PasswordField
              label="New password"
              autoComplete="new-password"
              placeholder="At least 6 characters"
              minLength={6}
              required
              value={newPassword}
              onChange={setNewPassword}
            />
            {error !== null && <FormAlert>{error}</FormAlert>}
            {info !== null && <FormInfo>{info}</FormInfo>}
            <SubmitButton
              busy={busy}
              label="Reset password"
              busyLabel="Resetting…"
              disabled={!isCompleteCode(code)}
            />
          </form>
          <ResendLine seconds={countdown} onResend={resend} />
        </>
      )}
      <p className="mt-4 text-center text-sm">
        <Link to="/login" className={linkClass}>
          Back to sign in
        </Link>
      </p>
    </AccountLayout>
  );
}
