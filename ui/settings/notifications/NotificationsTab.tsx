import { Check } from "lucide-react";
import { useEffect, useId, useState } from "react";
import { errorText } from "../../core/dialogs/errorText";
import { ErrorLine, inputClass, primaryButton, Section, Switch, useFlash } from "../parts";
import { alertInfo, readOffset, sortAlerts, withAlert } from "./alerts";
import { getAlertSettings, putAlertSettings } from "./api";
import type { AlertSetting } from "./types";

function AlertRow({
  setting,
  text,
  onToggle,
  onOffsetText,
  onOffsetDone,
}: {
  setting: AlertSetting;
  /** What the field shows while it is being typed in; the stored offset otherwise. */
  text: string | undefined;
  onToggle: () => void;
  onOffsetText: (text: string) => void;
  onOffsetDone: () => void;
}) {
  const id = useId();
  const { label, hint, direction } = alertInfo(setting.alert_type);
  const off = !setting.enabled;
  // Dimmed while off, still readable: the field itself is disabled.
  const unitClass = off ? "text-gray-500 dark:text-gray-400" : "text-gray-800 dark:text-gray-200";
  return (
    <li className="flex flex-wrap items-center gap-4 py-3">
      <Switch on={setting.enabled} label={label} onToggle={onToggle} />
      <div className="min-w-0 flex-1">
        <p className="text-sm font-medium text-gray-900 dark:text-gray-100">{label}</p>
        {hint && (
          <p id={`${id}-hint`} className="text-sm text-gray-600 dark:text-gray-400">
            {hint}
          </p>
        )}
      </div>
      <div className="flex items-center gap-2">
        <input
          id={id}
          type="text"
          inputMode="numeric"
          aria-label={`${label} minutes`}
          aria-describedby={hint ? `${id}-hint` : undefined}
          className={`${inputClass} w-20 text-right`}
          value={text ?? String(setting.offset_minutes)}
          disabled={off}
          onChange={(event) => onOffsetText(event.target.value)}
          onBlur={onOffsetDone}
        />
        <span className={`text-sm ${unitClass}`}>min</span>
        {direction && <span className={`w-12 text-sm ${unitClass}`}>{direction}</span>}
      </div>
    </li>
  );
}

export function NotificationsTab() {
  const [list, setList] = useState<AlertSetting[]>([]);
  // The text of an offset field while it is typed in, so an emptied field can be typed again.
  const [texts, setTexts] = useState<Record<string, string>>({});
  const [saving, setSaving] = useState(false);
  const [saved, flashSaved] = useFlash(2500);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    getAlertSettings().then(
      (answer) => {
        if (current) setList(sortAlerts(answer));
      },
      (failure: unknown) => {
        if (current) setError(errorText(failure, "Failed to load the notification settings"));
      },
    );
    return () => {
      current = false;
    };
  }, []);

  const typeOffset = (type: string, text: string) => {
    setTexts((held) => ({ ...held, [type]: text }));
    setList((held) => withAlert(held, type, { offset_minutes: readOffset(text) }));
  };

  const doneTyping = (type: string) =>
    setTexts((held) => {
      const next = { ...held };
      delete next[type];
      return next;
    });

  const save = async () => {
    setSaving(true);
    setError(null);
    try {
      const stored = await putAlertSettings(list);
      setList(sortAlerts(stored));
      setTexts({});
      flashSaved();
    } catch (failure) {
      // The edits stay on screen, so they can be corrected and saved again.
      setError(errorText(failure, "Failed to save the notification settings"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Section
      title="Staff Shift Notifications"
      help="Control which time-based alerts staff receive on the mobile app and how far before or after the shift each fires. Staff can mute individual alerts on their own device, but cannot change the timing."
    >
      <p className="-mt-2 mb-2 text-sm text-gray-600 dark:text-gray-400">
        Each alert goes to the person&apos;s notifications on the staff page and to their e-mail address, once
        per shift, and once more when the shift is moved.
      </p>
      <ul className="divide-y divide-gray-100 dark:divide-gray-700">
        {list.map((setting) => (
          <AlertRow
            key={setting.alert_type}
            setting={setting}
            text={texts[setting.alert_type]}
            onToggle={() =>
              setList((held) => withAlert(held, setting.alert_type, { enabled: !setting.enabled }))
            }
            onOffsetText={(text) => typeOffset(setting.alert_type, text)}
            onOffsetDone={() => doneTyping(setting.alert_type)}
          />
        ))}
      </ul>
      {error && <ErrorLine>{error}</ErrorLine>}
      <div className="mt-4">
        <button
          type="button"
          className={primaryButton}
          disabled={saving || list.length === 0}
          onClick={() => void save()}
        >
          {saving ? (
            "Saving…"
          ) : saved ? (
            <>
              <Check className="h-4 w-4" aria-hidden="true" />
              Saved
            </>
          ) : (
            "Save notifications"
          )}
        </button>
      </div>
    </Section>
  );
}
