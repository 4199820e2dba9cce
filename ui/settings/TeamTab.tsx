import { Copy, Plus, Search, UserX, X } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { ConfirmDialog } from "../core/dialogs/ConfirmDialog";
import { errorText } from "../core/dialogs/errorText";
import { listLocations, type Location } from "../core/reference";
import { useRoleAccess } from "../core/stores/roleAccess";
import { sessionStore } from "../core/stores/sessionStore";
import { createAccount, deactivateAccount, listTeam } from "./api";
import { ErrorLine, Field, inputClass, primaryButton, secondaryButton, Section, useFlash } from "./parts";
import {
  accountFormReady,
  canDeactivate,
  credentialsText,
  EMPTY_ACCOUNT_FORM,
  emptyTeamText,
  filterMembers,
  locationScope,
  memberCountText,
  NEW_ACCOUNT_ROLES,
  roleBadge,
  TEAM_ROLES,
  type AccountForm,
  type BadgeTone,
} from "./team";
import type { NewAccountRole, TeamMember } from "./types";

const TONES: Record<BadgeTone, string> = {
  purple: "bg-purple-100 text-purple-800 dark:bg-purple-500/15 dark:text-purple-300",
  blue: "bg-blue-100 text-blue-800 dark:bg-blue-500/15 dark:text-blue-300",
  teal: "bg-teal-100 text-teal-800 dark:bg-teal-500/15 dark:text-teal-300",
  grey: "bg-gray-200 text-gray-700 dark:bg-gray-700 dark:text-gray-300",
};

// Inactive rows read quieter but keep readable contrast (no opacity over text).
const cellText = "text-gray-700 dark:text-gray-300";
const dimText = "text-gray-500 dark:text-gray-400";

function RoleBadge({ role }: { role: string }) {
  const { label, tone } = roleBadge(role);
  return <span className={`rounded-full px-2 py-0.5 text-xs font-medium ${TONES[tone]}`}>{label}</span>;
}

function CredentialsPanel({
  email,
  password,
  onClose,
}: {
  email: string;
  password: string;
  onClose: () => void;
}) {
  const [copied, flashCopied] = useFlash(2000);
  return (
    <div
      role="status"
      className="mb-4 rounded-lg border border-green-200 bg-green-50 p-4 dark:border-green-500/30 dark:bg-green-500/10"
    >
      <div className="flex items-start justify-between gap-3">
        <div>
          <p className="font-medium text-green-900 dark:text-green-200">
            Account created — share these credentials
          </p>
          <p className="mt-1 font-mono text-sm text-green-900 dark:text-green-200">Email: {email}</p>
          <p className="font-mono text-sm text-green-900 dark:text-green-200">Password: {password}</p>
        </div>
        <div className="flex items-center gap-2">
          <button
            type="button"
            className={secondaryButton}
            onClick={() => {
              void navigator.clipboard
                ?.writeText(credentialsText(email, password))
                .then(flashCopied, () => undefined);
            }}
          >
            <Copy className="h-4 w-4" aria-hidden="true" />
            {copied ? "Copied!" : "Copy"}
          </button>
          <button type="button" aria-label="Close" className={secondaryButton} onClick={onClose}>
            <X className="h-4 w-4" aria-hidden="true" />
          </button>
        </div>
      </div>
    </div>
  );
}

