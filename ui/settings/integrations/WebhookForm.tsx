import { Eye, EyeOff } from "lucide-react";
import { useId, useState } from "react";
import {
  ErrorLine,
  helpClass,
  iconButton,
  inputClass,
  labelClass,
  primaryButton,
  secondaryButton,
} from "../parts";
import { SHIFT_EVENTS } from "../shiftEvents";
import { canSaveWebhook, generateSecret, maskTail, toggleEvent } from "./webhooks";

/** The signing secret: masked until the eye shows it; Generate draws a random one and shows it. */
export function SecretField({
  value,
  onChange,
  keepHint,
}: {
  value: string;
  onChange: (secret: string) => void;
  /** On an edit: the last four characters of the stored secret, kept while the field is blank. */
  keepHint?: string;
}) {
  const id = useId();
  const [shown, setShown] = useState(false);
  return (
    <div>
      <label htmlFor={id} className={labelClass}>
        Signing secret
      </label>
      <div className="flex items-center gap-2">
        <input
          id={id}
          type={shown ? "text" : "password"}
          autoComplete="off"
          spellCheck={false}
          placeholder="Signing secret…"
          aria-describedby={keepHint ? `${id}-keep` : undefined}
          className={`${inputClass} min-w-0 flex-1 font-mono`}
          value={value}
          onChange={(event) => onChange(event.target.value)}
        />
        <button
          type="button"
          className={iconButton}
          aria-label={shown ? "Hide secret" : "Show secret"}
          aria-pressed={shown}
          onClick={() => setShown((held) => !held)}
        >
          {shown ? (
            <EyeOff className="h-4 w-4" aria-hidden="true" />
          ) : (
            <Eye className="h-4 w-4" aria-hidden="true" />
          )}
        </button>
        <button
          type="button"
          className={secondaryButton}
          onClick={() => {
            onChange(generateSecret());
            setShown(true);
          }}
        >
          Generate
        </button>
      </div>
      {keepHint !== undefined && (
        <p id={`${id}-keep`} className={helpClass}>
          {keepHint === ""
            ? "Leave blank to keep the current secret."
            : `Leave blank to keep the current secret (ending in ${keepHint}).`}
        </p>
      )}
    </div>
  );
}

export function EventsChooser({
  events,
  onChange,
}: {
  events: string[];
  onChange: (events: string[]) => void;
}) {
  return (
    <fieldset>
      <legend className={labelClass}>
        Events <span className="font-normal text-gray-600 dark:text-gray-400">(none = all events)</span>
      </legend>
      <div className="flex flex-wrap gap-x-4 gap-y-1">
        {SHIFT_EVENTS.map((event) => (
          <label
            key={event.key}
            className="inline-flex items-center gap-1.5 text-sm text-gray-800 dark:text-gray-200"
          >
            <input
              type="checkbox"
              className="h-4 w-4 rounded border-gray-300 accent-indigo-600"
              checked={events.includes(event.key)}
              onChange={(change) => onChange(toggleEvent(events, event.key, change.target.checked))}
            />
            {event.label}
          </label>
        ))}
      </div>
    </fieldset>
  );
}

export interface WebhookFormValues {
  url: string;
  secret: string;
  events: string[];
  active: boolean;
}

/**
 * The add form and the row editor. It stays open with the service's text when
 * the save is refused; the caller closes it on success.
 */
export function WebhookForm({
  initial,
  mask,
  saving,
  error,
  onCancel,
  onSave,
}: {
  initial: WebhookFormValues;
  /** The stored secret's mask on an edit; absent on a new webhook. */
  mask?: string;
  saving: boolean;
  error: string | null;
  onCancel: () => void;
  onSave: (values: WebhookFormValues) => void;
}) {
  const urlId = useId();
  const [values, setValues] = useState(initial);
  const isNew = mask === undefined;
  const set = (change: Partial<WebhookFormValues>) => setValues((held) => ({ ...held, ...change }));
  return (
    <form
      className="space-y-3 rounded-lg border border-indigo-200 bg-indigo-50/40 p-4 dark:border-indigo-900 dark:bg-indigo-950/20"
      aria-label={isNew ? "New webhook" : "Edit webhook"}
      onSubmit={(event) => {
        event.preventDefault();
        if (canSaveWebhook(values.url, values.secret, isNew)) onSave(values);
      }}
    >
      <div>
        <label htmlFor={urlId} className={labelClass}>
          Endpoint URL
        </label>
        <input
          id={urlId}
          type="text"
          inputMode="url"
          spellCheck={false}
          autoFocus
          placeholder="https://your-server.example.com/rotaly/webhook"
          className={`${inputClass} w-full font-mono`}
          value={values.url}
          onChange={(event) => set({ url: event.target.value })}
        />
      </div>
      <SecretField
        value={values.secret}
        onChange={(secret) => set({ secret })}
        keepHint={isNew ? undefined : maskTail(mask)}
      />
      <EventsChooser events={values.events} onChange={(events) => set({ events })} />
      {!isNew && (
        <label className="inline-flex items-center gap-2 text-sm text-gray-800 dark:text-gray-200">
          <input
            type="checkbox"
            className="h-4 w-4 rounded border-gray-300 accent-indigo-600"
            checked={values.active}
            onChange={(event) => set({ active: event.target.checked })}
          />
          Active
        </label>
      )}
      {error && <ErrorLine>{error}</ErrorLine>}
      <div className="flex justify-end gap-2">
        <button type="button" className={secondaryButton} onClick={onCancel}>
          Cancel
        </button>
        <button
          type="submit"
          className={primaryButton}
          disabled={saving || !canSaveWebhook(values.url, values.secret, isNew)}
        >
          {saving ? "Saving…" : isNew ? "Save webhook" : "Save"}
        </button>
      </div>
    </form>
  );
}
