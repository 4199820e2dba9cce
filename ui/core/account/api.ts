import { serviceRequest } from "../transport";

// Every account call passes ignoreUnauthorized: a 401 here means wrong
// credentials, not an expired session, and its text is shown on the form.

export interface SignInAnswer {
  token: string;
  user_id: string;
  full_name: string;
  role: string;
  org_id: string;
}

export interface RegistrationAnswer {
  requires_verification?: boolean;
  token?: string;
  user_id: string;
  full_name: string;
  role: string;
}

export interface VerificationAnswer {
  token: string;
  user_id: string;
  full_name: string;
  role: string;
}

export interface Registration {
  org_name: string;
  full_name: string;
  email: string;
  password: string;
}

export async function desktopLogin(email: string, password: string): Promise<SignInAnswer> {
  return serviceRequest<SignInAnswer>("POST", "/api/auth/desktop-login", { email, password }, true);
}

export async function registerOrg(registration: Registration): Promise<RegistrationAnswer> {
  return serviceRequest<RegistrationAnswer>("POST", "/api/auth/register-org", registration, true);
}

export async function verifyEmail(email: string, code: string): Promise<VerificationAnswer> {
  return serviceRequest<VerificationAnswer>("POST", "/api/auth/verify-email", { email, code }, true);
}

export async function resendVerification(email: string): Promise<void> {
  await serviceRequest("POST", "/api/auth/resend-verification", { email }, true);
}

export async function requestPasswordReset(email: string): Promise<void> {
  await serviceRequest("POST", "/api/auth/request-password-reset", { email }, true);
}

export async function resetPassword(email: string, code: string, newPassword: string): Promise<void> {
  await serviceRequest("POST", "/api/auth/reset-password", { email, code, new_password: newPassword }, true);
}

export async function getMyPermissions(): Promise<string[]> {
  return serviceRequest<string[]>("GET", "/api/permissions/me");
}
