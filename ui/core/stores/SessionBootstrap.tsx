import { useEffect, useRef, type ReactNode } from "react";
import { serviceRequest } from "../transport";
import { sessionStore } from "./sessionStore";

interface SessionAnswer {
  user_id: string;
  full_name: string;
  role: string;
  org_id: string;
}

/**
 * Confirms a "loading" session with the service: the cookie decides who is
 * signed in. `isCancelled` tells when the caller has gone, so late answers
 * change nothing.
 */
export async function restoreSession(isCancelled: () => boolean = () => false): Promise<void> {
  const store = sessionStore.getState();
  if (store.status !== "loading") return;
  try {
    const session = await serviceRequest<SessionAnswer>("GET", "/api/auth/session", undefined, true);
    if (isCancelled()) return;
    sessionStore.getState().setAuth(null, session.user_id, session.full_name, session.role, session.org_id);
    const permissions = await serviceRequest<string[]>("GET", "/api/permissions/me");
    if (isCancelled()) return;
    sessionStore.getState().setPermissions(permissions);
  } catch {
    if (!isCancelled()) sessionStore.getState().setStatus("anon");
  }
}

/** Runs the session restore at start and whenever the status returns to "loading". */
export function SessionBootstrap({ children }: { children?: ReactNode }) {
  const status = sessionStore((state) => state.status);
  // Only tear-down cancels: the restore itself moves the status on (to
  // "authed") before the permissions arrive, and those must still land.
  const mounted = useRef(false);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  useEffect(() => {
    if (status === "loading") void restoreSession(() => !mounted.current);
  }, [status]);
  return children ?? null;
}
