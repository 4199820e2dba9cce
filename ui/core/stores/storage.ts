import type { PersistStorage, StorageValue } from "zustand/middleware";

function localStorageOrNull(): Storage | null {
  try {
    return typeof window !== "undefined" ? window.localStorage : null;
  } catch {
    // Access itself can throw (storage disabled by policy).
    return null;
  }
}

/**
 * Local storage holding `{state, version}` JSON text. When storage is missing,
 * full or holds something unreadable, the store simply starts from its initial
 * state and keeps working in memory.
 */
export function safeJsonStorage<S>(): PersistStorage<S> {
  return {
    getItem(name): StorageValue<S> | null {
      const storage = localStorageOrNull();
      if (!storage) return null;
      try {
        const text = storage.getItem(name);
        if (text === null) return null;
        const parsed: unknown = JSON.parse(text);
        if (typeof parsed !== "object" || parsed === null) return null;
        const value = parsed as { state?: unknown; version?: unknown };
        if (typeof value.state !== "object" || value.state === null) return null;
        return {
          state: value.state as S,
          version: typeof value.version === "number" ? value.version : undefined,
        };
      } catch {
        return null;
      }
    },
    setItem(name, value) {
      try {
        localStorageOrNull()?.setItem(name, JSON.stringify(value));
      } catch {
        // Quota or policy: the in-memory state stays authoritative.
      }
    },
    removeItem(name) {
      try {
        localStorageOrNull()?.removeItem(name);
      } catch {
        // As above.
      }
    },
  };
}
