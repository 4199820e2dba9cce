// The staff editor: details, skills (with additions to the catalogue) and, once saved, pay rates.
import { Check, Plus } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { errorText } from "../core/dialogs/errorText";
import { Modal, ModalField, ModalTabs, modalInputClass } from "../core/dialogs/Modal";
import { Select } from "../core/dialogs/Select";
import { wordInitials } from "../core/header/initials";
import { sessionStore } from "../core/stores/sessionStore";
import {
  addPayRate,
  createSkill,
  createStaff,
  deletePayRate,
  listPayRates,
  listSkills,
  updateStaff,
  type StaffFields,
} from "./api";
import { InitialsBadge, primaryButton, RateGroups, secondaryButton } from "./parts";
import { localDate, rateProblem } from "./rates";
import { catalogueIds, filterSkills, sortSkills } from "./skills";
import type { PayRate, Skill, Staff } from "./types";

const EMPLOYMENT_TYPES = ["Full-time", "Part-time", "Casual", "Contractor"];

export interface StaffEditorProps {
  /** null for a new staff member. */
  person: Staff | null;
  onClose: () => void;
  onSaved: () => void;
}

type Tab = "details" | "skills" | "rates";

export function StaffEditor({ person, onClose, onSaved }: StaffEditorProps) {
  const orgId = sessionStore((s) => s.orgId);
  const [tab, setTab] = useState<Tab>("details");
  const [fields, setFields] = useState<StaffFields>({
    full_name: person?.full_name ?? "",
    email: person?.email ?? "",
    phone: person?.phone ?? "",
    employment_type: person?.employment_type ?? "",
  });
  const [active, setActive] = useState(person?.active ?? true);
  const [catalogue, setCatalogue] = useState<Skill[]>([]);
  /** False after a failed catalogue read: then saving leaves the person's skills alone. */
  const [catalogueRead, setCatalogueRead] = useState<boolean | null>(null);
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const [rates, setRates] = useState<PayRate[]>([]);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    listSkills().then(
      (skills) => {
        const sorted = sortSkills(skills);
        setCatalogue(sorted);
        setCatalogueRead(true);
        if (person) setSelected(new Set(catalogueIds(sorted, person.skills)));
      },
      (e: unknown) => {
        console.error("Failed to load the skill catalogue", e);
        setCatalogueRead(false);
      },
    );
  }, [person]);

  const loadRates = useMemo(
    () => () => {
      if (!person) return;
      listPayRates(person.id).then(setRates, (e: unknown) => console.error("Failed to load pay rates", e));
    },
    [person],
  );
  useEffect(loadRates, [loadRates]);

  const set = (patch: Partial<StaffFields>) => setFields((f) => ({ ...f, ...patch }));
  const initials = wordInitials(fields.full_name) || "?";
  const title = person ? person.full_name || "Edit staff" : "Add staff";
  const subtitle = person
    ? `${fields.employment_type || "No employment type"} · ${active ? "Active" : "Inactive"}`
    : "Create a staff member, then set their pay rates";

  const save = async () => {
    if (!orgId || fields.full_name.trim() === "") {
      setError("Name is required");
      setTab("details");
      return;
    }
    setSaving(true);
    setError(null);
    try {
      if (person) {
        const skillIds = catalogueRead === false ? null : [...selected];
        await updateStaff(person.id, fields, skillIds, active);
      } else {
        await createStaff(orgId, fields, [...selected]);
      }
      onClose();
      onSaved();
    } catch (e) {
      setError(errorText(e, "Failed to save"));
      setSaving(false);
    }
  };

  return (
    <Modal
      title={title}
      subtitle={subtitle}
      badge={<InitialsBadge initials={initials} />}
      onClose={onClose}
      tabs={
        <ModalTabs
          current={tab}
          onChange={(id) => setTab(id as Tab)}
          tabs={[
            { id: "details", label: "Details" },
            { id: "skills", label: "Skills", badge: selected.size },
            {
              id: "rates",
              label: "Rates",
              badge: rates.length,
              disabled: person === null,
              hint: "Save the staff member first, then set pay rates",
            },
          ]}
        />
      }
      footer={
        <>
          {error && (
            <p role="alert" className="mr-auto text-sm text-red-700 dark:text-red-300">
              {error}
            </p>
          )}
          <button type="button" className={secondaryButton} onClick={onClose}>
            Cancel
          </button>
          <button type="button" className={primaryButton} disabled={saving} onClick={() => void save()}>
            {saving ? "Saving…" : person ? "Save changes" : "Add staff"}
          </button>
        </>
      }
    >
      {tab === "details" && (
        <div className="space-y-4">
          <ModalField label="Full name" required>
            <input
              autoFocus
              className={modalInputClass}
              value={fields.full_name}
              placeholder="Jordan Avery"
              onChange={(e) => set({ full_name: e.target.value })}
            />
          </ModalField>
          <div className="grid grid-cols-2 gap-3">
            <ModalField label="Email">
              <input
                type="email"
                className={modalInputClass}
                value={fields.email}
                placeholder="jordan@example.com"
                onChange={(e) => set({ email: e.target.value })}
              />
            </ModalField>
            <ModalField label="Phone">
              <input
                type="tel"
                className={modalInputClass}
                value={fields.phone}
                placeholder="+1 555 000 0000"
                onChange={(e) => set({ phone: e.target.value })}
              />
            </ModalField>
          </div>
          <ModalField label="Employment type">
            {(id, marks) => (
              <Select
                id={id}
                {...marks}
                value={fields.employment_type}
                onChange={(employment_type) => set({ employment_type })}
                placeholder="Select type…"
                options={[
                  ...EMPLOYMENT_TYPES.map((t) => ({ value: t, label: t })),
                  // A type typed elsewhere stays choosable, so an edit does not lose it.
                  ...(fields.employment_type && !EMPLOYMENT_TYPES.includes(fields.employment_type)
                    ? [{ value: fields.employment_type, label: fields.employment_type }]
                    : []),
                ]}
              />
            )}
          </ModalField>
          {person && (
            <label className="flex items-start gap-2 text-sm">
              <input
                type="checkbox"
                checked={active}
                onChange={(e) => setActive(e.target.checked)}
                className="mt-0.5 h-4 w-4 rounded border-gray-300"
              />
              <span>
                <span className="font-medium text-gray-800 dark:text-gray-100">Active</span>
                <span className="block text-xs text-gray-500 dark:text-gray-400">
                  Inactive staff keep their history but can't be assigned to new shifts.
                </span>
              </span>
            </label>
          )}
        </div>
      )}
      {tab === "skills" && (
        <SkillsTab
          catalogue={catalogue}
          catalogueRead={catalogueRead}
          selected={selected}
          onToggle={(id) =>
            setSelected((old) => {
              const next = new Set(old);
              if (next.has(id)) next.delete(id);
              else next.add(id);
              return next;
            })
          }
          onAdded={(skill) => {
            setCatalogue((old) => sortSkills([...old, skill]));
            setSelected((old) => new Set(old).add(skill.id));
          }}
        />
      )}
      {tab === "rates" && person && (
        <StaffRatesTab staffId={person.id} rates={rates} catalogue={catalogue} onChanged={loadRates} />
      )}
    </Modal>
  );
}

