/*
 * Supplies the route sweep's shared machinery: a fixed table of sample requests keyed by "METHOD
 * pattern", a seeding step that finds or creates one record of each kind in the first
 * organisation, and helpers that turn a route pattern and sample into a concrete request. A
 * request is built by taking a route from route_table, its sample from sample_of, then resolving
 * path parameters with fill_path and "$" placeholders with fill_body, and finally issuing it with
 * send. The ids map filled by seed_first_org is the shared state: param_kind maps each path
 * parameter to a key of that map and fill_body reads the same keys, so seeding must come first.
 * digest, ids_of and changed_tables read what an organisation stored, so a caller can compare rows
 * before and after a request.
 */
#include "support/route_sweep.hpp"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "domain/operators.hpp"
#include "store/agents_store.hpp"
#include "store/messages_store.hpp"

namespace rotaly::testing {

namespace {

// A valid request per route that has a body or needs a query. A route with a body (any
// method but GET) must be listed: the sweep fails for one that is not, so its id members
// get the other organisation's ids. Dates lie in 2030 so no policy cutoff applies.
const std::map<std::string, SampleRequest>& samples() {
    // Calendar-date range for the schedule listing routes; the report and forecast routes below
    // take the full-timestamp form instead.
    const std::string range = "?from=2030-06-01&to=2030-06-30";
    const std::string instants = "?from=2030-06-01T00:00:00.000Z&to=2030-06-30T23:59:59.000Z";
    // Shared by the create and update shift samples; its "$client", "$service_type" and
    // "$location" strings stay as placeholders here and are only turned into ids by fill_body at
    // send time.
    json shift_fields = {{"start_at", "2030-06-05T14:00:00.000Z"},
                         {"end_at", "2030-06-05T18:00:00.000Z"},
                         {"client_id", "$client"},
                         {"service_type_id", "$service_type"},
                         {"location_id", "$location"},
                         {"notes", "Sweep visit"}};
    // Built once on the first call and returned by reference ever after, so the locals above only
    // feed that first construction. Each key must equal label(r) character for character,
    // parameter names in braces included, or sample_of finds nothing for the route.
    static const std::map<std::string, SampleRequest> table = {
        {"GET /api/app-version", {"?version=1.0.0", std::nullopt}},
        {"POST /api/auth/desktop-login",
         {"", json{{"email", "$email"}, {"password", "$password"}}}},
        {"POST /api/auth/logout", {"", json::object()}},
        {"POST /api/auth/register-org",
         {"", json{{"org_name", "Sweep Co"},
                   {"full_name", "Sam Sweep"},
                   {"email", "$new_email"},
                   {"password", "sweep-password"}}}},
        {"POST /api/auth/verify-email", {"", json{{"email", "$email"}, {"code", "123456"}}}},
        {"POST /api/auth/resend-verification", {"", json{{"email", "$email"}}}},
        {"POST /api/auth/request-password-reset", {"", json{{"email", "$email"}}}},
        {"POST /api/auth/reset-password",
         {"", json{{"email", "$email"}, {"code", "123456"}, {"new_password", "other-password"}}}},
        {"PUT /api/permissions/roles",
         // A key whose routes every role reaches, so revoking it from schedulers mid-sweep
         // leaves the lowest role of every other route its access.
         {"", json{{"role", "scheduler"}, {"permission", "reports.view"}, {"granted", false}}}},
        {"PUT /api/settings/features", {"", json{{"clients_enabled", false}}}},
        {"POST /api/notifications/read-all", {"", json::object()}},
        {"POST /api/notifications/{id}/read", {"", json::object()}},
        {"POST /api/support",
         {"",
          json{{"subject", "Sweep"}, {"message", "Checking"}, {"context", {{"screen", "list"}}}}}},
        {"PUT /api/profile", {"", json{{"full_name", "Renamed Person"}}}},
        {"GET /api/shifts", {range, std::nullopt}},
        {"GET /api/shifts/details", {range, std::nullopt}},
        {"GET /api/shifts/assignments", {range, std::nullopt}},
        {"GET /api/shifts/segments", {range, std::nullopt}},
        {"GET /api/shifts/for-staff/{staffId}", {range, std::nullopt}},
        {"GET /api/shifts/for-client/{clientId}", {range, std::nullopt}},
        {"POST /api/shifts", {"", shift_fields}},
        {"PUT /api/shifts/{id}", {"", shift_fields}},
        {"DELETE /api/shifts/{id}", {"", json{{"mode", "cancel"}, {"reason", "Sweep"}}}},
        {"POST /api/shifts/{id}/publish", {"", json::object()}},
        {"POST /api/shifts/approve",
         {"", json{{"shift_ids", {"$shift"}}, {"approval_type", "payroll"}}}},
        {"POST /api/shifts/export", {"", json{{"shift_ids", {"$shift"}}}}},
        {"POST /api/shifts/copy-week",
         {"", json{{"source_week_start", "2030-06-03"}, {"target_week_start", "2030-06-10"}}}},
        {"POST /api/shifts/{id}/open-for-pickup", {"", json{{"open", true}}}},
        {"POST /api/shifts/{id}/assignments", {"", json{{"staff_id", "$staff"}}}},
        {"DELETE /api/shifts/{id}/assignments/{staffId}", {"?scope=this_only", std::nullopt}},
        {"POST /api/shifts/{id}/no-show", {"", json{{"staff_id", "$staff"}, {"note", "Sweep"}}}},
        {"POST /api/series",
         {"", json{{"rrule", "FREQ=WEEKLY;BYDAY=MO;COUNT=2"},
                   {"start_time", "09:00:00"},
                   {"end_time", "10:00:00"},
                   {"start_date", "2030-06-03"},
                   {"client_id", "$client"},
                   {"service_type_id", "$service_type"},
                   {"location_id", "$location"}}}},
        // Attendance: corrections, manager clock calls, flags and the staff clock.
        {"POST /api/clock-events/{id}/adjust", {"", json{{"new_time", "2030-06-04T14:05:00Z"}}}},
        {"DELETE /api/clock-events/{id}", {"", std::nullopt}},
        {"POST /api/clock-admin/in",
         {"", json{{"org_id", "$org"}, {"staff_id", "$staff"}, {"shift_id", "$shift"}}}},
        {"POST /api/clock-admin/out",
         {"", json{{"org_id", "$org"}, {"staff_id", "$staff"}, {"shift_id", "$shift"}}}},
        {"GET /api/no-shows", {"?resolution=all", std::nullopt}},
        {"POST /api/no-shows/{id}/resolve",
         {"", json{{"resolution", "excused"}, {"note", "Agreed cover"}}}},
        {"DELETE /api/no-shows/{id}", {"", std::nullopt}},
        {"POST /api/staff-app/punches",
         {"", json{{"event_type", "clock_in"},
                   {"shift_id", "$shift"},
                   {"latitude", 51.5},
                   {"longitude", -0.12},
                   {"device_id", "sweep-phone"}}}},
        {"POST /api/staff-app/no-shows/{id}/explain",
         {"", json{{"reason_code", "sick"}, {"reason", "Flu"}}}},
        {"POST /api/staff-app/notifications/{id}/read", {"", std::nullopt}},
        // People: staff and client changes, rates, availability, mobile logins.
        {"POST /api/staff",
         {"", json{{"full_name", "Sweep Person"},
                   {"email", "sweep.person@staff.test"},
                   {"skill_ids", {"$skill"}}}}},
        {"PUT /api/staff/{id}",
         {"", json{{"full_name", "Sweep Renamed"}, {"skill_ids", {"$skill"}}, {"active", true}}}},
        {"POST /api/staff/{id}/deactivate", {"", json{{"dry_run", true}}}},
        {"POST /api/staff/{id}/pay-rates",
         {"", json{{"skill_id", "$skill"}, {"rate", 21.5}, {"effective_date", "2030-06-01"}}}},
        {"DELETE /api/pay-rates/{id}", {"?dry_run=true", std::nullopt}},
        {"PUT /api/staff/{id}/availability",
         {"", json::array({json{
                  {"day_of_week", 0}, {"start_time", "09:00:00"}, {"end_time", "17:00:00"}}})}},
        {"POST /api/staff/{id}/provision-login",
         {"", json{{"email", "$new_email"}, {"password", "sweep-pass"}, {"role", "staff"}}}},
        {"POST /api/staff/{id}/invite", {"", json{{"email", "$email"}, {"role", "staff"}}}},
        {"POST /api/staff/{id}/reset-password", {"", json{{"new_password", "sweep-pass"}}}},
        {"DELETE /api/org-invites/{id}", {"", std::nullopt}},
        {"POST /api/clients",
         {"", json{{"full_name", "Sweep Client"}, {"email", "client@sweep.test"}}}},
        {"PUT /api/clients/{id}", {"", json{{"full_name", "Sweep Client Renamed"}}}},
        {"POST /api/auth/staff-login", {"", json{{"email", "$email"}, {"password", "$password"}}}},
        {"POST /api/auth/accept-invite",
         {"", json{{"email", "$email"}, {"password", "$password"}, {"code", "123456"}}}},
        // Settings: places, team, policies and rates.
        {"POST /api/locations",
         {"", json{{"name", "Sweep depot"},
                   {"timezone", nullptr},
                   {"latitude", nullptr},
                   {"longitude", nullptr}}}},
        {"PUT /api/locations/{id}",
         {"", json{{"id", "$location"},
                   {"name", "Sweep depot"},
                   {"address", "1 Sweep Street"},
                   {"timezone", "Europe/London"},
                   {"latitude", 51.5},
                   {"longitude", -0.12},
                   {"active", true}}}},
        {"POST /api/service-types",
         {"",
          json{{"name", "Sweep visit"}, {"color", "#7367F0"}, {"required_skill_ids", {"$skill"}}}}},
        {"PUT /api/service-types/{id}",
         {"", json{{"id", "$service_type"},
                   {"name", "Sweep visit"},
                   {"color", "#00BAD1"},
                   {"active", true},
                   {"required_skill_ids", {"$skill"}}}}},
        {"POST /api/skills", {"", json{{"name", "Sweep skill"}}}},
        {"DELETE /api/skills/{id}", {"", std::nullopt}},
        {"PUT /api/settings/timezone", {"", json{{"timezone", "Europe/London"}}}},
        {"POST /api/users",
         {"", json{{"full_name", "Sam Sweep"},
                   {"email", "$new_email"},
                   {"password", "sweep-password"},
                   {"role", "scheduler"},
                   {"location_id", "$location"}}}},
        {"POST /api/users/{id}/deactivate", {"", json::object()}},
        {"PUT /api/settings/work-settings",
         {"",
          json{
              {"weekly_hours_limit", 38}, {"overtime_multiplier", 1.5}, {"breaks_enabled", true}}}},
        {"PUT /api/settings/shift-policy",
         {"", json{{"cancel_cutoff_minutes", 60},
                   {"edit_cutoff_minutes", 30},
                   {"reassign_cutoff_minutes", 15},
                   {"open_shift_auto_approve", false},
                   {"no_show_auto_flag", true},
                   {"no_show_grace_after_end_minutes", 15},
                   {"late_threshold_minutes", 10}}}},
        {"PUT /api/settings/mobile",
         {"", json{{"mobile_clock_enabled", true},
                   {"mobile_availability_enabled", true},
                   {"mobile_time_off_enabled", false},
                   {"geofence_enabled", true},
                   {"geofence_radius_meters", 200}}}},
        {"POST /api/pay-rates/bulk",
         {"", json{{"skill_id", "$skill"}, {"delta", 1.5}, {"effective_date", "2030-06-01"}}}},
        {"POST /api/billing-rates",
         {"", json{{"service_type_id", "$service_type"},
                   {"client_id", "$client"},
                   {"rate", 55},
                   {"effective_date", "2030-06-01"}}}},
        {"DELETE /api/billing-rates/{id}", {"", std::nullopt}},
        // Insight: ranges are instants; the layout is a bare list.
        {"PUT /api/dashboard",
         {"", json::array({json{
                  {"i", "w1"}, {"type", "sch_total"}, {"x", 0}, {"y", 0}, {"w", 3}, {"h", 3}}})}},
        {"GET /api/financial/summary", {instants, std::nullopt}},
        {"GET /api/financial/timeseries", {instants + "&bucket=week", std::nullopt}},
        {"GET /api/financial/margin", {instants, std::nullopt}},
        {"GET /api/reports/staff-hours", {instants, std::nullopt}},
        {"GET /api/reports/client-visits", {instants, std::nullopt}},
        {"GET /api/reports/unfilled-shifts", {instants, std::nullopt}},
        {"GET /api/reports/shift-roster", {instants, std::nullopt}},
        {"GET /api/reports/shift-variance", {instants, std::nullopt}},
        {"GET /api/forecast/staffing", {instants, std::nullopt}},
        {"GET /api/forecast/client-volume", {instants + "&weeks=4", std::nullopt}},
        // Requests: swaps, claims and time off, made for a person or by the staff member.
        {"GET /api/swap-requests", {"?status=pending", std::nullopt}},
        {"GET /api/claims", {"?status=pending", std::nullopt}},
        {"GET /api/time-off", {"?status=pending", std::nullopt}},
        {"POST /api/swap-requests",
         {"", json{{"staff_id", "$staff"},
                   {"shift_id", "$shift"},
                   {"target_staff_id", nullptr},
                   {"note", "Sweep cover"}}}},
        {"POST /api/swap-requests/{id}/accept", {"", json::object()}},
        {"POST /api/swap-requests/{id}/decline", {"", json::object()}},
        {"POST /api/swap-requests/{id}/cancel", {"", json::object()}},
        {"POST /api/swap-requests/{id}/approve", {"", std::nullopt}},
        {"POST /api/swap-requests/{id}/reject", {"", std::nullopt}},
        {"POST /api/claims",
         {"", json{{"staff_id", "$staff"}, {"shift_id", "$shift"}, {"note", "Sweep claim"}}}},
        {"POST /api/claims/{id}/cancel", {"", json::object()}},
        {"POST /api/claims/{id}/approve", {"", std::nullopt}},
        {"POST /api/claims/{id}/decline", {"", std::nullopt}},
        {"POST /api/time-off",
         {"", json{{"staff_id", "$staff"},
                   {"start_date", "2030-06-10"},
                   {"end_date", "2030-06-11"},
                   {"kind", "vacation"},
                   {"reason", "Sweep trip"}}}},
        {"POST /api/time-off/{id}/cancel", {"", json::object()}},
        {"POST /api/time-off/{id}/approve", {"", json{{"manager_note", "Sweep"}}}},
        {"POST /api/time-off/{id}/decline", {"", json{{"manager_note", nullptr}}}},
        {"POST /api/staff-app/time-off",
         {"", json{{"start_date", "2030-06-10"}, {"end_date", "2030-06-10"}, {"kind", "sick"}}}},
        {"POST /api/staff-app/time-off/{id}/cancel", {"", std::nullopt}},
        {"POST /api/staff-app/claims", {"", json{{"shift_id", "$shift"}, {"note", nullptr}}}},
        {"POST /api/staff-app/claims/{id}/cancel", {"", std::nullopt}},
        {"POST /api/staff-app/swap-requests",
         {"", json{{"shift_id", "$shift"}, {"target_staff_id", nullptr}}}},
        {"POST /api/staff-app/swap-requests/{id}/accept", {"", std::nullopt}},
        {"POST /api/staff-app/swap-requests/{id}/decline", {"", std::nullopt}},
        {"POST /api/staff-app/swap-requests/{id}/cancel", {"", std::nullopt}},
        // Settings that act: staff alerts, automations, chat connections, webhooks.
        {"PUT /api/settings/notifications",
         {"", json{{"settings", json::array({json{{"alert_type", "starting_soon"},
                                                  {"enabled", true},
                                                  {"offset_minutes", 20}}})}}}},
        {"PUT /api/automations/rules",
         {"", json{{"event", "published"}, {"action", "slack"}, {"enabled", false}}}},
        {"PUT /api/integrations/slack",
         {"", json{{"webhook_url", "https://93.184.216.34/services/T0/B0/sweep"}}}},
        {"DELETE /api/integrations/slack", {"", std::nullopt}},
        {"POST /api/integrations/slack/test", {"", json::object()}},
        {"PUT /api/integrations/teams",
         {"", json{{"webhook_url", "https://93.184.216.34/teams/sweep"}}}},
        {"DELETE /api/integrations/teams", {"", std::nullopt}},
        {"POST /api/integrations/teams/test", {"", json::object()}},
        {"POST /api/integrations/webhooks",
         {"", json{{"url", "https://93.184.216.34/hooks/sweep"},
                   {"secret", "sweep-secret"},
                   {"events", json::array({"published"})}}}},
        {"PUT /api/integrations/webhooks/{id}",
         {"", json{{"url", "https://93.184.216.34/hooks/sweep"},
                   {"secret", ""},
                   {"events", json::array()},
                   {"active", false}}}},
        {"DELETE /api/integrations/webhooks/{id}", {"", std::nullopt}},
        {"POST /api/integrations/webhooks/{id}/test", {"", json::object()}},
        {"POST /api/integrations/webhooks/{id}/rotate-secret", {"", json::object()}},
        {"POST /api/integrations/deliveries/{deliveryId}/replay", {"", json::object()}},
        // Operator console: sign-in, suspension and ticket status.
        {"POST /api/admin/login", {"", json{{"email", "$email"}, {"password", "$password"}}}},
        {"POST /api/admin/orgs/{id}/suspend", {"", std::nullopt}},
        {"POST /api/admin/orgs/{id}/reactivate", {"", std::nullopt}},
        {"POST /api/admin/support-tickets/{id}/status", {"", json{{"status", "closed"}}}},
        {"POST /api/admin/agent-types",
         {"", json{{"code", "sweep_helper"}, {"name", "Sweep Helper"}, {"provider", "local"}}}},
        {"PUT /api/admin/agent-types/{id}", {"", json{{"tagline", "Announced for the sweep"}}}},
        {"DELETE /api/admin/agent-types/{id}", {"", std::nullopt}},
        // Office agents: hiring, one setting per change, switches, runs and undo.
        {"POST /api/agents/hire", {"", json{{"agent_type_code", "shift_filler"}}}},
        {"PUT /api/agents/{id}", {"", json{{"horizon_days", 21}}}},
        {"POST /api/agents/{id}/pause", {"", json{{"paused", true}}}},
        {"POST /api/agents/{id}/cancel", {"", std::nullopt}},
        {"POST /api/agents/{id}/run", {"", json{{"dry_run", true}}}},
        {"POST /api/agents/{id}/runs/{runId}/revert", {"", std::nullopt}},
        {"POST /api/agents/{id}/actions/{actionId}/revert", {"", std::nullopt}},
        // Undo of a person's bulk change.
        {"POST /api/change-sets/{id}/undo", {"", std::nullopt}},
    };
    return table;
}

// Splits a route pattern on '/', dropping empty pieces, so "/api/shifts/{id}/publish" gives
// ["api", "shifts", "{id}", "publish"] with no entry for the leading slash.
std::vector<std::string> split(const std::string& pattern) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < pattern.size()) {
        auto j = pattern.find('/', i);
        if (j == std::string::npos) j = pattern.size();
        // A leading slash, a trailing slash or "//" makes j equal i; skipping that keeps empty
        // segments out of param_kind and fill_path.
        if (j > i) out.push_back(pattern.substr(i, j - i));
        // Steps past the separator; when no '/' remains j was set to the size, so i goes beyond it
        // and the loop ends.
        i = j + 1;
    }
    return out;
}

}  // namespace

