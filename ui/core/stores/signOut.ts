import { serviceRequest } from "../transport";
import { sessionStore } from "./sessionStore";

/** Ends the member session: tells the service (any failure ignored), then signs out here. */
export async function signOut(): Promise<void> {
  try {
    await serviceRequest("POST", "/api/auth/logout", undefined, true);
  } catch {
    // Signing out locally must not depend on the service answering.
  }
  sessionStore.getState().logout();
}
