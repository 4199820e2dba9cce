import type { ProfileUpdate } from "./api";

export interface ProfileForm {
  fullName: string;
  email: string;
  passwordOpen: boolean;
  currentPassword: string;
  newPassword: string;
}

export interface LoadedProfile {
  full_name: string;
  email: string;
}

function passwordTouched(form: ProfileForm): boolean {
  return form.passwordOpen && (form.currentPassword !== "" || form.newPassword !== "");
}

// E-mail addresses are compared without letter case: the service stores them
// in lower case, so a case-only edit is not a change worth sending.
function emailChanged(form: ProfileForm, profile: LoadedProfile): boolean {
  return form.email.trim().toLowerCase() !== profile.email;
}

function nameChanged(form: ProfileForm, profile: LoadedProfile): boolean {
  return form.fullName.trim() !== profile.full_name;
}

export function hasProfileChanges(form: ProfileForm, profile: LoadedProfile): boolean {
  return nameChanged(form, profile) || emailChanged(form, profile) || passwordTouched(form);
}

/** The PUT body with only the parts that changed; empty when nothing did. */
export function profileUpdateBody(form: ProfileForm, profile: LoadedProfile): ProfileUpdate {
  const body: ProfileUpdate = {};
  if (nameChanged(form, profile)) body.full_name = form.fullName.trim();
  if (emailChanged(form, profile)) body.email = form.email.trim();
  if (passwordTouched(form)) {
    body.current_password = form.currentPassword;
    body.new_password = form.newPassword;
  }
  return body;
}
