import { configure } from "@testing-library/react";
import { installFakeService, type FakeRoute } from "../../core/frame/testing/fakeService";
import { sessionStore, type Role } from "../../core/stores/sessionStore";

// The role matrix alone has sixty switches: role queries over it take a while on a busy machine.
configure({ asyncUtilTimeout: 5000 });

/** Whether a fake-service request asked for a preview. */
export const isPreview = (request: { path: string }) => request.path.includes("dry_run=true");

/** A preview answer with its details. */
export const preview = (summary: string, details: Record<string, unknown> = {}) => ({
  dry_run: true,
  summary,
  ...details,
});

/** Signs in as a member of org-1 with the given role. */
export function signIn(role: Role = "owner", userId = "u-owner") {
  sessionStore.getState().setAuth("token", userId, "Olivia Park", role, "org-1");
}

/**
 * The service as the settings screen sees it: an organisation in London with
 * one location, two skills and a service type; every write answers as stored
 * unless a test sets its own route.
 */
export function settingsService(routes: Record<string, FakeRoute> = {}) {
  return installFakeService({
    "GET /api/settings/timezone": "Europe/London",
    "GET /api/locations": [
      {
        id: "loc-1",
        name: "Riverside Clinic",
        address: "12 Quay St",
        timezone: null,
        latitude: null,
        longitude: null,
        active: true,
      },
    ],
    "GET /api/service-types": [
      { id: "t1", name: "Home visit", active: true, color: "#00BAD1", required_skills: ["CPR", "Forklift"] },
    ],
    "GET /api/skills": [
      { id: "s2", name: "Driving" },
      { id: "s1", name: "CPR" },
    ],
    "GET /api/settings/features": { clients_enabled: true },
    "GET /api/settings/work-settings": {
      weekly_hours_limit: 38,
      overtime_multiplier: 1.5,
      breaks_enabled: false,
    },
    "GET /api/settings/shift-policy": {
      cancel_cutoff_minutes: 120,
      edit_cutoff_minutes: 0,
      reassign_cutoff_minutes: 0,
      open_shift_auto_approve: false,
      no_show_auto_flag: true,
      no_show_grace_after_end_minutes: 15,
      late_threshold_minutes: 10,
    },
    "GET /api/settings/mobile": {
      mobile_clock_enabled: true,
      mobile_availability_enabled: true,
      mobile_time_off_enabled: true,
      geofence_enabled: true,
      geofence_radius_meters: 150,
    },
    "GET /api/users": [],
    "GET /api/pay-rates": [],
    "GET /api/billing-rates": [],
    "GET /api/clients": [],
    "GET /api/permissions/roles": [],
    ...routes,
  });
}
