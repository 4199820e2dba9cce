import { create } from "zustand";
import { serviceRequest } from "./transport";

/** A staff member as the service answers it; further fields come back as they are. */
export interface Staff {
  id: string;
  full_name: string;
  email: string | null;
  phone: string | null;
  /** Free text; the editor offers "Full-time", "Part-time", "Casual", "Contractor". */
  employment_type: string | null;
  active: boolean;
  /** Names of catalogue skills this person holds. */
  skills: string[];
  /** The linked login account; present when the person can sign in. */
  user_id: string | null;
  [field: string]: unknown;
}

export interface Client {
  id: string;
  full_name: string;
  email: string | null;
  phone: string | null;
  address: string | null;
  notes: string | null;
  active: boolean;
  [field: string]: unknown;
}

export interface Location {
  id: string;
  name: string;
  address: string | null;
  /** IANA zone; null means the organisation's zone. */
  timezone: string | null;
  /** Geofence centre; null means never geofenced. */
  latitude: number | null;
  longitude: number | null;
  active: boolean;
  org_id?: string;
}

export interface ServiceType {
  id: string;
  name: string;
  active: boolean;
  /** "#RRGGBB", or null for the default colour. */
  color: string | null;
  /** Skill names, as read. */
  required_skills: string[];
  /** Skill ids, as written. */
  required_skill_ids?: string[];
  org_id?: string;
}

export interface Skill {
  id: string;
  name: string;
}

export interface WorkSettings {
  /** Hours per week, above 0. */
  weekly_hours_limit: number;
  /** Pay multiplier over the weekly limit, at least 1.0. */
  overtime_multiplier: number;
  breaks_enabled: boolean;
}

export interface FeatureSettings {
  clients_enabled: boolean;
}

/** Colour of a service type without one of its own. */
export const DEFAULT_SERVICE_TYPE_COLOR = "#B0AEB5";

export function serviceTypeColor(type: Pick<ServiceType, "color"> | null | undefined): string {
  return type?.color || DEFAULT_SERVICE_TYPE_COLOR;
}

export const DEFAULT_WORK_SETTINGS: WorkSettings = {
  weekly_hours_limit: 40,
  overtime_multiplier: 1.5,
  breaks_enabled: false,
};

// Identifiers are opaque, but a path segment must stay one segment.
const segment = (id: string) => encodeURIComponent(id);

export const listStaff = () => serviceRequest<Staff[]>("GET", "/api/staff");
export const getStaff = (id: string) => serviceRequest<Staff>("GET", `/api/staff/${segment(id)}`);
export const listClients = () => serviceRequest<Client[]>("GET", "/api/clients");
export const getClient = (id: string) => serviceRequest<Client>("GET", `/api/clients/${segment(id)}`);
export const listLocations = () => serviceRequest<Location[]>("GET", "/api/locations");
export const listServiceTypes = () => serviceRequest<ServiceType[]>("GET", "/api/service-types");
export const listSkills = () => serviceRequest<Skill[]>("GET", "/api/skills");
/** The organisation's IANA zone (the service answers a bare JSON string). */
export const getOrgTimeZone = () => serviceRequest<string | null>("GET", "/api/settings/timezone");
export const getWorkSettings = () => serviceRequest<WorkSettings>("GET", "/api/settings/work-settings");
export const getFeatureSettings = () => serviceRequest<FeatureSettings>("GET", "/api/settings/features");
export const putFeatureSettings = (settings: FeatureSettings) =>
  serviceRequest<FeatureSettings>("PUT", "/api/settings/features", settings);

export interface FeatureFlagsState {
  clientsEnabled: boolean;
  loaded: boolean;
  /** Reads the switches; a failure leaves them as they are so client features stay visible. */
  fetch: () => Promise<void>;
  /** Stores the client switch and takes the service's answer. Fails with the service's error. */
  setClientsEnabled: (value: boolean) => Promise<void>;
}

/** The organisation's feature switches, in memory only. */
export const featureFlags = create<FeatureFlagsState>()((set) => ({
  clientsEnabled: true,
  loaded: false,
  fetch: async () => {
    try {
      const settings = await getFeatureSettings();
      set({ clientsEnabled: settings.clients_enabled, loaded: true });
    } catch (error) {
      console.error("Could not load the feature settings:", error);
    }
  },
  setClientsEnabled: async (value) => {
    const settings = await putFeatureSettings({ clients_enabled: value });
    set({ clientsEnabled: settings.clients_enabled, loaded: true });
  },
}));
