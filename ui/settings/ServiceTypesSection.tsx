import { Check, Pencil, Plus, X } from "lucide-react";
import { useState } from "react";
import { errorText } from "../core/dialogs/errorText";
import { serviceTypeColor, type ServiceType, type Skill } from "../core/reference";
import { createServiceType, updateServiceType } from "./api";
import { ErrorLine, iconButton, inputClass, secondaryButton, Section } from "./parts";
import { RequiredSkillsPicker } from "./RequiredSkillsPicker";
import { SERVICE_TYPE_PALETTE, skillIdsForNames } from "./serviceTypes";

interface Draft {
  name: string;
  color: string;
  skillIds: string[];
}

function TypeEditor({
  draft,
  skills,
  placeholder,
  onChange,
  onConfirm,
  onCancel,
}: {
  draft: Draft;
  skills: Skill[];
  placeholder: string;
  onChange: (draft: Draft) => void;
  onConfirm: () => void;
  onCancel: () => void;
}) {
  return (
    <div className="space-y-3 rounded-lg border border-indigo-200 bg-indigo-50/40 p-3 dark:border-indigo-500/30 dark:bg-indigo-500/5">
      <div className="flex flex-wrap items-center gap-2">
        <div className="flex gap-1" role="radiogroup" aria-label="Colour">
          {SERVICE_TYPE_PALETTE.map((color) => (
            <button
              key={color}
              type="button"
              role="radio"
              aria-checked={draft.color === color}
              aria-label={color}
              onClick={() => onChange({ ...draft, color })}
              className={`h-6 w-6 rounded-full focus-visible:ring-2 focus-visible:ring-indigo-500 focus-visible:outline-none ${
                draft.color === color
                  ? "ring-2 ring-gray-900 ring-offset-2 dark:ring-white dark:ring-offset-gray-800"
                  : ""
              }`}
              style={{ backgroundColor: color }}
            />
          ))}
        </div>
        <input
          className={`${inputClass} min-w-48 flex-1`}
          placeholder={placeholder}
          aria-label="Service type name"
          value={draft.name}
          autoFocus
          onChange={(event) => onChange({ ...draft, name: event.target.value })}
          onKeyDown={(event) => {
            if (event.key === "Enter") onConfirm();
          }}
        />
        <button type="button" className={iconButton} aria-label="Save service type" onClick={onConfirm}>
          <Check className="h-4 w-4" aria-hidden="true" />
        </button>
        <button type="button" className={iconButton} aria-label="Cancel" onClick={onCancel}>
          <X className="h-4 w-4" aria-hidden="true" />
        </button>
      </div>
      <div>
        <p className="mb-1.5 text-xs font-medium text-gray-700 uppercase dark:text-gray-300">
          Required skills
        </p>
        <RequiredSkillsPicker
          skills={skills}
          chosen={draft.skillIds}
          onChange={(skillIds) => onChange({ ...draft, skillIds })}
        />
      </div>
    </div>
  );
}

