import { useState } from "react";
import { Loader2 } from "lucide-react";
import { Modal, ModalField, modalInputClass } from "../core/dialogs/Modal";
import { createAgentType, delistAgentType, updateAgentType, type AgentType, type ToolInfo } from "./api";
import { baseUrlOf, hiredNote, newAgentType, numberOf, providerLabel, withTool } from "./console";
import { primaryButton, secondaryButton } from "./parts";

export interface AgentTypeEditorProps {
  /** null: a new type. */
  initial: AgentType | null;
  toolsByCode: Record<string, ToolInfo[]>;
  onClose: () => void;
  onSaved: () => void;
}

function messageOf(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

export function AgentTypeEditor({ initial, toolsByCode, onClose, onSaved }: AgentTypeEditorProps) {
  const isNew = initial === null;
  const [draft, setDraft] = useState<AgentType>(() => (initial === null ? newAgentType() : { ...initial }));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const set = <K extends keyof AgentType>(key: K, value: AgentType[K]) =>
    setDraft((d) => ({ ...d, [key]: value }));
  const tools = isNew ? undefined : toolsByCode[draft.code];
  const note = isNew ? null : hiredNote(initial.hired_count);

  async function run(action: () => Promise<void>) {
    setSaving(true);
    setError(null);
    try {
      await action();
      onSaved();
    } catch (failure) {
      setError(messageOf(failure));
      setSaving(false);
    }
  }

  const save = () =>
    run(() =>
      isNew || initial.id === undefined ? createAgentType(draft) : updateAgentType(initial.id, draft),
    );
  const delist = () => run(() => delistAgentType(initial?.id ?? ""));

  const numberInput = (
    key: "max_iterations" | "max_tokens_run" | "max_seconds_run" | "default_interval_minutes",
  ) => (
    <input
      type="number"
      className={modalInputClass}
      value={String(draft[key])}
      onChange={(e) => set(key, numberOf(e.target.value))}
    />
  );

  const footer = (
    <div className="flex w-full items-center justify-between gap-2">
      <div>
        {!isNew && initial.active && (
          <button
            type="button"
            className="rounded-lg px-3 py-1.5 text-sm font-semibold text-red-600 hover:bg-red-50 dark:text-red-400 dark:hover:bg-red-500/10"
            disabled={saving}
            onClick={() => void delist()}
          >
            Delist
          </button>
        )}
      </div>
      <div className="flex gap-2">
        <button type="button" className={secondaryButton} onClick={onClose} disabled={saving}>
          Cancel
        </button>
        <button type="button" className={primaryButton} onClick={() => void save()} disabled={saving}>
          {saving && <Loader2 className="h-4 w-4 animate-spin" aria-hidden="true" />}
          {isNew ? "Create" : "Save"}
        </button>
      </div>
    </div>
  );

  return (
    <Modal title={isNew ? "New agent type" : `Edit ${initial.name}`} onClose={onClose} footer={footer}>
      <div className="space-y-4">
        {note !== null && (
          <p className="rounded-lg bg-amber-50 px-3 py-2 text-sm text-amber-800 dark:bg-amber-500/10 dark:text-amber-300">
            {note}
          </p>
        )}
        {error !== null && (
          <p
            role="alert"
            className="rounded-lg bg-red-50 px-3 py-2 text-sm text-red-700 dark:bg-red-500/10 dark:text-red-300"
          >
            {error}
          </p>
        )}
        <ModalField label="Code">
          <input
            className={`${modalInputClass} font-mono`}
            value={draft.code}
            disabled={!isNew}
            onChange={(e) => set("code", e.target.value)}
          />
        </ModalField>
        <ModalField label="Name">
          <input
            className={modalInputClass}
            value={draft.name}
            onChange={(e) => set("name", e.target.value)}
          />
        </ModalField>
        <ModalField label="Tagline">
          <input
            className={modalInputClass}
            value={draft.tagline}
            onChange={(e) => set("tagline", e.target.value)}
          />
        </ModalField>
        <ModalField label="Description (catalog card)">
          <textarea
            rows={2}
            className={modalInputClass}
            value={draft.description}
            onChange={(e) => set("description", e.target.value)}
          />
        </ModalField>
        <ModalField label="Icon">
          <input
            className={modalInputClass}
            value={draft.icon}
            onChange={(e) => set("icon", e.target.value)}
          />
        </ModalField>

        <h3 className="pt-2 text-sm font-semibold text-gray-900 dark:text-white">AI</h3>
        <ModalField label="Provider">
          <select
            className={modalInputClass}
            value={draft.provider}
            onChange={(e) => set("provider", e.target.value === "local" ? "local" : "openai")}
          >
            {(["openai", "local"] as const).map((p) => (
              <option key={p} value={p}>
                {providerLabel(p)}
              </option>
            ))}
          </select>
        </ModalField>
        <ModalField label="Model">
          <input
            className={modalInputClass}
            value={draft.model}
            onChange={(e) => set("model", e.target.value)}
          />
        </ModalField>
        <ModalField label="Base URL (blank = provider default)">
          <input
            className={modalInputClass}
            placeholder="http://127.0.0.1:11434/v1"
            value={draft.base_url ?? ""}
            onChange={(e) => set("base_url", baseUrlOf(e.target.value))}
          />
        </ModalField>
        <ModalField
          label="API key env var NAME"
          hint="The variable's name, never the key. Keys live in the server environment."
        >
          <input
            className={`${modalInputClass} font-mono`}
            placeholder="OPENAI_API_KEY"
            value={draft.api_key_env}
            onChange={(e) => set("api_key_env", e.target.value)}
          />
        </ModalField>
        <ModalField label="Temperature">
          <input
            type="number"
            step={0.1}
            className={modalInputClass}
            value={String(draft.temperature)}
            onChange={(e) => set("temperature", numberOf(e.target.value))}
          />
        </ModalField>
        <ModalField label="System prompt">
          <textarea
            rows={12}
            className={`${modalInputClass} font-mono text-xs`}
            value={draft.system_prompt}
            onChange={(e) => set("system_prompt", e.target.value)}
          />
        </ModalField>

        {tools !== undefined && tools.length > 0 && (
          <fieldset className="space-y-2">
            <legend className="text-sm font-semibold text-gray-900 dark:text-white">
              Tools this agent may use
            </legend>
            {tools.map((tool) => (
              <label
                key={tool.key}
                className="flex items-center gap-2 text-sm text-gray-700 dark:text-gray-300"
              >
                <input
                  type="checkbox"
                  checked={draft.enabled_tools.includes(tool.key)}
                  onChange={(e) =>
                    set("enabled_tools", withTool(draft.enabled_tools, tool.key, e.target.checked))
                  }
                />
                <span className="font-mono text-xs">{tool.key}</span>
                {tool.is_write && (
                  <span className="rounded bg-amber-100 px-1.5 text-xs text-amber-800 dark:bg-amber-500/15 dark:text-amber-300">
                    writes
                  </span>
                )}
              </label>
            ))}
            <p className="text-xs text-gray-500 dark:text-gray-400">
              Only tools this server build implements are listed.
            </p>
          </fieldset>
        )}

        <h3 className="pt-2 text-sm font-semibold text-gray-900 dark:text-white">Run limits</h3>
        <div className="grid grid-cols-2 gap-3">
          <ModalField label="Max steps">{numberInput("max_iterations")}</ModalField>
          <ModalField label="Max tokens">{numberInput("max_tokens_run")}</ModalField>
          <ModalField label="Max seconds" hint="Local models need 600+.">
            {numberInput("max_seconds_run")}
          </ModalField>
          <ModalField label="Default interval (min)">{numberInput("default_interval_minutes")}</ModalField>
        </div>
        <label className="flex items-center gap-2 text-sm text-gray-700 dark:text-gray-300">
          <input type="checkbox" checked={draft.active} onChange={(e) => set("active", e.target.checked)} />
          Hireable (shows in every tenant&apos;s catalog)
        </label>
        <label className="flex items-center gap-2 text-sm text-gray-700 dark:text-gray-300">
          <input type="checkbox" checked={draft.beta} onChange={(e) => set("beta", e.target.checked)} />
          Beta badge
        </label>
      </div>
    </Modal>
  );
}