// On when ROTALY_SOAK is set, non-empty and not exactly "0"; any other text, "00" or "false"
// included, turns it on.
bool soak_mode() {
    const char* v = std::getenv("ROTALY_SOAK");
    return v && *v && std::string(v) != "0";
}

std::uint64_t test_seed(std::uint64_t fallback) {
    const char* v = std::getenv("ROTALY_SEED");
    if (!v || !*v) return fallback;
    // strtoull reads leading decimal digits and ignores the rest, so "42x" gives 42 and a value
    // with no leading digit gives 0 rather than the fallback.
    return std::strtoull(v, nullptr, 10);
}

// Registers every route on a fresh Api bound to the fixture's app and reads back its table; this
// instance serves no requests, so the list always matches what register_all_routes installs.
std::vector<RouteInfo> RouteSweepTest::route_table() {
    http::Api api(app());
    http::register_all_routes(api);
    return api.routes();
}

// The returned pointer aims into the static sample table, so it stays valid for the rest of the
// run; nullptr means the route has no entry.
const SampleRequest* RouteSweepTest::sample_of(const RouteInfo& r) {
    auto it = samples().find(label(r));
    return it == samples().end() ? nullptr : &it->second;
}

// Each id is read back through the API as the owner where a listing exists, and straight from the
// store where the API offers none; records the demo lacks (a shift with an assignee, a series, a
// ticket, a bulk change) are created here.
RouteSweepTest::SeededOrg RouteSweepTest::seed_first_org() {
    SeededOrg org;
    org.people = seed_demo();
    const Member& owner = org.people.owner;
    auto first_id = [&](const std::string& path) {
        auto r = get(path, owner);
        EXPECT_EQ(r.status, 200) << path << ": " << r;
        // An id of "" for a failed or empty listing is not reported at this point; the check over
        // all ids at the end of seeding reports it by kind.
        return r.data.is_array() && !r.data.empty() ? r.data[0].value("id", "") : "";
    };
    auto& ids = org.ids;
    ids["staff"] = first_id("/api/staff");
    ids["client"] = first_id("/api/clients");
    ids["location"] = first_id("/api/locations");
    ids["service_type"] = first_id("/api/service-types");
    ids["skill"] = first_id("/api/skills");
    ids["org"] = owner.org_id;
    ids["user"] = owner.user_id;
    // People: a pay rate of the first staff member and the demo's pending invitation.
    ids["pay_rate"] = first_id("/api/staff/" + ids["staff"] + "/pay-rates");
    ids["org_invite"] = first_id("/api/org-invites");
    ids["billing_rate"] = first_id("/api/billing-rates");
    // Attendance: a punch and a missed-shift flag of the demo.
    ids["no_show"] = first_id("/api/no-shows?resolution=all");
    {
        auto conn = app().pool().acquire();
        // Read from the table directly; ORDER BY id makes the same row win on each run against the
        // same data, and the key is only set when a row exists.
        auto punch = conn->prepare("SELECT id FROM clock_events WHERE org_id = ?1 ORDER BY id");
        punch.bind_all(owner.org_id);
        if (punch.step()) ids["clock_event"] = punch.text(0);
    }
    // Settings that act: a webhook of the demo and one of its settled deliveries.
    ids["webhook"] = first_id("/api/integrations/webhooks");
    {
        auto conn = app().pool().acquire();
        // A delivery whose status is no longer pending, so the replay route has a finished
        // delivery of the first organisation to act on.
        auto settled = conn->prepare(
            "SELECT id FROM deliveries WHERE org_id = ?1 AND target = 'webhook' AND status <> "
            "'pending' ORDER BY id");
        settled.bind_all(owner.org_id);
        if (settled.step()) ids["delivery"] = settled.text(0);
    }

    // Requests: the demo's first swap, claim and time-off request.
    ids["swap_request"] = first_id("/api/swap-requests");
    ids["claim"] = first_id("/api/claims");
    ids["time_off"] = first_id("/api/time-off");

    // A shift with an assignee of its own, so every shift call has a real target.
    auto shift = post("/api/shifts",
                      {{"start_at", "2030-06-04T14:00:00.000Z"},
                       {"end_at", "2030-06-04T18:00:00.000Z"},
                       {"client_id", ids["client"]},
                       {"service_type_id", ids["service_type"]},
                       {"location_id", ids["location"]},
                       {"notes", "First organisation's visit"}},
                      owner);
    // A new shift answers 201; the sweep's shift routes all reach this one through ids["shift"].
    EXPECT_EQ(shift.status, 201) << shift;
    ids["shift"] = shift.data.value("id", "");
    // Gives the shift an assignee so the routes that remove an assignment or flag a no-show by
    // staff id have someone to act on.
    auto assigned =
        post("/api/shifts/" + ids["shift"] + "/assignments", {{"staff_id", ids["staff"]}}, owner);
    EXPECT_EQ(assigned.status, 200) << assigned;

    // A series, and its job followed to the end so no worker writes while the sweep runs.
    auto series = post("/api/series",
                       {{"rrule", "FREQ=WEEKLY;BYDAY=TU;COUNT=3"},
                        {"start_time", "09:00:00"},
                        {"end_time", "11:00:00"},
                        {"start_date", "2030-06-04"}},
                       owner);
    // 202: the series is accepted and its occurrences are written by a background job, whose id
    // comes back in the same reply.
    EXPECT_EQ(series.status, 202) << series;
    ids["series"] = series.data.value("series_id", "");
    ids["job"] = series.data.value("job_id", "");
    // Polls at most 400 times, 25 ms apart, about ten seconds, and stops at the first object reply
    // whose status is anything but "running"; when time runs out it falls through without a
    // failure.
    for (int i = 0; i < 400; ++i) {
        auto job = get("/api/jobs/" + ids["job"], owner);
        if (job.data.is_object() && job.data.value("status", "") != "running") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }

    // A support ticket of the first organisation, for the console's ticket calls.
    auto ticket = post("/api/support", {{"subject", "Sweep help"}, {"message", "Please"}}, owner);
    // The support route answers 204 with no body, so the new ticket's id is read back from the
    // store below.
    EXPECT_EQ(ticket.status, 204) << ticket;
    {
        auto conn = app().pool().acquire();
        auto tickets = store::support::for_org(*conn, owner.org_id);
        if (!tickets.empty()) ids["support_ticket"] = tickets[0].id;
    }
    // The announced, not hireable agent type: the console may edit and delist it freely.
    {
        auto conn = app().pool().acquire();
        // Set only when the store knows that code, so a missing type leaves the key absent rather
        // than empty.
        if (auto t = store::agents::type_by_code(*conn, "payroll_prep")) ids["agent_type"] = t->id;
    }
    // Office agents: the demo's Shift Filler, a run of it with a change that can be undone.
    ids["agent"] = first_id("/api/agents");
    // Walks every run and its detail, keeping the first action marked undoable that any run shows;
    // the count check stops later matches overwriting run and action, so both ids always belong to
    // the same run.
    for (const auto& run : get("/api/agents/" + ids["agent"] + "/runs", owner).data) {
        auto detail = get("/api/agents/" + ids["agent"] + "/runs/" + run.value("id", ""), owner);
        for (const auto& action : detail.data.value("actions", json::array()))
            if (action.value("undo", false) && !ids.count("action")) {
                ids["run"] = run.value("id", "");
                ids["action"] = action.value("id", "");
            }
    }

    // A person's bulk change that can be undone: a payroll approval of a shift of its own.
    {
        // A separate shift dated a year later, with no client or place, so approving it does not
        // touch the shift the other routes use.
        auto extra =
            post("/api/shifts",
                 {{"start_at", "2031-03-04T09:00:00.000Z"}, {"end_at", "2031-03-04T11:00:00.000Z"}},
                 owner);
        auto approved = post(
            "/api/shifts/approve",
            {{"shift_ids", {extra.data.value("id", "")}}, {"approval_type", "payroll"}}, owner);
        EXPECT_EQ(approved.status, 200) << approved;
        // The approval reply names the change set it produced; the undo route of a person's bulk
        // change targets that id.
        ids["change_set"] = approved.data.value("change_set_id", "");
    }

    auto conn = app().pool().acquire();
    // Looked up in the store for the owner in the first organisation; the notification read routes
    // take the first one found.
    auto notes = store::notifications::for_user(*conn, owner.org_id, owner.user_id, 1);
    EXPECT_FALSE(notes.empty()) << "the demo owner has notifications";
    if (!notes.empty()) ids["notification"] = notes[0].id;
    auto name = conn->prepare("SELECT name FROM organisations WHERE id = ?1");
    name.bind_all(owner.org_id);
    if (name.step()) org.name = name.text(0);
    // Catches kinds stored as "" by a failed lookup; kinds set only when a row exists
    // (clock_event, delivery, support_ticket, agent_type, run, action, notification) are absent
    // rather than empty when missing, and fill_path reports those instead.
    for (const auto& [kind, id] : ids) EXPECT_FALSE(id.empty()) << "no " << kind << " seeded";
    return org;
}

