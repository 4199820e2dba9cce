import { useCallback, useEffect, useRef, useState, type FormEvent } from "react";
import { CheckCircle2, LifeBuoy, Loader2 } from "lucide-react";
import { useLocation } from "react-router";
import { errorText } from "../dialogs/errorText";
import { appVersion } from "../native";
import { sessionStore } from "../stores/sessionStore";
import { sendSupportRequest } from "./api";
import { HeaderMenu } from "./HeaderMenu";
import { panelInputClass, panelPrimaryButtonClass } from "./panelStyles";

const CLOSE_AFTER_SENT_MS = 1800;

/** The note under the form: what the service attaches to every support message. */
export function includedNote(version: string): string {
  const versionPart = version !== "" ? `, and app version (${version})` : "";
  return `Your name, email, organisation, role${versionPart} are included automatically.`;
}

/** Owners only: a short form that sends a message to support with the app's context. */
export function SupportMenu() {
  const role = sessionStore((state) => state.role);
  if (role !== "owner") return null;
  return <SupportForm />;
}

function SupportForm() {
  const { pathname } = useLocation();
  const role = sessionStore((state) => state.role);
  const [version, setVersion] = useState("");
  const [open, setOpen] = useState(false);
  const [subject, setSubject] = useState("");
  const [description, setDescription] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  const [sent, setSent] = useState(false);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => {
    let current = true;
    appVersion()
      .then((text) => current && setVersion(text))
      .catch(() => current && setVersion(""));
    return () => {
      current = false;
      clearTimeout(closeTimer.current);
    };
  }, []);

  function toggle() {
    if (!open) {
      setSubject("");
      setDescription("");
      setError(null);
      setSent(false);
    }
    setOpen(!open);
  }

  const close = useCallback(() => setOpen(false), []);

  async function send(event: FormEvent) {
    event.preventDefault();
    if (subject.trim() === "" || description.trim() === "") {
      setError("Please add a subject and a description.");
      return;
    }
    setError(null);
    setSending(true);
    try {
      await sendSupportRequest({
        subject: subject.trim(),
        message: description.trim(),
        context: { app_version: version, page: pathname, role: role ?? "unknown" },
      });
      setSent(true);
      setSubject("");
      setDescription("");
      clearTimeout(closeTimer.current);
      closeTimer.current = setTimeout(() => setOpen(false), CLOSE_AFTER_SENT_MS);
    } catch (failure) {
      setError(errorText(failure, "Couldn't send. Please try again."));
    }
    setSending(false);
  }

  const blank = subject.trim() === "" || description.trim() === "";

  return (
    <HeaderMenu
      open={open}
      onToggle={toggle}
      onClose={close}
      title="Help & support"
      panelLabel="Contact support"
      button={<LifeBuoy className="h-4 w-4" />}
    >
      {sent ? (
        <div className="flex flex-col items-center px-6 py-8 text-center">
          <CheckCircle2 className="h-10 w-10 text-emerald-500" aria-hidden="true" />
          <p className="mt-3 text-sm font-semibold">Message sent</p>
          <p className="mt-1 text-xs text-gray-500 dark:text-gray-400">We'll reply to your account email.</p>
        </div>
      ) : (
        <form onSubmit={send} className="space-y-3 p-4">
          <div>
            <h2 className="text-sm font-semibold">Contact support</h2>
            <p className="mt-1 text-xs text-gray-500 dark:text-gray-400">
              Send us a message and we'll get back to you by email.
            </p>
          </div>
          <label className="block">
            <span className="mb-1 block text-xs font-medium text-gray-700 dark:text-gray-300">Subject</span>
            <input
              value={subject}
              onChange={(e) => setSubject(e.target.value)}
              placeholder="What's going on?"
              className={panelInputClass}
            />
          </label>
          <label className="block">
            <span className="mb-1 block text-xs font-medium text-gray-700 dark:text-gray-300">
              Description
            </span>
            <textarea
              rows={4}
              value={description}
              onChange={(e) => setDescription(e.target.value)}
              placeholder="Describe the issue or question in as much detail as you can."
              className={`${panelInputClass} resize-none`}
            />
          </label>
          <p className="text-[11px] text-gray-500 dark:text-gray-400">{includedNote(version)}</p>
          {error !== null && (
            <p role="alert" className="text-xs text-red-600 dark:text-red-400">
              {error}
            </p>
          )}
          <button type="submit" disabled={sending || blank} className={panelPrimaryButtonClass}>
            {sending && <Loader2 className="h-3.5 w-3.5 animate-spin" aria-hidden="true" />}
            {sending ? "Sending…" : "Send message"}
          </button>
        </form>
      )}
    </HeaderMenu>
  );
}