function SkillsTab({
  catalogue,
  catalogueRead,
  selected,
  onToggle,
  onAdded,
}: {
  catalogue: Skill[];
  catalogueRead: boolean | null;
  selected: ReadonlySet<string>;
  onToggle: (id: string) => void;
  onAdded: (skill: Skill) => void;
}) {
  const [filter, setFilter] = useState("");
  const [newName, setNewName] = useState("");
  const [adding, setAdding] = useState(false);
  const shown = filterSkills(catalogue, filter);

  const add = async () => {
    const name = newName.trim();
    if (name === "" || adding) return;
    setAdding(true);
    try {
      const skill = await createSkill(name);
      onAdded(skill);
      setNewName("");
    } catch (e) {
      console.error("Failed to add the skill", e);
    } finally {
      setAdding(false);
    }
  };

  return (
    <div className="space-y-4 text-sm">
      <p className="text-gray-600 dark:text-gray-300">
        Skills gate which service types this person can be assigned to.
        {selected.size > 0 && <span className="ml-1 font-medium">{selected.size} selected</span>}
      </p>
      {catalogueRead === false ? (
        <p
          role="status"
          className="rounded-md bg-amber-50 p-2 text-amber-900 dark:bg-amber-900/40 dark:text-amber-100"
        >
          The skill catalog couldn't be loaded. Saving keeps this person's skills as they are.
        </p>
      ) : catalogue.length === 0 ? (
        <p className="text-gray-500 dark:text-gray-400">
          No skills in the catalog yet — add the first one below.
        </p>
      ) : (
        <>
          {catalogue.length > 6 && (
            <input
              className={modalInputClass}
              value={filter}
              placeholder="Filter skills…"
              aria-label="Filter skills"
              onChange={(e) => setFilter(e.target.value)}
            />
          )}
          {shown.length === 0 ? (
            <p className="text-gray-500 dark:text-gray-400">No skills match "{filter}".</p>
          ) : (
            <div className="flex flex-wrap gap-1.5">
              {shown.map((skill) => {
                const on = selected.has(skill.id);
                return (
                  <button
                    key={skill.id}
                    type="button"
                    aria-pressed={on}
                    onClick={() => onToggle(skill.id)}
                    className={`inline-flex items-center gap-1 rounded-full border px-2.5 py-1 text-xs font-medium ${
                      on
                        ? "border-blue-600 bg-blue-600 text-white"
                        : "border-gray-300 bg-white text-gray-700 hover:bg-gray-50 dark:border-gray-600 dark:bg-gray-900 dark:text-gray-200 dark:hover:bg-gray-700"
                    }`}
                  >
                    {on && <Check className="h-3 w-3" aria-hidden="true" />}
                    {skill.name}
                  </button>
                );
              })}
            </div>
          )}
        </>
      )}
      <ModalField label="Add a skill to the catalog" hint="Available to every staff member">
        {(id, marks) => (
          <div className="flex gap-2">
            <input
              id={id}
              {...marks}
              className={modalInputClass}
              value={newName}
              placeholder="e.g. Forklift licence"
              onChange={(e) => setNewName(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === "Enter") {
                  e.preventDefault();
                  void add();
                }
              }}
            />
            <button
              type="button"
              className={secondaryButton}
              disabled={adding || newName.trim() === ""}
              onClick={() => void add()}
            >
              <Plus className="h-4 w-4" aria-hidden="true" /> Add
            </button>
          </div>
        )}
      </ModalField>
    </div>
  );
}

