import { ExternalLink, Hash, Unplug, Users } from "lucide-react";
import { useEffect, useId, useState, type ReactNode } from "react";
import { errorText } from "../../core/dialogs/errorText";
import {
  ErrorLine,
  iconButton,
  inputClass,
  labelClass,
  primaryButton,
  SavedMark,
  secondaryButton,
  Section,
  useFlash,
} from "../parts";
import { deleteChat, getChat, putChat } from "./api";
import { DeliveryTools } from "./DeliveryLog";
import type { ChatConnection, ChatPlatform } from "./types";

interface ChatTexts {
  heading: string;
  help: ReactNode;
  connected: string;
  disconnect: string;
  notConnected: string;
  connect: string;
  placeholder: string;
  guide: string;
  mark: ReactNode;
  markClass: string;
}

const matrixHelp = (where: string) => (
  <>
    Post shift events to a {where} channel via an Incoming Webhook. Once connected, use the{" "}
    <em>Automations</em> matrix above to choose which events fire.
  </>
);

const TEXTS: Record<ChatPlatform, ChatTexts> = {
  slack: {
    heading: "Slack",
    help: matrixHelp("Slack"),
    connected: "Slack connected",
    disconnect: "Disconnect Slack",
    notConnected: "No Slack workspace connected",
    connect: "Connect Slack →",
    placeholder: "https://hooks.slack.com/services/T00000000/B00000000/XXXXXXXXXXXXXXXXXXXXXXXX",
    guide: "https://api.slack.com/messaging/webhooks",
    mark: <Hash className="h-5 w-5" aria-hidden="true" />,
    markClass: "bg-[#4A154B] text-white",
  },
  teams: {
    heading: "Microsoft Teams",
    help: matrixHelp("Teams"),
    connected: "Teams connected",
    disconnect: "Disconnect Teams",
    notConnected: "No Teams channel connected",
    connect: "Connect Teams →",
    placeholder: "https://yourcompany.webhook.office.com/webhookb2/…/IncomingWebhook/…",
    guide:
      "https://learn.microsoft.com/en-us/microsoftteams/platform/webhooks-and-connectors/how-to/add-incoming-webhook",
    mark: <Users className="h-5 w-5" aria-hidden="true" />,
    markClass: "bg-[#4B53BC] text-white",
  },
};

function Mark({ texts, faded }: { texts: ChatTexts; faded: boolean }) {
  return (
    <span
      className={`flex h-9 w-9 shrink-0 items-center justify-center rounded-lg ${texts.markClass} ${faded ? "opacity-40" : ""}`}
    >
      {texts.mark}
    </span>
  );
}

/** A chat channel's incoming webhook: connect, edit, disconnect, test and its delivery log. */
export function ChatSection({ platform }: { platform: ChatPlatform }) {
  const texts = TEXTS[platform];
  const fieldId = useId();
  // undefined until the first answer: the section shows nothing before it.
  const [connection, setConnection] = useState<ChatConnection | null | undefined>(undefined);
  const [editing, setEditing] = useState(false);
  const [address, setAddress] = useState("");
  const [saving, setSaving] = useState(false);
  const [saved, flashSaved] = useFlash(2500);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    getChat(platform).then(
      (answer) => {
        if (current) setConnection(answer);
      },
      (failure: unknown) => {
        if (!current) return;
        setConnection(null);
        setError(errorText(failure, `Failed to load the ${texts.heading} connection`));
      },
    );
    return () => {
      current = false;
    };
  }, [platform, texts.heading]);

  if (connection === undefined) return null;

  const openEditor = (prefill: string) => {
    setError(null);
    setAddress(prefill);
    setEditing(true);
  };

  const closeEditor = () => {
    setEditing(false);
    setAddress("");
    setError(null);
  };

  const save = async () => {
    setSaving(true);
    setError(null);
    try {
      const stored = await putChat(platform, address.trim());
      setConnection(stored);
      setEditing(false);
      setAddress("");
      flashSaved();
    } catch (failure) {
      // The editor stays open with the typed address, so it can be corrected.
      setError(errorText(failure, `Failed to connect ${texts.heading}`));
    } finally {
      setSaving(false);
    }
  };

  const disconnect = async () => {
    setError(null);
    try {
      await deleteChat(platform);
      setConnection(null);
    } catch (failure) {
      setError(errorText(failure, `Failed to disconnect ${texts.heading}`));
    }
  };

  return (
    <Section
      title={texts.heading}
      help={texts.help}
      action={
        !connection && !editing ? (
          <button type="button" className={secondaryButton} onClick={() => openEditor("")}>
            Connect
          </button>
        ) : null
      }
    >
      {editing ? (
        <form
          onSubmit={(event) => {
            event.preventDefault();
            if (address.trim() !== "") void save();
          }}
        >
          <label htmlFor={fieldId} className={labelClass}>
            Incoming Webhook URL
          </label>
          <input
            id={fieldId}
            type="text"
            inputMode="url"
            spellCheck={false}
            autoFocus
            placeholder={texts.placeholder}
            className={`${inputClass} w-full font-mono`}
            value={address}
            onChange={(event) => setAddress(event.target.value)}
          />
          {error && <ErrorLine>{error}</ErrorLine>}
          <div className="mt-3 flex flex-wrap items-center justify-between gap-2">
            <a
              href={texts.guide}
              target="_blank"
              rel="noreferrer noopener"
              className="inline-flex items-center gap-1 text-sm text-indigo-700 hover:underline dark:text-indigo-300"
            >
              How to create a webhook
              <ExternalLink className="h-3.5 w-3.5" aria-hidden="true" />
            </a>
            <div className="flex gap-2">
              <button type="button" className={secondaryButton} onClick={closeEditor}>
                Cancel
              </button>
              <button type="submit" className={primaryButton} disabled={saving || address.trim() === ""}>
                {saving ? "Saving…" : "Save"}
              </button>
            </div>
          </div>
        </form>
      ) : connection ? (
        <div>
          <div className="flex items-center gap-3">
            <Mark texts={texts} faded={false} />
            <div className="min-w-0 flex-1">
              <p className="flex items-center gap-2 text-sm font-medium text-gray-900 dark:text-gray-100">
                {texts.connected}
                {saved && <SavedMark />}
              </p>
              <p
                className="truncate font-mono text-xs text-gray-600 dark:text-gray-400"
                title={connection.webhook_url}
              >
                {connection.webhook_url}
              </p>
            </div>
            <button
              type="button"
              className={secondaryButton}
              onClick={() => openEditor(connection.webhook_url)}
            >
              Edit
            </button>
            <button
              type="button"
              className={iconButton}
              title={texts.disconnect}
              aria-label={texts.disconnect}
              onClick={() => void disconnect()}
            >
              <Unplug className="h-4 w-4" aria-hidden="true" />
            </button>
          </div>
          {error && <ErrorLine>{error}</ErrorLine>}
          <div className="pl-12">
            <DeliveryTools target={{ kind: "chat", platform }} name={texts.heading} />
          </div>
        </div>
      ) : (
        <div className="flex items-center gap-3">
          <Mark texts={texts} faded />
          <div>
            <p className="text-sm text-gray-600 dark:text-gray-400">{texts.notConnected}</p>
            <button
              type="button"
              className="text-sm font-medium text-indigo-700 hover:underline dark:text-indigo-300"
              onClick={() => openEditor("")}
            >
              {texts.connect}
            </button>
          </div>
          {error && <ErrorLine>{error}</ErrorLine>}
        </div>
      )}
    </Section>
  );
}
