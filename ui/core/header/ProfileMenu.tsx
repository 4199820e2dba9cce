import { useCallback, useEffect, useRef, useState, type FormEvent } from "react";
import { Check, KeyRound, Loader2, UserRound } from "lucide-react";
import { roleLabel } from "../stores/roleAccess";
import { sessionStore } from "../stores/sessionStore";
import { getProfile, updateProfile, type ProfileRecord } from "./api";
import { HeaderMenu } from "./HeaderMenu";
import { InitialsAvatar } from "./InitialsAvatar";
import { panelInputClass, panelPrimaryButtonClass } from "./panelStyles";
import { hasProfileChanges, profileUpdateBody, type ProfileForm } from "./profileChanges";

const SAVED_NOTE_MS = 2500;

/** "Error: message" for an error object, the value's text otherwise. */
function failureString(failure: unknown): string {
  return String(failure);
}

const emptyForm: ProfileForm = {
  fullName: "",
  email: "",
  passwordOpen: false,
  currentPassword: "",
  newPassword: "",
};

export function ProfileMenu() {
  const sessionName = sessionStore((state) => state.fullName);
  const role = sessionStore((state) => state.role);
  const [open, setOpen] = useState(false);
  const [profile, setProfile] = useState<ProfileRecord | null>(null);
  const [form, setForm] = useState<ProfileForm>(emptyForm);
  const [error, setError] = useState<string | null>(null);
  const [saved, setSaved] = useState(false);
  const [saving, setSaving] = useState(false);
  const savedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const openedRef = useRef(false);

  useEffect(() => () => clearTimeout(savedTimer.current), []);

  async function load() {
    try {
      const loaded = await getProfile();
      if (!openedRef.current) return;
      setProfile(loaded);
      setForm({ ...emptyForm, fullName: loaded.full_name, email: loaded.email });
      setError(null);
      setSaved(false);
    } catch (failure) {
      if (openedRef.current) setError(failureString(failure));
    }
  }

  function toggle() {
    const next = !open;
    openedRef.current = next;
    setOpen(next);
    if (next) void load();
  }

  const close = useCallback(() => {
    openedRef.current = false;
    setOpen(false);
  }, []);

  const update = (changes: Partial<ProfileForm>) => setForm((f) => ({ ...f, ...changes }));

  async function save(event: FormEvent) {
    event.preventDefault();
    if (profile === null) return;
    const body = profileUpdateBody(form, profile);
    if (Object.keys(body).length === 0) return;
    setSaving(true);
    setError(null);
    try {
      const answer = await updateProfile(body);
      setProfile(answer);
      setForm({ ...emptyForm, fullName: answer.full_name, email: answer.email });
      setSaved(true);
      clearTimeout(savedTimer.current);
      savedTimer.current = setTimeout(() => setSaved(false), SAVED_NOTE_MS);
      // A browser session has no token (its cookie authenticates), and its
      // title bar must show the new name all the same.
      const session = sessionStore.getState();
      if (session.userId && session.orgId && session.role) {
        session.setAuth(session.token, session.userId, answer.full_name, session.role, session.orgId);
      }
    } catch (failure) {
      setError(failureString(failure));
    }
    setSaving(false);
  }

  const title = sessionName ?? "My profile";
  const shownName = profile?.full_name || sessionName || "";
  const canSave = profile !== null && hasProfileChanges(form, profile) && !saving;

  return (
    <HeaderMenu
      open={open}
      onToggle={toggle}
      onClose={close}
      title={title}
      panelLabel="Profile"
      button={sessionName ? <InitialsAvatar name={sessionName} /> : <UserRound className="h-4 w-4" />}
    >
      <div className="flex items-center gap-3 border-b border-gray-100 px-4 py-3 dark:border-gray-700">
        <InitialsAvatar name={profile?.full_name ?? sessionName ?? ""} size="lg" />
        <div className="min-w-0 flex-1">
          <p className="truncate text-sm font-semibold">{shownName}</p>
          <p className="truncate text-xs text-gray-500 dark:text-gray-400">{profile?.email ?? ""}</p>
        </div>
        {role !== null && (
          <span className="shrink-0 rounded-full bg-indigo-50 px-2 py-0.5 text-[11px] font-medium text-indigo-700 dark:bg-indigo-950/60 dark:text-indigo-300">
            {roleLabel(role)}
          </span>
        )}
      </div>
      <form onSubmit={save} className="space-y-3 p-4">
        {profile !== null && (
          <>
            <label className="block">
              <span className="mb-1 block text-xs font-medium text-gray-700 dark:text-gray-300">
                Full name
              </span>
              <input
                value={form.fullName}
                onChange={(e) => update({ fullName: e.target.value })}
                autoComplete="name"
                className={panelInputClass}
              />
            </label>
            <label className="block">
              <span className="mb-1 block text-xs font-medium text-gray-700 dark:text-gray-300">Email</span>
              <input
                type="email"
                value={form.email}
                onChange={(e) => update({ email: e.target.value })}
                autoComplete="email"
                className={panelInputClass}
              />
            </label>
            <button
              type="button"
              onClick={() =>
                update({ passwordOpen: !form.passwordOpen, currentPassword: "", newPassword: "" })
              }
              className="flex items-center gap-1.5 text-xs font-medium text-indigo-600 hover:text-indigo-500 dark:text-indigo-400"
            >
              <KeyRound className="h-3.5 w-3.5" aria-hidden="true" />
              {form.passwordOpen ? "Cancel password change" : "Change password"}
            </button>
            {form.passwordOpen && (
              <div className="space-y-2">
                <input
                  type="password"
                  aria-label="Current password"
                  placeholder="Current password"
                  autoComplete="current-password"
                  value={form.currentPassword}
                  onChange={(e) => update({ currentPassword: e.target.value })}
                  className={panelInputClass}
                />
                <input
                  type="password"
                  aria-label="New password"
                  placeholder="New password (min 8 chars)"
                  autoComplete="new-password"
                  value={form.newPassword}
                  onChange={(e) => update({ newPassword: e.target.value })}
                  className={panelInputClass}
                />
              </div>
            )}
          </>
        )}
        {error !== null && (
          <p role="alert" className="text-xs break-words text-red-600 dark:text-red-400">
            {error}
          </p>
        )}
        {saved && (
          <p role="status" className="flex items-center text-xs text-emerald-600 dark:text-emerald-400">
            <Check className="h-3.5 w-3.5" aria-hidden="true" /> Profile updated
          </p>
        )}
        {profile !== null && (
          <button type="submit" disabled={!canSave} className={panelPrimaryButtonClass}>
            {saving && <Loader2 className="h-3.5 w-3.5 animate-spin" aria-hidden="true" />}
            {saving ? "Saving…" : "Save changes"}
          </button>
        )}
      </form>
    </HeaderMenu>
  );
}