// Maps a path parameter to a key of the seeded ids: a camel-case name ending in "Id" is turned to
// snake case without the suffix, any other name takes its kind from the collection segment just
// before it.
std::string RouteSweepTest::param_kind(const std::string& pattern, const std::string& param) {
    // The size check keeps a bare "Id" out of this branch; "id" itself always goes to the
    // collection lookup below.
    if (param != "id" && param.size() > 2 && param.compare(param.size() - 2, 2, "Id") == 0) {
        std::string kind;
        for (char c : param.substr(0, param.size() - 2)) {
            // Each capital becomes '_' plus its lower case, so "staffId" gives "staff", "runId"
            // gives "run" and "serviceTypeId" gives "service_type".
            if (std::isupper(static_cast<unsigned char>(c))) {
                kind += '_';
                kind += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            } else {
                kind += c;
            }
        }
        return kind;
    }
    // {id}: the collection before it names the kind ("shifts" -> "shift").
    auto segs = split(pattern);
    // Starts at 1 because the parameter's kind comes from the segment before it; a parameter in
    // the first segment has none and falls through to the last return.
    for (std::size_t i = 1; i < segs.size(); ++i) {
        if (segs[i] != "{" + param + "}") continue;
        std::string kind = segs[i - 1];
        for (auto& c : kind)
            if (c == '-') c = '_';
        // Hyphens are already underscores here and one trailing 's' is dropped, so "no-shows"
        // gives "no_show" and "change-sets" gives "change_set"; "staff" is kept whole, and
        // "time-off" has no 's' to drop and stays "time_off".
        if (kind != "staff" && !kind.empty() && kind.back() == 's') kind.pop_back();
        return kind;
    }
    // A parameter not found in the pattern is returned as its own kind.
    return param;
}