export function ServiceTypesSection({
  orgId,
  types,
  skills,
  reload,
}: {
  orgId: string;
  types: ServiceType[];
  skills: Skill[];
  reload: () => Promise<void>;
}) {
  const [editing, setEditing] = useState<{ id: string; draft: Draft } | null>(null);
  const [adding, setAdding] = useState(false);
  const [newDraft, setNewDraft] = useState<Draft>({ name: "", color: SERVICE_TYPE_PALETTE[0], skillIds: [] });
  const [error, setError] = useState<string | null>(null);

  const attempt = async (action: () => Promise<unknown>) => {
    setError(null);
    try {
      await action();
    } catch (failure) {
      setError(errorText(failure, "Failed to save"));
    }
    await reload();
  };

  const toggleActive = (type: ServiceType) =>
    attempt(() =>
      updateServiceType(type.id, {
        name: type.name,
        color: type.color,
        active: !type.active,
        required_skill_ids: skillIdsForNames(type.required_skills, skills),
      }),
    );

  const confirmEdit = (type: ServiceType, draft: Draft) => {
    setEditing(null);
    void attempt(() =>
      updateServiceType(type.id, {
        name: draft.name,
        color: draft.color,
        active: type.active,
        required_skill_ids: draft.skillIds,
      }),
    );
  };

  const confirmNew = () => {
    const name = newDraft.name.trim();
    if (name === "") return;
    const draft = newDraft;
    setNewDraft({ ...newDraft, name: "", skillIds: [] });
    setAdding(false);
    void attempt(() =>
      createServiceType(orgId, { name, color: draft.color, required_skill_ids: draft.skillIds }),
    );
  };

  return (
    <Section
      title="Service Types"
      help="Categories used when creating shifts. Required skills are matched against staff profiles."
      action={
        <button type="button" className={secondaryButton} onClick={() => setAdding(true)}>
          <Plus className="h-4 w-4" aria-hidden="true" />
          Add type
        </button>
      }
    >
      {types.length === 0 && !adding && (
        <p className="text-sm text-gray-600 dark:text-gray-400">No service types yet</p>
      )}
      <ul className="divide-y divide-gray-100 dark:divide-gray-700">
        {types.map((type) =>
          editing?.id === type.id ? (
            <li key={type.id} className="py-2">
              <TypeEditor
                draft={editing.draft}
                skills={skills}
                placeholder="Service type name…"
                onChange={(draft) => setEditing({ id: type.id, draft })}
                onConfirm={() => confirmEdit(type, editing.draft)}
                onCancel={() => setEditing(null)}
              />
            </li>
          ) : (
            <li key={type.id} className="flex flex-wrap items-center gap-3 py-2.5">
              <span
                className={`h-3 w-3 shrink-0 rounded-full ${type.active ? "" : "opacity-40"}`}
                style={{ backgroundColor: serviceTypeColor(type) }}
                aria-hidden="true"
              />
              <span
                className={`font-medium ${type.active ? "text-gray-900 dark:text-gray-100" : "text-gray-500 line-through decoration-gray-400 dark:text-gray-400"}`}
              >
                {type.name}
              </span>
              <button
                type="button"
                onClick={() => void toggleActive(type)}
                aria-label={`${type.active ? "Active" : "Inactive"}: switch ${type.name} ${type.active ? "off" : "on"}`}
                className={`rounded-full px-2 py-0.5 text-xs font-medium focus-visible:ring-2 focus-visible:ring-indigo-500 focus-visible:outline-none ${
                  type.active
                    ? "bg-green-100 text-green-800 dark:bg-green-500/15 dark:text-green-300"
                    : "bg-gray-200 text-gray-700 dark:bg-gray-700 dark:text-gray-300"
                }`}
              >
                {type.active ? "Active" : "Inactive"}
              </button>
              <button
                type="button"
                className={iconButton}
                aria-label={`Edit ${type.name}`}
                onClick={() =>
                  setEditing({
                    id: type.id,
                    draft: {
                      name: type.name,
                      color: type.color ?? SERVICE_TYPE_PALETTE[0],
                      skillIds: skillIdsForNames(type.required_skills, skills),
                    },
                  })
                }
              >
                <Pencil className="h-4 w-4" aria-hidden="true" />
              </button>
              <span className="flex flex-wrap gap-1">
                {type.required_skills.map((name) => (
                  <span
                    key={name}
                    className="rounded-full bg-gray-100 px-2 py-0.5 text-xs text-gray-700 dark:bg-gray-700 dark:text-gray-300"
                  >
                    {name}
                  </span>
                ))}
              </span>
            </li>
          ),
        )}
      </ul>
      {adding && (
        <div className="mt-3">
          <TypeEditor
            draft={newDraft}
            skills={skills}
            placeholder="Service type name…"
            onChange={setNewDraft}
            onConfirm={confirmNew}
            onCancel={() => {
              setAdding(false);
              setNewDraft({ ...newDraft, skillIds: [] });
            }}
          />
        </div>
      )}
      {error && <ErrorLine>{error}</ErrorLine>}
    </Section>
  );
}