function NewMemberForm({
  orgId,
  locations,
  onCreated,
  onCancel,
}: {
  orgId: string;
  locations: Location[];
  onCreated: (email: string, password: string) => void;
  onCancel: () => void;
}) {
  const [form, setForm] = useState<AccountForm>(EMPTY_ACCOUNT_FORM);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const set = (patch: Partial<AccountForm>) => setForm((held) => ({ ...held, ...patch }));

  const submit = async () => {
    setSaving(true);
    setError(null);
    const email = form.email.trim();
    try {
      await createAccount({
        org_id: orgId,
        full_name: form.full_name.trim(),
        email,
        password: form.password,
        role: form.role,
        location_id: form.location_id || null,
      });
      onCreated(email, form.password);
    } catch (failure) {
      setError(errorText(failure, "Unknown error"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <form
      className="mb-4 rounded-lg border border-indigo-200 bg-indigo-50/40 p-4 dark:border-indigo-500/30 dark:bg-indigo-500/5"
      onSubmit={(event) => {
        event.preventDefault();
        if (!saving && accountFormReady(form)) void submit();
      }}
    >
      <h3 className="mb-3 font-semibold text-gray-900 dark:text-gray-100">New team member</h3>
      <div className="grid gap-3 sm:grid-cols-2">
        <Field label="Full name">
          {(id) => (
            <input
              id={id}
              className={`${inputClass} w-full`}
              placeholder="Jordan Rivera"
              value={form.full_name}
              onChange={(event) => set({ full_name: event.target.value })}
            />
          )}
        </Field>
        <Field label="Email">
          {(id) => (
            <input
              id={id}
              type="email"
              className={`${inputClass} w-full`}
              placeholder="jordan@example.com"
              value={form.email}
              onChange={(event) => set({ email: event.target.value })}
            />
          )}
        </Field>
        <Field label="Temporary password">
          {(id) => (
            <input
              id={id}
              type="text"
              className={`${inputClass} w-full`}
              placeholder="Share with them"
              autoComplete="off"
              value={form.password}
              onChange={(event) => set({ password: event.target.value })}
            />
          )}
        </Field>
        <Field label="Role">
          {(id) => (
            <select
              id={id}
              className={`${inputClass} w-full`}
              value={form.role}
              onChange={(event) => set({ role: event.target.value as NewAccountRole })}
            >
              {NEW_ACCOUNT_ROLES.map((role) => (
                <option key={role.value} value={role.value}>
                  {role.label}
                </option>
              ))}
            </select>
          )}
        </Field>
        {locations.length > 0 && (
          <Field
            label={
              <>
                Location scope{" "}
                <span className="font-normal text-gray-600 dark:text-gray-400">
                  (leave blank for org-wide)
                </span>
              </>
            }
          >
            {(id) => (
              <select
                id={id}
                className={`${inputClass} w-full`}
                value={form.location_id}
                onChange={(event) => set({ location_id: event.target.value })}
              >
                <option value="">Org-wide</option>
                {locations.map((location) => (
                  <option key={location.id} value={location.id}>
                    {location.name}
                  </option>
                ))}
              </select>
            )}
          </Field>
        )}
      </div>
      {error && <ErrorLine>{error}</ErrorLine>}
      <div className="mt-4 flex gap-2">
        <button type="submit" className={primaryButton} disabled={saving || !accountFormReady(form)}>
          {saving ? "Creating…" : "Create account"}
        </button>
        <button type="button" className={secondaryButton} onClick={onCancel}>
          Cancel
        </button>
      </div>
    </form>
  );
}

export function TeamTab({ orgId }: { orgId: string }) {
  const access = useRoleAccess();
  const userId = sessionStore((state) => state.userId);
  const [members, setMembers] = useState<TeamMember[]>([]);
  const [locations, setLocations] = useState<Location[]>([]);
  const [search, setSearch] = useState("");
  const [role, setRole] = useState<string | null>(null);
  const [formOpen, setFormOpen] = useState(false);
  const [credentials, setCredentials] = useState<{ email: string; password: string } | null>(null);
  const [confirming, setConfirming] = useState<TeamMember | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);

  const load = useCallback(async () => {
    const [team, places] = await Promise.allSettled([listTeam(), listLocations()]);
    if (team.status === "fulfilled") {
      setMembers(team.value);
      setLoadError(null);
    } else setLoadError(errorText(team.reason, "Failed to load"));
    if (places.status === "fulfilled") setLocations(places.value);
  }, []);

  useEffect(() => {
    void load();
  }, [load, orgId]);

  const shown = filterMembers(members, search, role);

  return (
    <Section title="Team" help="Office accounts that can sign in to Rotaly on the desktop.">
      <div className="mb-4 flex flex-wrap items-center gap-3">
        <div className="relative min-w-56 flex-1">
          <Search
            className="pointer-events-none absolute top-1/2 left-2.5 h-4 w-4 -translate-y-1/2 text-gray-500"
            aria-hidden="true"
          />
          <input
            className={`${inputClass} w-full pr-8 pl-8`}
            placeholder="Search by name or email…"
            aria-label="Search by name or email"
            value={search}
            onChange={(event) => setSearch(event.target.value)}
          />
          {search !== "" && (
            <button
              type="button"
              aria-label="Clear search"
              className="absolute top-1/2 right-2 -translate-y-1/2 text-gray-500 hover:text-gray-800 dark:hover:text-gray-200"
              onClick={() => setSearch("")}
            >
              <X className="h-4 w-4" aria-hidden="true" />
            </button>
          )}
        </div>
        <div className="flex flex-wrap gap-1.5" role="group" aria-label="Filter by role">
          {TEAM_ROLES.map((value) => (
            <button
              key={value}
              type="button"
              aria-pressed={role === value}
              onClick={() => setRole(role === value ? null : value)}
              className={`rounded-full border px-3 py-1 text-xs font-medium focus-visible:ring-2 focus-visible:ring-indigo-500 focus-visible:outline-none ${
                role === value
                  ? "border-indigo-600 bg-indigo-600 text-white"
                  : "border-gray-300 text-gray-700 hover:bg-gray-50 dark:border-gray-600 dark:text-gray-300 dark:hover:bg-gray-700"
              }`}
            >
              {roleBadge(value).label}
            </button>
          ))}
        </div>
        <span className="text-sm text-gray-600 dark:text-gray-400">{memberCountText(shown.length)}</span>
        {access.isOwner && (
          <button
            type="button"
            className={primaryButton}
            onClick={() => {
              setCredentials(null);
              setFormOpen(true);
            }}
          >
            <Plus className="h-4 w-4" aria-hidden="true" />
            Add member
          </button>
        )}
      </div>

      {credentials && <CredentialsPanel {...credentials} onClose={() => setCredentials(null)} />}
      {formOpen && (
        <NewMemberForm
          orgId={orgId}
          locations={locations}
          onCancel={() => setFormOpen(false)}
          onCreated={(email, password) => {
            setCredentials({ email, password });
            setFormOpen(false);
            void load();
          }}
        />
      )}
      {loadError && <ErrorLine>{loadError}</ErrorLine>}

      <div className="overflow-x-auto">
        <table className="w-full text-left text-sm">
          <thead className="border-b border-gray-200 text-xs text-gray-600 uppercase dark:border-gray-700 dark:text-gray-400">
            <tr>
              <th className="py-2 pr-3 font-medium">Member</th>
              <th className="py-2 pr-3 font-medium">Email</th>
              <th className="py-2 pr-3 font-medium">Role</th>
              <th className="py-2 pr-3 font-medium">Location scope</th>
              <th className="py-2 pr-3 font-medium">Status</th>
              <th className="py-2 font-medium">
                <span className="sr-only">Actions</span>
              </th>
            </tr>
          </thead>
          <tbody className="divide-y divide-gray-100 dark:divide-gray-700">
            {shown.length === 0 ? (
              <tr>
                <td colSpan={6} className="py-6 text-center text-gray-600 dark:text-gray-400">
                  {emptyTeamText(search, role)}
                </td>
              </tr>
            ) : (
              shown.map((member) => (
                <tr key={member.id} className={member.active ? "" : "bg-gray-50 dark:bg-gray-900/40"}>
                  <td className="py-2.5 pr-3">
                    <span className="flex items-center gap-2">
                      <span
                        className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full bg-indigo-100 text-sm font-semibold text-indigo-700 dark:bg-indigo-500/20 dark:text-indigo-200"
                        aria-hidden="true"
                      >
                        {member.full_name.charAt(0).toUpperCase()}
                      </span>
                      <span
                        className={`font-medium ${member.active ? "text-gray-900 dark:text-gray-100" : dimText}`}
                      >
                        {member.full_name}
                        {member.id === userId && (
                          <span className="ml-1 font-normal text-gray-600 dark:text-gray-400">(you)</span>
                        )}
                      </span>
                    </span>
                  </td>
                  <td className={`py-2.5 pr-3 ${member.active ? cellText : dimText}`}>{member.email}</td>
                  <td className="py-2.5 pr-3">
                    <RoleBadge role={member.role} />
                  </td>
                  <td className={`py-2.5 pr-3 ${member.active ? cellText : dimText}`}>
                    {locationScope(member, locations)}
                  </td>
                  <td className={`py-2.5 pr-3 ${member.active ? cellText : dimText}`}>
                    {member.active ? "Active" : "Inactive"}
                  </td>
                  <td className="py-2.5 text-right">
                    {canDeactivate(member, { isOwner: access.isOwner, userId }) && (
                      <button
                        type="button"
                        className={`${secondaryButton} py-1 text-red-700 dark:text-red-400`}
                        aria-label={`Deactivate ${member.full_name}`}
                        onClick={() => setConfirming(member)}
                      >
                        <UserX className="h-4 w-4" aria-hidden="true" />
                        Deactivate
                      </button>
                    )}
                  </td>
                </tr>
              ))
            )}
          </tbody>
        </table>
      </div>

      {confirming && (
        <ConfirmDialog
          danger
          title="Deactivate account"
          message={`${confirming.full_name} will no longer be able to log in. This can be reversed by updating the database directly.`}
          confirmLabel="Deactivate"
          onCancel={() => setConfirming(null)}
          onConfirm={() => {
            const member = confirming;
            deactivateAccount(member.id).then(
              () => {
                setConfirming(null);
                void load();
              },
              (failure: unknown) => console.error("Could not deactivate the account:", failure),
            );
          }}
        />
      )}
    </Section>
  );
}
