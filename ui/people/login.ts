// The mobile-login dialog's texts and checks, per mode.
import type { LoginMode } from "./types";

export const MIN_PASSWORD_LENGTH = 6;

export function loginTitle(mode: LoginMode): string {
  if (mode === "reset") return "Reset Password";
  if (mode === "create") return "Set Up Mobile Login";
  return "Invite Existing User";
}

export function loginExplanation(mode: LoginMode, name: string): string {
  if (mode === "reset")
    return `Set a new password for ${name}. They can use it to sign in to the Rotaly mobile app.`;
  if (mode === "create")
    return `Create login credentials so ${name} can sign in to the Rotaly mobile app to clock in/out and view their schedule.`;
  return `If ${name} already uses Rotaly in another organization, invite them by email. They accept in their own app — no new password, and their existing account is reused.`;
}

export function loginActionLabel(mode: LoginMode): string {
  if (mode === "reset") return "Update Password";
  if (mode === "create") return "Create Login";
  return "Send Invite";
}

/** The first failing check, or null: the password outside invite mode, then the e-mail outside reset. */
export function loginProblem(mode: LoginMode, email: string, password: string): string | null {
  if (mode !== "invite" && password.length < MIN_PASSWORD_LENGTH)
    return "Password must be at least 6 characters.";
  if (mode !== "reset" && email.trim() === "") return "Email is required.";
  return null;
}

export const NO_ACCOUNT_TEXT =
  "No Rotaly account exists for that email yet. Switch to “Create new login” to set them up, or check the address.";

export function loginSuccessText(mode: LoginMode, email: string): string {
  if (mode === "reset") return "Password updated.";
  if (mode === "create") return "Login created — they can now sign in to the mobile app.";
  return `Invitation sent to ${email.trim()}. They'll see it in their Rotaly app and can accept to join.`;
}

/** "Share this with " + the first word of the name. */
export function firstWord(name: string): string {
  return name.trim().split(/\s+/)[0] ?? "";
}

/** How long the success view stays before the dialog closes. */
export const SUCCESS_DELAY_MS = 1600;
