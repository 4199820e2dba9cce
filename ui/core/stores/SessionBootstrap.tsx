import { useEffect, useRef, type ReactNode } from "react";
import { isNetworkFailure, reachabilityStore } from "../reachability";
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
 * change nothing. When the service cannot be reached the status stays
 * "loading" (no one is signed out by a network failure) and the bootstrap
 * asks again once the service answers.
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
  } catch (error) {
    if (isCancelled() || isNetworkFailure(error)) return;
    sessionStore.getState().setStatus("anon");
  }
}

/** Runs the session restore at start, whenever the status returns to "loading", and when the service is back. */
export function SessionBootstrap({ children }: { children?: ReactNode }) {
  const status = sessionStore((state) => state.status);
  const unreachable = reachabilityStore((state) => state.unreachable);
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
    if (status === "loading" && !unreachable) void restoreSession(() => !mounted.current);
  }, [status, unreachable]);
  return children ?? null;
}
