#include "http/api.hpp"

namespace rotaly::http {

// One line per endpoint family; each lives in http/<family>_routes.cpp.
void register_app_version_routes(Api& api);
void register_auth_routes(Api& api);
void register_permissions_routes(Api& api);
void register_reference_routes(Api& api);
void register_settings_routes(Api& api);
void register_header_menu_routes(Api& api);
void register_shift_routes(Api& api);
void register_series_routes(Api& api);
void register_onboarding_routes(Api& api);
// People: staff and client changes, availability, mobile logins.
void register_people_routes(Api& api);
void register_org_setup_routes(Api& api);
void register_geocode_routes(Api& api);
// Attendance: who's in, punches and corrections, late and missed shifts, the staff clock.
void register_attendance_routes(Api& api);
// Insight: dashboard layout, money figures, reports, forecasts, margin, audit log.
void register_insight_routes(Api& api);
// Requests: swaps, open-shift claims, time off, and the staff page's request calls.
void register_request_routes(Api& api);
// Settings that act: staff alerts, automations, chat connections, webhooks.
void register_integrations_routes(Api& api);
// Operator console: the operator's sign-in, organisations, support tickets.
void register_admin_routes(Api& api);
// Office agents: catalogue, hiring, settings, runs and undo.
void register_agent_routes(Api& api);
// Undo of a person's bulk change (change sets).
void register_change_set_routes(Api& api);

void register_all_routes(Api& api) {
    register_app_version_routes(api);
    register_auth_routes(api);
    register_permissions_routes(api);
    register_reference_routes(api);
    register_settings_routes(api);
    register_header_menu_routes(api);
    register_shift_routes(api);
    register_series_routes(api);
    register_onboarding_routes(api);
    // People: staff and client changes, availability, mobile logins.
    register_people_routes(api);
    register_org_setup_routes(api);
    register_geocode_routes(api);
    register_attendance_routes(api);
    register_insight_routes(api);
    register_request_routes(api);
    register_integrations_routes(api);
    register_admin_routes(api);
    register_agent_routes(api);
    register_change_set_routes(api);
}

}  // namespace rotaly::http
