import { isDesktopHost } from "../transport";
import { sessionStore } from "../stores/sessionStore";
import { getMyPermissions } from "./api";
import { orgIdFromToken } from "./token";

/** Where a user lands after signing in. */
export function homePathForRole(role: string | null | undefined): string {
  return role === "scheduler" ? "/schedule" : "/dashboard";
}

interface SignedInUser {
  token: string | null;
  user_id: string;
  full_name: string;
  role: string;
}

// The user is signed in once setAuth ran; a failed permission read must not
// strand them on the form, so it leaves the list unloaded and the role's
// defaults apply until the next sign-in.
async function loadPermissionsAndGoHome(role: string): Promise<string> {
  try {
    sessionStore.getState().setPermissions(await getMyPermissions());
  } catch (error) {
    console.error("Could not load permissions:", error);
  }
  return homePathForRole(role);
}

/**
 * Completes a password sign-in and answers the path to open. A browser keeps
 * only the service's session cookie, so the token is dropped there at once.
 */
export function finishSignIn(answer: SignedInUser & { org_id: string }): Promise<string> {
  const token = isDesktopHost ? answer.token : null;
  sessionStore.getState().setAuth(token, answer.user_id, answer.full_name, answer.role, answer.org_id);
  return loadPermissionsAndGoHome(answer.role);
}

/**
 * Completes a registration or e-mail verification. Those answers carry no
 * organisation id, so it is read from the token's `org_id` claim.
 */
export function finishRegistration(answer: SignedInUser & { token: string }): Promise<string> {
  sessionStore
    .getState()
    .setAuth(answer.token, answer.user_id, answer.full_name, answer.role, orgIdFromToken(answer.token));
  return loadPermissionsAndGoHome(answer.role);
}
