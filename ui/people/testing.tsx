// Shared fixtures of the people screens' component tests.
import type { Staff } from "./types";

export function staffRecord(id: string, patch: Partial<Staff> = {}): Staff {
  return {
    id,
    full_name: id,
    email: null,
    phone: null,
    employment_type: null,
    active: true,
    skills: [],
    user_id: null,
    ...patch,
  };
}