// Rebuilds the path segment by segment, so "/api/shifts/{id}/assignments/{staffId}" with shift S
// and staff T becomes "/api/shifts/S/assignments/T"; empty segments such as a trailing slash are
// dropped by split.
std::string RouteSweepTest::fill_path(const std::string& pattern,
                                      const std::map<std::string, std::string>& ids,
                                      std::string* missing) {
    std::string out;
    for (const auto& seg : split(pattern)) {
        out += '/';
        // The size check treats "{}" as literal text; only a brace pair with a name inside is a
        // parameter.
        if (seg.size() > 2 && seg.front() == '{' && seg.back() == '}') {
            auto kind = param_kind(pattern, seg.substr(1, seg.size() - 2));
            auto it = ids.find(kind);
            if (it == ids.end()) {
                // The message is written only when the caller passed a place for it; with several
                // unknown kinds, the last one overwrites the earlier.
                if (missing)
                    *missing = "no seeded record of kind \"" + kind + "\" for " + seg + " of " +
                               pattern + ": add one in RouteSweepTest::seed_first_org";
                // The request is still built, with this literal word in place of the id, so the
                // caller decides whether to send it or report the message.
                out += "unknown";
            } else {
                out += it->second;
            }
        } else {
            out += seg;
        }
    }
    return out;
}

