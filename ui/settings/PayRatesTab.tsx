import { Trash2 } from "lucide-react";
import { useCallback, useEffect, useId, useState } from "react";
import { errorText } from "../core/dialogs/errorText";
import type { Skill } from "../core/reference";
import { todayInZone, useZoneCache } from "../core/time";
import {
  applyBulkAdjustment,
  deletePayRate,
  listPayRates,
  previewBulkAdjustment,
  previewDeletePayRate,
} from "./api";
import { Field, iconButton, inputClass, labelClass, primaryButton, Section } from "./parts";
import { bulkResultText, checkBulkAdjustment, payRateText } from "./rates";
import type { PayRate } from "./types";
import { usePreviewedWrite } from "./usePreviewedWrite";

export function PayRatesTab({ skills }: { skills: Skill[] }) {
  useZoneCache();
  const [rates, setRates] = useState<PayRate[]>([]);
  const [skillId, setSkillId] = useState("");
  const [delta, setDelta] = useState("");
  const [date, setDate] = useState(() => todayInZone());
  const [applying, setApplying] = useState(false);
  const [result, setResult] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const { run, dialog } = usePreviewedWrite();
  const deltaId = useId();

  const load = useCallback(() => {
    listPayRates().then(setRates, (failure: unknown) =>
      console.error("Could not read the pay rates:", failure),
    );
  }, []);
  useEffect(load, [load]);

  const apply = async () => {
    setResult(null);
    const checked = checkBulkAdjustment(skillId, delta, date);
    if (!checked.ok) {
      setError(checked.message);
      return;
    }
    setError(null);
    setApplying(true);
    try {
      const skillName = skills.find((skill) => skill.id === skillId)?.name ?? "this skill";
      const outcome = await run({
        preview: () => previewBulkAdjustment(checked.value),
        save: () => applyBulkAdjustment(checked.value),
        title: `Adjust ${skillName} rates`,
        confirmLabel: "Apply adjustment",
      });
      if (!outcome.done) return;
      setResult(bulkResultText(checked.value.delta, outcome.value.updated));
      setSkillId("");
      setDelta("");
      setDate(todayInZone());
      load();
    } catch (failure) {
      setError(errorText(failure, "Failed to apply adjustment"));
    } finally {
      setApplying(false);
    }
  };

  const remove = async (rate: PayRate) => {
    try {
      const outcome = await run({
        preview: () => previewDeletePayRate(rate.id),
        save: () => deletePayRate(rate.id),
        title: `Delete ${rate.staff_name}'s ${rate.skill_name} rate`,
        confirmLabel: "Delete rate",
        danger: true,
      });
      if (outcome.done) load();
    } catch (failure) {
      console.error("Could not delete the pay rate:", failure);
    }
  };

  return (
    <div className="space-y-6">
      <Section
        title="Bulk rate adjustment"
        help="Increase or decrease the current rate for a skill across all active staff who already have one. Enter a positive amount to increase or a negative amount to decrease. Staff with no existing rate for the skill are not affected."
      >
        <div className="grid gap-3 sm:grid-cols-3">
          <Field label="Skill">
            {(id) => (
              <select
                id={id}
                className={`${inputClass} w-full`}
                value={skillId}
                onChange={(event) => setSkillId(event.target.value)}
              >
                <option value="">Select skill…</option>
                {skills.map((skill) => (
                  <option key={skill.id} value={skill.id}>
                    {skill.name}
                  </option>
                ))}
              </select>
            )}
          </Field>
          <div>
            <label htmlFor={deltaId} className={labelClass}>
              Adjustment ($/hr)
            </label>
            <span className="flex items-center gap-1.5">
              <span className="text-gray-600 dark:text-gray-400" aria-hidden="true">
                ±
              </span>
              <input
                id={deltaId}
                type="number"
                step="0.01"
                className={`${inputClass} w-full`}
                placeholder="+2.50 or −1.00"
                value={delta}
                onChange={(event) => setDelta(event.target.value)}
              />
            </span>
          </div>
          <Field label="Effective from">
            {(id) => (
              <input
                id={id}
                type="date"
                className={`${inputClass} w-full`}
                value={date}
                onChange={(event) => setDate(event.target.value)}
              />
            )}
          </Field>
        </div>
        <div className="mt-4 flex flex-wrap items-center gap-3">
          <button type="button" className={primaryButton} disabled={applying} onClick={() => void apply()}>
            {applying ? "Applying…" : "Apply adjustment to all matching staff"}
          </button>
          {result && (
            <p role="status" className="text-sm text-green-700 dark:text-green-400">
              {result}
            </p>
          )}
          {error && (
            <p role="alert" className="text-sm text-red-600 dark:text-red-400">
              {error}
            </p>
          )}
        </div>
      </Section>

      <Section
        title="All pay rates"
        help="History of all rates across your team. Delete individual entries to remove them."
      >
        {rates.length === 0 ? (
          <p className="text-sm text-gray-600 dark:text-gray-400">No pay rates set yet</p>
        ) : (
          <div className="overflow-x-auto">
            <table className="w-full text-left text-sm">
              <thead className="border-b border-gray-200 text-xs text-gray-600 uppercase dark:border-gray-700 dark:text-gray-400">
                <tr>
                  <th className="py-2 pr-3 font-medium">Staff</th>
                  <th className="py-2 pr-3 font-medium">Skill</th>
                  <th className="py-2 pr-3 font-medium">Rate</th>
                  <th className="py-2 pr-3 font-medium">Effective from</th>
                  <th className="py-2 font-medium">
                    <span className="sr-only">Actions</span>
                  </th>
                </tr>
              </thead>
              <tbody className="divide-y divide-gray-100 dark:divide-gray-700">
                {rates.map((rate) => (
                  <tr key={rate.id}>
                    <td className="py-2 pr-3 font-medium text-gray-900 dark:text-gray-100">
                      {rate.staff_name}
                    </td>
                    <td className="py-2 pr-3">
                      <span className="rounded-full bg-indigo-50 px-2 py-0.5 text-xs text-indigo-700 dark:bg-indigo-500/15 dark:text-indigo-200">
                        {rate.skill_name}
                      </span>
                    </td>
                    <td className="py-2 pr-3 text-gray-900 tabular-nums dark:text-gray-100">
                      {payRateText(rate.rate)}
                    </td>
                    <td className="py-2 pr-3 text-gray-700 tabular-nums dark:text-gray-300">
                      {rate.effective_date}
                    </td>
                    <td className="py-2 text-right">
                      <button
                        type="button"
                        className={iconButton}
                        aria-label={`Delete ${rate.staff_name}'s ${rate.skill_name} rate from ${rate.effective_date}`}
                        onClick={() => void remove(rate)}
                      >
                        <Trash2 className="h-4 w-4" aria-hidden="true" />
                      </button>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </Section>
      {dialog}
    </div>
  );
}
