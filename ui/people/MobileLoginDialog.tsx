// A staff member's access to the mobile app: a new login with a temporary password, an
// invitation to an account they already have elsewhere, or a new password for their login.
import { Eye, EyeOff, LogIn, Mail } from "lucide-react";
import { useEffect, useId, useState } from "react";
import { Modal, ModalField, modalInputClass } from "../core/dialogs/Modal";
import { inviteExistingUser, provisionLogin, resetStaffPassword } from "./api";
import {
  firstWord,
  loginActionLabel,
  loginExplanation,
  loginProblem,
  loginSuccessText,
  loginTitle,
  NO_ACCOUNT_TEXT,
  SUCCESS_DELAY_MS,
} from "./login";
import { primaryButton, secondaryButton } from "./parts";
import type { LoginMode, Staff } from "./types";

export interface MobileLoginDialogProps {
  person: Staff;
  onClose: () => void;
  /** After the success view: the directory closes the dialog and reloads. */
  onDone: () => void;
}

export function MobileLoginDialog({ person, onClose, onDone }: MobileLoginDialogProps) {
  const hasLogin = Boolean(person.user_id);
  const [mode, setMode] = useState<LoginMode>(hasLogin ? "reset" : "create");
  const [email, setEmail] = useState(person.email ?? "");
  const [password, setPassword] = useState("");
  const [showPassword, setShowPassword] = useState(false);
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [success, setSuccess] = useState<string | null>(null);
  const formId = useId();
  const shareHintId = useId();

  useEffect(() => {
    if (success === null) return;
    const timer = window.setTimeout(onDone, SUCCESS_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [success, onDone]);

  const switchMode = (next: LoginMode) => {
    setMode(next);
    setError(null);
  };

  const submit = async () => {
    const problem = loginProblem(mode, email, password);
    if (problem) {
      setError(problem);
      return;
    }
    setSending(true);
    setError(null);
    try {
      if (mode === "reset") {
        await resetStaffPassword(person.id, password);
      } else if (mode === "create") {
        await provisionLogin(person.id, email.trim(), password);
      } else {
        const answer = await inviteExistingUser(person.id, email.trim());
        if (!answer?.invited_user_found) {
          setError(NO_ACCOUNT_TEXT);
          return;
        }
      }
      setSuccess(loginSuccessText(mode, email));
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      setSending(false);
    }
  };

  return (
    <Modal
      title={loginTitle(mode)}
      subtitle={person.full_name}
      width="md"
      closeOnEscape={false}
      onClose={onClose}
      footer={
        <>
          <button type="button" className={secondaryButton} onClick={onClose}>
            Cancel
          </button>
          {success === null && (
            <button type="submit" form={formId} className={primaryButton} disabled={sending}>
              {sending ? "Saving…" : loginActionLabel(mode)}
            </button>
          )}
        </>
      }
    >
      {success !== null ? (
        <div role="status" className="flex flex-col items-center gap-3 py-6 text-center">
          <span className="flex h-12 w-12 items-center justify-center rounded-full bg-green-100 text-green-700 dark:bg-green-900/50 dark:text-green-300">
            {mode === "invite" ? (
              <Mail className="h-6 w-6" aria-hidden="true" />
            ) : (
              <LogIn className="h-6 w-6" aria-hidden="true" />
            )}
          </span>
          <p className="text-sm font-medium text-gray-800 dark:text-gray-100">{success}</p>
        </div>
      ) : (
        <form
          id={formId}
          noValidate
          className="space-y-4 text-sm"
          onSubmit={(e) => {
            e.preventDefault();
            if (!sending) void submit();
          }}
          onKeyDown={(e) => {
            // Enter in a field sends, whichever submit button the browser would pick.
            if (e.key === "Enter" && e.target instanceof HTMLInputElement) {
              e.preventDefault();
              if (!sending) void submit();
            }
          }}
        >
          {mode !== "reset" && (
            <div
              role="group"
              aria-label="Login type"
              className="grid grid-cols-2 rounded-lg border border-gray-200 bg-gray-100 p-0.5 dark:border-gray-700 dark:bg-gray-900"
            >
              {(["create", "invite"] as const).map((m) => (
                <button
                  key={m}
                  type="button"
                  aria-pressed={mode === m}
                  onClick={() => switchMode(m)}
                  className={`rounded-md px-2 py-1.5 text-xs font-medium ${
                    mode === m
                      ? "bg-white text-gray-900 shadow-sm dark:bg-gray-700 dark:text-white"
                      : "text-gray-600 hover:text-gray-900 dark:text-gray-300 dark:hover:text-white"
                  }`}
                >
                  {m === "create" ? " Create new login" : " Invite existing user"}
                </button>
              ))}
            </div>
          )}
          <p className="text-gray-600 dark:text-gray-300">{loginExplanation(mode, person.full_name)}</p>
          {mode === "reset" ? (
            <p className="rounded-md bg-gray-50 p-2 text-xs text-gray-600 dark:bg-gray-900 dark:text-gray-300">
              Current email is kept. Only the password will change.
            </p>
          ) : (
            <ModalField
              label="Email address"
              hint={
                person.email && person.email !== email ? (
                  <button
                    type="button"
                    onClick={() => setEmail(person.email ?? "")}
                    className="text-blue-700 hover:underline dark:text-blue-300"
                  >
                    Use staff email ({person.email})
                  </button>
                ) : undefined
              }
            >
              <input
                type="email"
                autoFocus
                className={modalInputClass}
                value={email}
                onChange={(e) => setEmail(e.target.value)}
              />
            </ModalField>
          )}
          {mode !== "invite" && (
            <div className="space-y-1">
              <ModalField label={mode === "reset" ? "New password" : "Temporary password"}>
                {(id) => (
                  <div className="relative">
                    <input
                      id={id}
                      aria-describedby={shareHintId}
                      type={showPassword ? "text" : "password"}
                      autoFocus={mode === "reset"}
                      autoComplete="new-password"
                      placeholder="Min. 6 characters"
                      className={modalInputClass + " pr-9"}
                      value={password}
                      onChange={(e) => setPassword(e.target.value)}
                    />
                    <button
                      type="button"
                      aria-label={showPassword ? "Hide password" : "Show password"}
                      title={showPassword ? "Hide password" : "Show password"}
                      onClick={() => setShowPassword((v) => !v)}
                      className="absolute top-1/2 right-2 -translate-y-1/2 text-gray-500 hover:text-gray-800 dark:hover:text-gray-200"
                    >
                      {showPassword ? <EyeOff className="h-4 w-4" /> : <Eye className="h-4 w-4" />}
                    </button>
                  </div>
                )}
              </ModalField>
              <p id={shareHintId} className="text-xs text-gray-500 dark:text-gray-400">
                Share this with {firstWord(person.full_name)} — they can change it in the app.
              </p>
            </div>
          )}
          {error && (
            <p role="alert" className="text-red-700 dark:text-red-300">
              {error}
            </p>
          )}
        </form>
      )}
    </Modal>
  );
}
