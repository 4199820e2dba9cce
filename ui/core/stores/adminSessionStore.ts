import { create } from "zustand";
import { persist } from "zustand/middleware";
import { isDesktopHost, storedCredential, writeCredential } from "../hostBridge";
import { safeJsonStorage } from "./storage";

export interface AdminSessionState {
  token: string | null;
  adminId: string | null;
  fullName: string | null;
  setAdmin: (token: string | null, adminId: string | null, fullName: string | null) => void;
  logout: () => void;
}

/** "rotaly-admin" keeps who the operator is, never the token. */
export interface PersistedAdminSession {
  adminId: string | null;
  fullName: string | null;
}

export const ADMIN_STORAGE_KEY = "rotaly-admin";

function stringOrNull(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

export const adminSessionStore = create<AdminSessionState>()(
  persist(
    (set) => ({
      token: isDesktopHost ? storedCredential(ADMIN_STORAGE_KEY) : null,
      adminId: null,
      fullName: null,
      setAdmin: (token, adminId, fullName) => set({ token, adminId, fullName }),
      logout: () => set({ token: null, adminId: null, fullName: null }),
    }),
    {
      name: ADMIN_STORAGE_KEY,
      version: 0,
      storage: safeJsonStorage<PersistedAdminSession>(),
      partialize: (state): PersistedAdminSession => ({ adminId: state.adminId, fullName: state.fullName }),
      merge: (stored, current) => {
        const value = (stored ?? {}) as Record<string, unknown>;
        return { ...current, adminId: stringOrNull(value.adminId), fullName: stringOrNull(value.fullName) };
      },
    },
  ),
);

adminSessionStore.subscribe((state, previous) => {
  if (isDesktopHost && state.token !== previous.token) writeCredential(ADMIN_STORAGE_KEY, state.token);
});
