// The operator console's demo: members' support tickets in every state and a suspended
// organisation.

#include "demo/demo_console.hpp"

#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "domain/accounts.hpp"
#include "store/accounts_store.hpp"
#include "store/admin_store.hpp"
#include "store/messages_store.hpp"
#include "store/reference_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::demo {

// Seeds the console demo on the seed's connection: a third organisation with two accounts and six
// staff, four support tickets dated back from one shared now, and finally that organisation's
// suspension.
void seed_demo_console(SeedContext& ctx) {
    auto& db = ctx.db;
    const auto& org = ctx.org;
    const Config& config = ctx.app.config();
    const Instant t = now();
    // ago(h) formats the instant h hours before t, the single now every ticket is dated from;
    // ago(27) gives a ticket filed 27 hours before the seed ran.
    auto ago = [&](int hours) { return format_instant(t - std::chrono::hours(hours)); };

    // A third organisation, suspended by the operator. Its accounts exist, with passwords
    // nobody knows.
    auto paused = accounts::create_org(db, "Northgate Respite Services", "Europe/London");
    std::vector<std::pair<const char*, const char*>> people = {
        {"owner@northgate.demo.rotaly.test", "Hannah Okafor"},
        {"manager@northgate.demo.rotaly.test", "Callum Price"}};
    std::vector<store::UserRow> paused_users;
    // Entry 0 becomes the owner and every later entry a manager; the closed Northgate ticket below
    // takes paused_users[0] as its sender, so the owner must stay first in people.
    for (std::size_t i = 0; i < people.size(); ++i)
        paused_users.push_back(accounts::create_user(db, config.password_cost, paused.id,
                                                     people[i].first, people[i].second,
                                                     i == 0 ? "owner" : "manager", new_id(), true)
                                   .take());
    // One timestamp shared by all six staff rows, so their created_at and updated_at are equal
    // across the whole set.
    const std::string at = now_iso();
    for (const char* name : {"Aisha Begum", "Tom Gallagher", "Sofia Marsh", "Liam Doyle",
                             "Nadia Hussain", "Ewan Clarke"}) {
        store::StaffRow s;
        s.id = new_id();
        s.org_id = paused.id;
        s.full_name = name;
        s.employment_type = "Part-time";
        s.created_at = s.updated_at = at;
        store::staff::insert(db, s);
    }

    // Tickets, newest first in the console: two open, two closed, from three organisations.
    auto user = [&](const std::string& org_id, const std::string& id) {
        // value() requires the user to exist in that organisation; the home senders come from the
        // seed's own office, scheduler and manager ids.
        return store::users::find(db, org_id, id).value();
    };
    struct Ticket {
        store::UserRow sender;
        std::string org_name;
        const char* subject;
        const char* message;
        const char* status;
        int hours_ago;
        nlohmann::json context;
    };
    const std::string home = "Harbourview Home Care";
    // Each ticket's hours_ago becomes its filing time through ago(): 3 and 27 hours for the two
    // open ones, 24*6 = 144 and 24*12 = 288 hours for the closed ones, which gives the
    // newest-first order the console shows.
    const std::vector<Ticket> tickets = {
        {user(org.org_id, org.office_id),
         home,
         "Payroll export shows the wrong week",
         "Hi,\nwhen I export approved shifts for payroll the file starts on Sunday instead of "
         "Monday, so two visits fall into the wrong week.\nCould you take a look?\n\nThanks, "
         "Daniel",
         "open",
         3,
         {{"app_version", "1.1.7"}, {"page", "/reports"}}},
        {user(org.org_id, org.scheduler_id),
         home,
         "Can staff see open shifts on their phones?",
         "We opened three weekend shifts for pickup but two carers say they don't see them in "
         "the app. Is there a setting we missed?",
         "open",
         27,
         {{"app_version", "1.1.7"}, {"page", "/schedule"}}},
        {user(org.org_id, org.manager_id),
         home,
         "Geofence radius for the West Coast Hub",
         "Is 150 metres a sensible radius for a city office? Staff clock in from the car park.",
         "closed",
         24 * 6,
         {{"app_version", "1.1.6"}, {"page", "/settings"}}},
        {paused_users[0],
         "Northgate Respite Services",
         "Question about our invoice",
         "Our last invoice lists 14 office users but we only have 2. Can you check before we "
         "pay?",
         "closed",
         24 * 12,
         {{"app_version", "1.1.5"}}},
    };
    // Organisation id, sender id, name, email and role are read from the user row, so the
    // Northgate ticket carries the suspended organisation's id while the rest carry the home one;
    // context is stored as its JSON text.
    for (const auto& k : tickets)
        store::support::insert(db, {new_id(), k.sender.org_id, k.sender.id, k.sender.full_name,
                                    k.sender.email, k.org_name, k.sender.role, k.subject, k.message,
                                    k.context.dump(), k.status, ago(k.hours_ago)});

    // Set last, once the organisation's accounts, staff and ticket already exist.
    store::console::set_org_status(db, paused.id, "suspended");
}

}  // namespace rotaly::demo
