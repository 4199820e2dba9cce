import { Trash2 } from "lucide-react";
import { useState } from "react";
import { errorText } from "../core/dialogs/errorText";
import type { Skill } from "../core/reference";
import { createSkill, deleteSkill, previewDeleteSkill } from "./api";
import { ErrorLine, iconButton, inputClass, primaryButton, Section } from "./parts";
import { usePreviewedWrite } from "./usePreviewedWrite";

export function SkillsSection({
  skills,
  reload,
  onSkillAdded,
}: {
  skills: Skill[];
  reload: () => Promise<void>;
  onSkillAdded: (skill: Skill) => void;
}) {
  const [name, setName] = useState("");
  const [error, setError] = useState<string | null>(null);
  const { run, dialog } = usePreviewedWrite();

  const add = async () => {
    const trimmed = name.trim();
    if (trimmed === "") return;
    setError(null);
    try {
      onSkillAdded(await createSkill(trimmed));
      setName("");
    } catch (failure) {
      setError(errorText(failure, "Failed to save"));
    }
  };

  // A skill in use takes its pay history with it: the service's sentence says how much, and asks.
  const remove = async (skill: Skill) => {
    setError(null);
    try {
      const outcome = await run({
        preview: () => previewDeleteSkill(skill.id),
        save: () => deleteSkill(skill.id),
        title: `Delete ${skill.name}`,
        confirmLabel: "Delete skill",
        danger: true,
      });
      if (outcome.done) await reload();
    } catch (failure) {
      setError(errorText(failure, "Failed to delete"));
    }
  };

  return (
    <Section
      title="Skills catalog"
      help="Central list of skills shared across staff profiles and service types. Deleting a skill removes it from all staff and pay rates."
    >
      {skills.length === 0 && <p className="mb-3 text-sm text-gray-600 dark:text-gray-400">No skills yet</p>}
      <ul className="mb-3 flex flex-wrap gap-2">
        {skills.map((skill) => (
          <li
            key={skill.id}
            className="inline-flex items-center gap-1 rounded-full border border-gray-200 bg-gray-50 py-0.5 pr-0.5 pl-3 text-sm text-gray-800 dark:border-gray-700 dark:bg-gray-900 dark:text-gray-200"
          >
            {skill.name}
            <button
              type="button"
              className={`${iconButton} h-6 w-6`}
              aria-label={`Delete ${skill.name}`}
              onClick={() => void remove(skill)}
            >
              <Trash2 className="h-3.5 w-3.5" aria-hidden="true" />
            </button>
          </li>
        ))}
      </ul>
      <div className="flex gap-2">
        <input
          className={`${inputClass} max-w-xs flex-1`}
          placeholder="Add skill…"
          aria-label="New skill"
          value={name}
          onChange={(event) => setName(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") void add();
          }}
        />
        <button
          type="button"
          className={primaryButton}
          disabled={name.trim() === ""}
          onClick={() => void add()}
        >
          Add
        </button>
      </div>
      {error && <ErrorLine>{error}</ErrorLine>}
      {dialog}
    </Section>
  );
}
