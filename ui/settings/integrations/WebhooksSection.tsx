import { Globe, Pencil, Plus, Trash2 } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { ConfirmDialog } from "../../core/dialogs/ConfirmDialog";
import { errorText } from "../../core/dialogs/errorText";
import { ErrorLine, iconButton, secondaryButton, Section } from "../parts";
import { createWebhook, deleteWebhook, listWebhooks, rotateWebhookSecret, updateWebhook } from "./api";
import { DeliveryTools, smallButton } from "./DeliveryLog";
import { SecretReveal } from "./SecretReveal";
import type { Webhook } from "./types";
import { WebhookForm, type WebhookFormValues } from "./WebhookForm";
import { eventsSummary, secretToSend } from "./webhooks";

const EMPTY_FORM: WebhookFormValues = { url: "", secret: "", events: [], active: true };

function WebhookRow({
  webhook,
  onEdit,
  onDeleted,
}: {
  webhook: Webhook;
  onEdit: () => void;
  onDeleted: () => void;
}) {
  const [asking, setAsking] = useState(false);
  const [revealed, setRevealed] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  const remove = async () => {
    setError(null);
    try {
      await deleteWebhook(webhook.id);
      onDeleted();
    } catch (failure) {
      setError(errorText(failure, "Failed to delete the webhook"));
    }
  };

  const rotate = async () => {
    setAsking(false);
    setError(null);
    try {
      setRevealed((await rotateWebhookSecret(webhook.id)).secret);
    } catch (failure) {
      setError(errorText(failure, "Failed to rotate the secret"));
    }
  };

  return (
    <li className="py-3">
      <div className="flex items-start gap-3" data-paused={webhook.active ? undefined : true}>
        <Globe
          className={`mt-0.5 h-5 w-5 shrink-0 ${webhook.active ? "text-gray-500 dark:text-gray-400" : "text-gray-300 dark:text-gray-600"}`}
          aria-hidden="true"
        />
        <div className="min-w-0 flex-1">
          {/* A paused row is dimmed by lighter text, not by opacity, so it stays readable. */}
          <p
            className={`truncate font-mono text-sm ${webhook.active ? "text-gray-900 dark:text-gray-100" : "text-gray-500 dark:text-gray-400"}`}
            title={webhook.url}
          >
            {webhook.url}
          </p>
          <p
            className={`text-xs ${webhook.active ? "text-gray-600 dark:text-gray-400" : "text-gray-500 dark:text-gray-400"}`}
          >
            {eventsSummary(webhook.events)}
          </p>
        </div>
        <span
          className={`shrink-0 rounded-full px-2 py-0.5 text-xs font-medium ${
            webhook.active
              ? "bg-green-100 text-green-800 dark:bg-green-900/50 dark:text-green-200"
              : "bg-gray-100 text-gray-700 dark:bg-gray-700 dark:text-gray-200"
          }`}
        >
          {webhook.active ? "Active" : "Paused"}
        </span>
        <button
          type="button"
          className={iconButton}
          aria-label={`Edit webhook ${webhook.url}`}
          onClick={onEdit}
        >
          <Pencil className="h-4 w-4" aria-hidden="true" />
        </button>
        <button
          type="button"
          className={iconButton}
          aria-label={`Delete webhook ${webhook.url}`}
          onClick={() => void remove()}
        >
          <Trash2 className="h-4 w-4" aria-hidden="true" />
        </button>
      </div>
      <div className="pl-8">
        <DeliveryTools target={{ kind: "webhook", id: webhook.id }} name={webhook.url}>
          <button type="button" className={smallButton} onClick={() => setAsking(true)}>
            Rotate secret
          </button>
          <span className="font-mono text-xs text-gray-600 dark:text-gray-400" title="Signing secret">
            {webhook.secret}
          </span>
        </DeliveryTools>
        {revealed && <SecretReveal secret={revealed} onDone={() => setRevealed(null)} />}
        {error && <ErrorLine>{error}</ErrorLine>}
      </div>
      {asking && (
        <ConfirmDialog
          title="Rotate signing secret?"
          message="A new secret is made and shown to you once. For 24 hours deliveries carry a signature by the old secret as well, then only the new one."
          confirmLabel="Rotate secret"
          onConfirm={() => void rotate()}
          onCancel={() => setAsking(false)}
        />
      )}
    </li>
  );
}