function StaffRatesTab({
  staffId,
  rates,
  catalogue,
  onChanged,
}: {
  staffId: string;
  rates: PayRate[];
  catalogue: Skill[];
  onChanged: () => void;
}) {
  const [skillId, setSkillId] = useState("");
  const [amount, setAmount] = useState("");
  const [date, setDate] = useState(() => localDate());
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const save = async () => {
    const checked = rateProblem(skillId, amount, date, "Select a skill");
    if ("problem" in checked) {
      setError(checked.problem);
      return;
    }
    setSaving(true);
    setError(null);
    try {
      await addPayRate(staffId, { skill_id: skillId, rate: checked.rate, effective_date: date });
      setSkillId("");
      setAmount("");
      setDate(localDate());
      onChanged();
    } catch (e) {
      setError(errorText(e, "Failed to save rate"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="space-y-4 text-sm">
      <p className="text-gray-600 dark:text-gray-300">
        One rate per skill, each effective from a date — the newest rate on or before a shift's date is the
        one costed.
      </p>
      {rates.length === 0 ? (
        <p className="text-gray-500 dark:text-gray-400">No pay rates yet.</p>
      ) : (
        <RateGroups
          rates={rates}
          nameOf={(r) => r.skill_name}
          onDelete={(rate) =>
            void deletePayRate(rate.id).then(onChanged, (e: unknown) =>
              console.error("Failed to delete the rate", e),
            )
          }
        />
      )}
      <RateForm
        title="Add / update rate"
        choice={
          <Select
            aria-label="Skill for this rate"
            value={skillId}
            onChange={setSkillId}
            placeholder="Skill…"
            options={catalogue.map((s) => ({ value: s.id, label: s.name }))}
          />
        }
        amount={amount}
        onAmount={setAmount}
        date={date}
        onDate={setDate}
        saving={saving}
        error={error}
        onSave={() => void save()}
      />
    </div>
  );
}

export function RateForm({
  title,
  choice,
  note,
  amount,
  onAmount,
  date,
  onDate,
  saving,
  error,
  onSave,
}: {
  title: string;
  choice: React.ReactNode;
  note?: React.ReactNode;
  amount: string;
  onAmount: (value: string) => void;
  date: string;
  onDate: (value: string) => void;
  saving: boolean;
  error: string | null;
  onSave: () => void;
}) {
  return (
    <fieldset className="space-y-2 rounded-lg border border-gray-200 p-3 dark:border-gray-700">
      <legend className="px-1 text-xs font-semibold text-gray-700 dark:text-gray-200">{title}</legend>
      <div className="grid grid-cols-[1fr_7rem_9.5rem] items-center gap-2">
        {choice}
        <div className="relative">
          <span className="pointer-events-none absolute top-1/2 left-2.5 -translate-y-1/2 text-gray-500">
            $
          </span>
          <input
            type="number"
            min={0}
            step={0.01}
            placeholder="0.00"
            aria-label="Hourly rate"
            value={amount}
            onChange={(e) => onAmount(e.target.value)}
            className={modalInputClass + " pl-6"}
          />
        </div>
        <input
          type="date"
          aria-label="Effective date"
          value={date}
          onChange={(e) => onDate(e.target.value)}
          className={modalInputClass}
        />
      </div>
      {note}
      <div className="flex items-center justify-end gap-2">
        {error && (
          <p role="alert" className="mr-auto text-red-700 dark:text-red-300">
            {error}
          </p>
        )}
        <button type="button" className={primaryButton} disabled={saving} onClick={onSave}>
          {saving ? "Saving…" : "Save rate"}
        </button>
      </div>
    </fieldset>
  );
}
