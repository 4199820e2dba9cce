import type { Skill } from "../core/reference";
import { toggleId } from "./serviceTypes";

/** Every catalogue skill as a chip; a click toggles it. */
export function RequiredSkillsPicker({
  skills,
  chosen,
  onChange,
}: {
  skills: readonly Skill[];
  chosen: readonly string[];
  onChange: (ids: string[]) => void;
}) {
  if (skills.length === 0)
    return (
      <p className="text-sm text-gray-600 dark:text-gray-400">
        No skills in catalog yet — add them in the Skills catalog section below.
      </p>
    );
  return (
    <div className="flex flex-wrap gap-1.5">
      {skills.map((skill) => {
        const on = chosen.includes(skill.id);
        return (
          <button
            key={skill.id}
            type="button"
            aria-pressed={on}
            onClick={() => onChange(toggleId(chosen, skill.id))}
            className={`rounded-full border px-2.5 py-1 text-xs font-medium focus-visible:ring-2 focus-visible:ring-indigo-500 focus-visible:outline-none ${
              on
                ? "border-indigo-600 bg-indigo-600 text-white"
                : "border-gray-300 bg-white text-gray-700 hover:bg-gray-50 dark:border-gray-600 dark:bg-gray-900 dark:text-gray-300 dark:hover:bg-gray-700"
            }`}
          >
            {on ? `✓ ${skill.name}` : skill.name}
          </button>
        );
      })}
    </div>
  );
}
