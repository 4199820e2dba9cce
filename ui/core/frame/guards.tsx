import type { ReactNode } from "react";
import { Navigate } from "react-router";
import { useRoleAccess } from "../stores/roleAccess";
import { sessionStore } from "../stores/sessionStore";
import { CenteredSpinner } from "./Spinner";

/** Signed-out users go to sign-in; while the session is being confirmed, a spinner. */
export function RequireSession({ children }: { children: ReactNode }) {
  const status = sessionStore((state) => state.status);
  if (status === "loading") return <CenteredSpinner />;
  if (status === "anon") return <Navigate to="/login" replace />;
  return children;
}

export function RequireRole({ roles, children }: { roles: string[]; children: ReactNode }) {
  const role = sessionStore((state) => state.role);
  if (role === null || !roles.includes(role)) return <Navigate to="/dashboard" replace />;
  return children;
}

export function RequirePermission({ permission, children }: { permission: string; children: ReactNode }) {
  const { can } = useRoleAccess();
  if (!can(permission)) return <Navigate to="/dashboard" replace />;
  return children;
}
