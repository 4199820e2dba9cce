import { useState, type FormEvent } from "react";
import { Link, useNavigate, useSearchParams } from "react-router";
import { errorText } from "../dialogs/errorText";
import { AccountLayout } from "./AccountLayout";
import { registerOrg, resendVerification, verifyEmail } from "./api";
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
import { finishRegistration } from "./signIn";
import { useCountdown } from "./useCountdown";

const RESEND_SECONDS = 60;

export default function SignupPage() {
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const verifyParam = params.get("verify");
  const [step, setStep] = useState<"form" | "verify">(verifyParam !== null ? "verify" : "form");
  const [orgName, setOrgName] = useState("");
  const [fullName, setFullName] = useState("");
  const [email, setEmail] = useState(verifyParam ?? "");
  const [password, setPassword] = useState("");
  const [code, setCode] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [info, setInfo] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [countdown, startCountdown] = useCountdown();

  async function register(event: FormEvent) {
    event.preventDefault();
    setError(null);
    setBusy(true);
    try {
      const answer = await registerOrg({ org_name: orgName, full_name: fullName, email, password });
      if (answer.requires_verification === true || !answer.token) {
        setStep("verify");
        startCountdown(RESEND_SECONDS);
        setBusy(false);
        return;
      }
      navigate(await finishRegistration({ ...answer, token: answer.token }), { replace: true });
    } catch (failure) {
      setError(errorText(failure, "Signup failed"));
      setBusy(false);
    }
  }

  async function verify(event: FormEvent) {
    event.preventDefault();
    if (!isCompleteCode(code)) return;
    setError(null);
    setInfo(null);
    setBusy(true);
    try {
      const answer = await verifyEmail(email, code);
      navigate(await finishRegistration(answer), { replace: true });
    } catch (failure) {
      setError(errorText(failure, "Verification failed"));
      setBusy(false);
    }
  }

  async function resend() {
    setError(null);
    setInfo(null);
    try {
      await resendVerification(email);
      setInfo("A new code is on its way. Check your inbox.");
      startCountdown(RESEND_SECONDS);
    } catch {
      setError("Could not resend the code. Please try again.");
    }
  }

  const layout = {
    slogan: ["Get your team", "up and running."] as [string, string],
    text: "Create your organisation in seconds and start building rosters today.",
  };

  if (step === "verify") {
    return (
      <AccountLayout {...layout}>
        <FormHeading title="Check your email">
          We sent a 6-digit verification code to{" "}
          <span className="font-medium text-gray-900 dark:text-gray-100">{email}</span>. Enter it below to
          activate your account.
        </FormHeading>
        <form onSubmit={verify} className="space-y-4">
          <CodeField label="Verification code" value={code} onChange={setCode} />
          {error !== null && <FormAlert>{error}</FormAlert>}
          {info !== null && <FormInfo>{info}</FormInfo>}
          <SubmitButton
            busy={busy}
            label="Verify email"
            busyLabel="Verifying…"
            disabled={!isCompleteCode(code)}
          />
        </form>
        <ResendLine seconds={countdown} onResend={resend} />
        <p className="mt-4 text-center text-sm">
          <Link to="/login" className={linkClass}>
            Back to sign in
          </Link>
        </p>
      </AccountLayout>
    );
  }

  return (
    <AccountLayout {...layout}>
      <FormHeading title="Create your account">
        Set up your organisation to get started with Rotaly Scheduling.
      </FormHeading>
      <form onSubmit={register} className="space-y-4">
        <TextField
          label="Organisation name"
          autoComplete="organization"
          placeholder="Harbour Care Services"
          required
          value={orgName}
          onChange={setOrgName}
        />
        <TextField
          label="Your name"
          autoComplete="name"
          placeholder="Alex Morgan"
          required
          value={fullName}
          onChange={setFullName}
        />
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
          autoComplete="new-password"
          placeholder="At least 8 characters"
          minLength={8}
          required
          value={password}
          onChange={setPassword}
        />
        {error !== null && <FormAlert>{error}</FormAlert>}
        <SubmitButton busy={busy} label="Create account" busyLabel="Creating account…" />
      </form>
      <p className="mt-6 text-center text-sm text-gray-600 dark:text-gray-400">
        Already have an account?{" "}
        <Link to="/login" className={linkClass}>
          Sign in
        </Link>
      </p>
    </AccountLayout>
  );
}