// Walks the body recursively and returns a copy; only strings that begin with '$' are replaced,
// and numbers, booleans, nulls and other strings come back as they were.
json RouteSweepTest::fill_body(const json& body, const std::map<std::string, std::string>& ids,
                               const Member& caller) {
    if (body.is_object() || body.is_array()) {
        json out = body;
        // Iterating a json object visits its values, so keys are kept and only values are
        // replaced, at any depth, arrays of ids included.
        for (auto& v : out) v = fill_body(v, ids, caller);
        return out;
    }
    if (!body.is_string()) return body;
    const auto& s = body.get_ref<const std::string&>();
    if (s.empty() || s[0] != '$') return body;
    auto name = s.substr(1);
    // The caller's own sign-in details are checked before the seeded ids, so these names always
    // resolve to the member and never to a seeded record.
    if (name == "email") return caller.email;
    if (name == "password") return caller.password;
    if (name == "new_email") return "sweep" + std::to_string(++email_counter_) + "@new.test";
    auto it = ids.find(name);
    // An unknown placeholder records a failure and is sent as written, so the request still goes
    // out with the "$" text in it.
    EXPECT_NE(it, ids.end()) << "no seeded record of kind " << name;
    return it == ids.end() ? body : json(it->second);
}

// The token is cached on the fixture: the first call adds the operator straight through the store
// and signs in, and later calls return the same string.
const std::string& RouteSweepTest::operator_token() {
    if (!operator_token_.empty()) return operator_token_;
    const std::string email = "operator@console.test", password = "operator-password";
    {
        auto conn = app().pool().acquire();
        // The row is committed before the sign-in request so the login handler can see it; an
        // empty token is not cached, so a later call would repeat the add.
        store::Transaction tx(*conn);
        EXPECT_TRUE(
            operators::add(*conn, PasswordCost::minimal, email, "Oona Operator", password).ok());
        tx.commit();
    }
    auto res = post("/api/admin/login", {{"email", email}, {"password", password}});
    EXPECT_EQ(res.status, 200) << res;
    operator_token_ = res.data.value("token", "");
    return operator_token_;
}

