#include "demo/demo_console.hpp"
#include "demo/demo_schedule.hpp"
#include "demo/seed.hpp"

namespace rotaly::demo {

std::vector<SeedStep> seed_steps() {
    return {
        {"organisation",
         seed_organisation},      // org, settings, office users, skills, locations, service types
        {"people", seed_people},  // staff and clients
        {"notifications", seed_notifications},
        {"schedule",
         seed_demo_schedule},  // shifts, series, assignments, clock events, availability, rates
        // People: mobile logins, a second workplace's invited login, client e-mails, clashes.
        {"people_logins", seed_demo_people},
        // Attendance: people on the clock now, someone late, the review queue, a correction.
        {"attendance", seed_demo_attendance},
        // Insight: months of worked history, changing clients, a loss, unfilled shifts, a layout,
        // an audit trail.
        {"insight", seed_demo_insight},
        // Requests: swaps, open-shift claims and time off in every state, around today.
        {"requests", seed_demo_requests},
        {"integrations", seed_demo_integrations},  // alerts, rules, chat, webhooks, deliveries
        {"console", seed_demo_console},            // support tickets, a suspended organisation
        {"agents", seed_demo_agents},  // Shift Filler live with a fortnight of runs; Request Desk
        {"bulk_undo", seed_demo_bulk_undo},  // bulk approvals, one undone, one undoable
    };
}

}  // namespace rotaly::demo