export function WebhooksSection() {
  const [webhooks, setWebhooks] = useState<Webhook[]>([]);
  const [editing, setEditing] = useState<string | null>(null);
  const [adding, setAdding] = useState(false);
  const [saving, setSaving] = useState(false);
  const [formError, setFormError] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  const reload = useCallback(
    () =>
      listWebhooks().then(
        (list) => {
          setWebhooks(list);
          setError(null);
        },
        (failure: unknown) => setError(errorText(failure, "Failed to load the webhooks")),
      ),
    [],
  );

  useEffect(() => {
    void reload();
  }, [reload]);

  const saveNew = async (values: WebhookFormValues) => {
    setSaving(true);
    setFormError(null);
    try {
      await createWebhook({ url: values.url.trim(), secret: values.secret.trim(), events: values.events });
      setAdding(false);
      await reload();
    } catch (failure) {
      setFormError(errorText(failure, "Failed to save the webhook"));
    } finally {
      setSaving(false);
    }
  };

  const saveEdit = async (webhook: Webhook, values: WebhookFormValues) => {
    setSaving(true);
    setFormError(null);
    try {
      await updateWebhook(webhook.id, {
        url: values.url.trim(),
        secret: secretToSend(values.secret, webhook.secret),
        events: values.events,
        active: values.active,
      });
      setEditing(null);
      await reload();
    } catch (failure) {
      setFormError(errorText(failure, "Failed to save the webhook"));
    } finally {
      setSaving(false);
    }
  };

  const openEditor = (id: string | null, add: boolean) => {
    setFormError(null);
    setEditing(id);
    setAdding(add);
  };

  return (
    <Section
      title="Webhooks"
      help="Receive a signed JSON POST whenever shift events fire. Payloads are signed with HMAC-SHA256."
      action={
        adding ? null : (
          <button type="button" className={secondaryButton} onClick={() => openEditor(null, true)}>
            <Plus className="h-4 w-4" aria-hidden="true" />
            Add webhook
          </button>
        )
      }
    >
      <p className="-mt-2 mb-2 text-xs text-gray-600 dark:text-gray-400">
        Each request carries <code className="font-mono">X-Rotaly-Timestamp</code>,{" "}
        <code className="font-mono">X-Rotaly-Signature: v1=&lt;hex&gt;</code> (HMAC-SHA256 of the timestamp, a
        dot and the body) and <code className="font-mono">X-Rotaly-Delivery</code>; see Docs for a check.
      </p>
      {error && <ErrorLine>{error}</ErrorLine>}
      {webhooks.length === 0 && !adding ? (
        <p className="py-4 text-center text-sm text-gray-600 dark:text-gray-400">No webhooks configured</p>
      ) : (
        <ul className="divide-y divide-gray-100 dark:divide-gray-700">
          {webhooks.map((webhook) =>
            editing === webhook.id ? (
              <li key={webhook.id} className="py-3">
                <WebhookForm
                  initial={{ url: webhook.url, secret: "", events: webhook.events, active: webhook.active }}
                  mask={webhook.secret}
                  saving={saving}
                  error={formError}
                  onCancel={() => openEditor(null, false)}
                  onSave={(values) => void saveEdit(webhook, values)}
                />
              </li>
            ) : (
              <WebhookRow
                key={webhook.id}
                webhook={webhook}
                onEdit={() => openEditor(webhook.id, false)}
                onDeleted={() => void reload()}
              />
            ),
          )}
        </ul>
      )}
      {adding && (
        <div className="mt-3">
          <WebhookForm
            initial={EMPTY_FORM}
            saving={saving}
            error={formError}
            onCancel={() => openEditor(null, false)}
            onSave={(values) => void saveNew(values)}
          />
        </div>
      )}
    </Section>
  );
}