Response RouteSweepTest::send(const RouteInfo& r, const std::string& path, const std::string& query,
                              const std::optional<json>& body, const std::string& token) {
    // The query is joined as raw text, so it must be "" or begin with '?', as every sample in the
    // table does.
    return call(r.method, path + query, body, token);
}

// Returns the store's per-table fingerprint of the organisation's rows; comparing a digest taken
// before a request with one taken after shows whether the request changed that organisation.
store::OrgDigest RouteSweepTest::digest(const std::string& org_id) {
    auto conn = app().pool().acquire();
    return store::org_digest(*conn, org_id);
}

std::vector<std::string> RouteSweepTest::ids_of(const std::string& org_id) {
    std::vector<std::string> out;
    auto conn = app().pool().acquire();
    // The tables come from the digest's keys; each is first checked for an id column by a
    // catalogue query written in two dialects, and tables without one are skipped.
    for (const auto& [table, _] : store::org_digest(*conn, org_id)) {
        auto has_id = conn->prepare(store::Sql{
            "SELECT 1 FROM pragma_table_info(?1) WHERE name = 'id'",
            "SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema() AND "
            "table_name = ?1 AND column_name = 'id'"});
        has_id.bind_all(table);
        if (!has_id.step()) continue;
        // The table name comes from the schema catalogue, not from input.
        auto st = conn->prepare("SELECT id FROM \"" + table + "\" WHERE " +
                                (table == "organisations" ? "id" : "org_id") + " = ?1");
        st.bind_all(org_id);
        while (st.step()) out.push_back(st.text(0));
    }
    return out;
}

// Lists each table present after whose fingerprint is new or different, as "table (old -> new) "
// with "new" in place of the old value when the table was absent before; tables only in before are
// not listed.
std::string RouteSweepTest::changed_tables(const store::OrgDigest& before,
                                           const store::OrgDigest& after) {
    std::string out;
    for (const auto& [table, d] : after) {
        auto it = before.find(table);
        if (it == before.end() || it->second != d)
            out += table + " (" + (it == before.end() ? "new" : it->second) + " -> " + d + ") ";
    }
    return out;
}

}  // namespace rotaly::testing
