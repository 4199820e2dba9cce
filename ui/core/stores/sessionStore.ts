import { create } from "zustand";
import { persist } from "zustand/middleware";
import { isDesktopHost, storedCredential, writeCredential } from "../hostBridge";
import { safeJsonStorage } from "./storage";

export type Role = "owner" | "manager" | "scheduler" | "office_user";
export type SessionStatus = "loading" | "authed" | "anon";

export interface SessionFields {
  token: string | null;
  userId: string | null;
  fullName: string | null;
  /** Normally one of {@link Role}; kept as the service sent it. */
  role: string | null;
  orgId: string | null;
  /** Permission keys granted to the user; null while not loaded. */
  permissions: string[] | null;
}

export interface SessionState extends SessionFields {
  status: SessionStatus;
  setAuth: (
    token: string | null,
    userId: string | null,
    fullName: string | null,
    role: string | null,
    orgId: string | null,
  ) => void;
  setPermissions: (permissions: string[] | null) => void;
  setStatus: (status: SessionStatus) => void;
  logout: () => void;
}

/** What "rotaly-auth" holds: the profile, and always a null token. */
export type PersistedSession = Omit<SessionFields, "token"> & { token: null };

export const SESSION_STORAGE_KEY = "rotaly-auth";
export const SESSION_STORAGE_VERSION = 2;

function stringOrNull(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

function permissionsOrNull(value: unknown): string[] | null {
  return Array.isArray(value) ? value.filter((key): key is string => typeof key === "string") : null;
}

function profileFrom(stored: unknown): Omit<SessionFields, "token"> {
  const value = (typeof stored === "object" && stored !== null ? stored : {}) as Record<string, unknown>;
  return {
    userId: stringOrNull(value.userId),
    fullName: stringOrNull(value.fullName),
    role: stringOrNull(value.role),
    orgId: stringOrNull(value.orgId),
    permissions: permissionsOrNull(value.permissions),
  };
}

/** A value of any other version keeps its profile but never its token: that user signs in again. */
export function migrateSession(stored: unknown): PersistedSession {
  return { ...profileFrom(stored), token: null };
}

// A current-version value written before tokens moved to the credential store
// still carries one; it is picked up here and moved once the store exists.
let legacyToken: string | null = null;

// Inside the host the stored token decides: with one the window opens signed in (a 401
// ends it), without one on the sign-in screen, with no answer from the service needed.
// A browser asks the service, whose cookie decides.
const initialToken = isDesktopHost ? storedCredential(SESSION_STORAGE_KEY) : null;
const initialStatus: SessionStatus = !isDesktopHost ? "loading" : initialToken ? "authed" : "anon";

export const sessionStore = create<SessionState>()(
  persist(
    (set) => ({
      token: initialToken,
      userId: null,
      fullName: null,
      role: null,
      orgId: null,
      permissions: null,
      status: initialStatus,
      setAuth: (token, userId, fullName, role, orgId) =>
        set({ token, userId, fullName, role, orgId, status: "authed" }),
      setPermissions: (permissions) => set({ permissions }),
      setStatus: (status) => set({ status }),
      logout: () =>
        set({
          token: null,
          userId: null,
          fullName: null,
          role: null,
          orgId: null,
          permissions: null,
          status: "anon",
        }),
    }),
    {
      name: SESSION_STORAGE_KEY,
      version: SESSION_STORAGE_VERSION,
      storage: safeJsonStorage<PersistedSession>(),
      partialize: (state): PersistedSession => ({
        token: null,
        userId: state.userId,
        fullName: state.fullName,
        role: state.role,
        orgId: state.orgId,
        permissions: state.permissions,
      }),
      migrate: (stored) => migrateSession(stored),
      merge: (stored, current) => {
        const token = (stored as { token?: unknown } | undefined)?.token;
        if (typeof token === "string" && token !== "") legacyToken = token;
        return { ...current, ...profileFrom(stored) };
      },
    },
  ),
);

if (legacyToken !== null) {
  const token: string = legacyToken;
  if (isDesktopHost) {
    writeCredential(SESSION_STORAGE_KEY, token);
    sessionStore.setState({ token, status: "authed" });
  } else {
    // A browser never reuses a stored token; rewriting drops it from storage.
    sessionStore.setState({});
  }
}

// The credential store follows the token: written when it changes, erased on sign-out.
sessionStore.subscribe((state, previous) => {
  if (isDesktopHost && state.token !== previous.token) writeCredential(SESSION_STORAGE_KEY, state.token);
});

/** Hook form: `useSession((s) => s.role)`. */
export const useSession = sessionStore;
