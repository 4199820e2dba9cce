#pragma once
// The demo organisation, built by a list of seed steps run in order in one transaction
// (demo/seed_steps.cpp). Each step reads what earlier steps made from SeedContext::org.

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "store/db.hpp"

namespace rotaly {
class App;
}

namespace rotaly::demo {

struct DemoOrg {
    std::string org_id;
    std::string timezone;                                       // the organisation's zone
    std::string owner_id, manager_id, scheduler_id, office_id;  // user ids
    std::vector<std::string> staff_ids;
    std::vector<std::string> client_ids;
    std::vector<std::string> location_ids;  // [0] inherits the org zone, others have their own
    std::vector<std::string> service_type_ids;
    std::map<std::string, std::string> skill_ids;  // name → id
};

struct SeedContext {
    App& app;
    store::Connection& db;
    DemoOrg org;
    std::mt19937 rng{20250301};  // fixed seed: the same demo every time
};

struct SeedStep {
    std::string name;
    std::function<void(SeedContext&)> run;
};

// Every step, in order.
std::vector<SeedStep> seed_steps();

// Runs every step when the database holds no organisation yet; false when it holds one.
bool seed_if_empty(App& app);

// Steps of this folder.
void seed_organisation(SeedContext& ctx);
// Part of the organisation step: the settings screens' records and policies.
void seed_settings(SeedContext& ctx);
void seed_people(SeedContext& ctx);
void seed_notifications(SeedContext& ctx);
void seed_demo_people(SeedContext& ctx);  // demo_people.cpp
// demo_attendance.cpp: people on the clock now, late and missed people, corrections.
void seed_demo_attendance(SeedContext& ctx);
// demo_insight.cpp: history for the dashboard, reports and forecasts; a layout; audit entries.
void seed_demo_insight(SeedContext& ctx);
// demo_requests.cpp: swaps, claims and time off made through the request rules.
void seed_demo_requests(SeedContext& ctx);
// demo_bulk_undo.cpp: bulk approvals from the schedule list, one undone, one still undoable.
void seed_demo_bulk_undo(SeedContext& ctx);
// demo_integrations.cpp: staff alerts, automation rules, chat connections, webhooks, deliveries.
void seed_demo_integrations(SeedContext& ctx);
// demo_agents.cpp: Shift Filler live with a fortnight of runs, Request Desk in preview.
void seed_demo_agents(SeedContext& ctx);
// Renews the demo's live attendance scene when it is more than two hours old; false when
// there is no demo organisation or its scene is fresh.
bool renew_attendance_scene(App& app);

}  // namespace rotaly::demo
