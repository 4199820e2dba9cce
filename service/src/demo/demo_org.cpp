// The demo organisation's people and places: a home-care business in New York with a
// West Coast hub and a London office, so times in three zones show up on screen.

#include <algorithm>
#include <array>
#include <cctype>

#include "app/app.hpp"
#include "demo/seed.hpp"
#include "domain/accounts.hpp"
#include "domain/notifications.hpp"
#include "store/reference_store.hpp"
#include "store/setup_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::demo {

namespace {

// Unwraps the account-creation result and keeps only the new user's id.
std::string user_id_of(Result<store::UserRow> r) {
    return r.take().id;
}

}  // namespace

// Creates the organisation in New York time and fills ctx.org with the ids that later steps read:
// four sign-in users sharing the configured demo password, eight skills, three locations and seven
// service types, then the settings. The order of location_ids and service_type_ids matters.
// seed_demo_insight treats location 0 as home and reads the first six service types through its
// own enum, so reordering these lists changes the shifts it makes.
void seed_organisation(SeedContext& ctx) {
    auto& db = ctx.db;
    const Config& config = ctx.app.config();
    auto org = accounts::create_org(db, "Harbourview Home Care", "America/New_York");
    // Set first, since every row below and every later step is filed under this id.
    ctx.org.org_id = org.id;
    ctx.org.timezone = org.timezone;

    // Each account gets the configured password cost, the demo password and the given role; only
    // the id is kept.
    auto user = [&](const char* email, const char* name, const char* role) {
        return user_id_of(accounts::create_user(db, config.password_cost, org.id, email, name, role,
                                                config.demo_password, true));
    };
    ctx.org.owner_id = user("owner@demo.rotaly.test", "Olivia Bennett", "owner");
    ctx.org.manager_id = user("manager@demo.rotaly.test", "Marcus Reid", "manager");
    ctx.org.scheduler_id = user("scheduler@demo.rotaly.test", "Priya Shah", "scheduler");
    ctx.org.office_id = user("office@demo.rotaly.test", "Daniel Kim", "office_user");

    // One timestamp stamps every row created in this function.
    std::string at = now_iso();
    for (const char* name : {"First Aid", "Medication", "Driving", "Dementia Care",
                             "Manual Handling", "Cleaning", "Cooking", "Supervision"}) {
        store::SkillRow s{new_id(), name};
        store::skills::insert(db, org.id, s, at);
        // Skill ids are keyed by name. The service types below and seed_settings look them up by
        // these exact strings.
        ctx.org.skill_ids[name] = s.id;
    }

    struct Place {
        const char* name;
        const char* address;
        // Empty for the first place, so only the other two carry a zone of their own.
        std::optional<std::string> tz;
        double lat, lng;
    };
    const std::array<Place, 3> places = {{
        {"Downtown Office", "120 Broadway, New York, NY 10271", std::nullopt, 40.7083, -74.0109},
        {"West Coast Hub", "350 Mission St, San Francisco, CA 94105", "America/Los_Angeles",
         37.7897, -122.3972},
        {"London Office", "1 Poultry, London EC2R 8EJ", "Europe/London", 51.5134, -0.0904},
    }};
    // Pushed in declaration order, so index 0 is the New York office and index 1 the West Coast
    // hub that seed_settings scopes a scheduler to.
    for (const auto& p : places) {
        store::LocationRow l{new_id(), org.id, p.name, p.address, p.tz, p.lat, p.lng, true, at};
        store::locations::insert(db, l);
        ctx.org.location_ids.push_back(l.id);
    }

    struct Type {
        const char* name;
        std::optional<std::string> color;
        std::vector<const char*> skills;
    };
    // The first six line up with the enum in seed_demo_insight, personal_care through domestic.
    // The seventh has no colour and no required skills and is never indexed there.
    const std::vector<Type> types = {
        {"Personal Care", "#4F46E5", {"Manual Handling"}},
        {"Medication Round", "#DC2626", {"Medication", "First Aid"}},
        {"Companionship", "#059669", {}},
        {"Dementia Support", "#7C3AED", {"Dementia Care"}},
        {"Transport", "#D97706", {"Driving"}},
        {"Domestic Help", "#0891B2", {"Cleaning", "Cooking"}},
        {"Office Cover", std::nullopt, {}},
    };
    for (const auto& t : types) {
        store::ServiceTypeRow row;
        row.id = new_id();
        row.org_id = org.id;
        row.name = t.name;
        row.color = t.color;
        row.created_at = at;
        store::service_types::insert(db, row);
        std::vector<std::string> ids;
        // A skill name missing from skill_ids makes at() throw, so these names must match the list
        // above.
        for (const char* s : t.skills) ids.push_back(ctx.org.skill_ids.at(s));
        store::service_types::set_required_skills(db, org.id, row.id, ids);
        ctx.org.service_type_ids.push_back(row.id);
    }

    // Runs last because it needs the skill ids and locations set above.
    seed_settings(ctx);
}

// Settings an organisation that has been running a while would have: a site still without
// a geofence centre, a retired service type, a scheduler scoped to one site, a former
// office user, and the policies of a careful home-care business.
void seed_settings(SeedContext& ctx) {
    auto& db = ctx.db;
    const Config& config = ctx.app.config();
    const std::string& org = ctx.org.org_id;
    std::string at = now_iso();

    // A fourth, active location with no address, zone or coordinates. It is not added to
    // location_ids, so no later step schedules shifts there.
    store::LocationRow satellite{new_id(),     org,          "Brooklyn Satellite",
                                 std::nullopt, std::nullopt, std::nullopt,
                                 std::nullopt, true,         at};
    store::locations::insert(db, satellite);

    store::ServiceTypeRow respite;
    respite.id = new_id();
    respite.org_id = org;
    respite.name = "Respite Care";
    respite.color = "#808390";
    // Inactive and not pushed to service_type_ids, so later steps never use it, though it still
    // carries a required skill.
    respite.active = false;
    respite.created_at = at;
    store::service_types::insert(db, respite);
    store::service_types::set_required_skills(db, org, respite.id,
                                              {ctx.org.skill_ids.at("Dementia Care")});

    auto west =
        accounts::create_user(db, config.password_cost, org, "west.scheduler@demo.rotaly.test",
                              "Tomas Alvarez", "scheduler", config.demo_password, true)
            .take();
    // Scoped to the second location only when one exists.
    if (ctx.org.location_ids.size() > 1)
        store::team::set_location(db, org, west.id, ctx.org.location_ids[1]);
    auto former =
        accounts::create_user(db, config.password_cost, org, "former.office@demo.rotaly.test",
                              "Gemma Frost", "office_user", config.demo_password, true)
            .take();
    // Created and then deactivated, so the account exists but is listed as inactive.
    store::team::deactivate(db, org, former.id);

    // Fields not set here keep PolicyValues' defaults.
    store::settings::PolicyValues policy;
    policy.cancel_cutoff_minutes = 120;  // two hours' notice to cancel a visit
    policy.no_show_auto_flag = true;
    policy.no_show_grace_after_end_minutes = 15;
    policy.late_threshold_minutes = 10;
    store::settings::set_policy(db, org, policy, std::nullopt);
    // A 150-metre geofence is switched on, while the satellite above has no centre to measure
    // from.
    store::settings::MobileValues mobile;
    mobile.geofence_enabled = true;
    mobile.geofence_radius_meters = 150;
    store::settings::set_mobile(db, org, mobile);
}

// Creates the configured number of staff with generated names, emails, phones, employment types
// and one to three random skills, then ten clients. Ids are appended to ctx.org in creation order,
// and seed_demo_insight indexes into them, returning early with fewer than six staff or eight
// clients.
void seed_people(SeedContext& ctx) {
    auto& db = ctx.db;
    const std::string& org = ctx.org.org_id;
    static const std::array<const char*, 25> first = {
        "Amelia", "Noah",  "Sofia", "Liam",  "Grace", "Mateo", "Chloe",  "Ethan", "Zara",
        "Lucas",  "Maya",  "Owen",  "Isla",  "Kai",   "Ruby",  "Samuel", "Leah",  "Jonah",
        "Aisha",  "Henry", "Nadia", "Felix", "Iris",  "Omar",  "Hazel"};
    static const std::array<const char*, 20> last = {
        "Carter", "Nguyen",   "Patel",   "Okafor", "Garcia",    "Walsh",  "Murphy",
        "Rossi",  "Kowalski", "Haddad",  "Brooks", "Lindqvist", "Mensah", "Tanaka",
        "Duarte", "Fischer",  "O'Neill", "Singh",  "Moreau",    "Hughes"};
    static const std::array<const char*, 4> employment = {"Full-time", "Part-time", "Casual",
                                                          "Contractor"};
    std::vector<std::string> skill_names;
    // Built in the map's iteration order, which the random picks below index into.
    for (const auto& [name, id] : ctx.org.skill_ids) skill_names.push_back(name);

    std::string at = now_iso();
    const int count = ctx.app.config().demo_staff;
    for (int i = 0; i < count; ++i) {
        std::size_t n = static_cast<std::size_t>(i);
        // The stride of 7 mixes surnames: i = 1 takes last[7]. From i = 25 first names repeat, so
        // i = 25 pairs first[0] with last[(175 + 1) % 20] = last[16] and gets the suffix 2.
        std::string name = std::string(first[n % first.size()]) + " " +
                           last[(n * 7 + n / first.size()) % last.size()];
        if (i >= static_cast<int>(first.size()))
            name += " " + std::to_string(i / static_cast<int>(first.size()) + 1);
        store::StaffRow s;
        s.id = new_id();
        s.org_id = org;
        s.full_name = name;
        std::string handle;
        // Spaces become dots and letters and digits are lowercased; anything else, such as an
        // apostrophe, is dropped. A numeric suffix ends the handle as .2 and so on.
        for (char c : name) {
            if (c == ' ')
                handle += '.';
            else if (std::isalnum(static_cast<unsigned char>(c)))
                handle += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        s.email = handle + "@staff.demo.rotaly.test";
        // 10 + i % 90 always gives two digits, so numbers repeat only after 90 staff.
        s.phone = "+1 555 01" + std::to_string(10 + i % 90);
        // Checked in order: multiples of 3 take index 0; otherwise multiples of 7 take index 3 (i
        // = 7, 14); otherwise even takes 1 and odd takes 2. For example, i = 1 gives 2 and i = 2
        // gives 1.
        s.employment_type = employment[n % 3 == 0 ? 0 : (n % 7 == 0 ? 3 : (n % 2 == 0 ? 1 : 2))];
        // Two staff have left: their history stays, they are not offered for new shifts.
        s.active = !(i == 7 || i == 19);
        s.created_at = at;
        s.updated_at = at;
        store::staff::insert(db, s);
        std::vector<std::string> skills;
        // Draws until 1 + i % 3 distinct skills are held, redrawing duplicates. It needs at least
        // three skills to finish, and eight are seeded.
        std::uniform_int_distribution<std::size_t> pick(0, skill_names.size() - 1);
        std::size_t wanted = 1 + n % 3;
        while (skills.size() < wanted) {
            const auto& id = ctx.org.skill_ids.at(skill_names[pick(ctx.rng)]);
            if (std::find(skills.begin(), skills.end(), id) == skills.end()) skills.push_back(id);
        }
        store::staff::set_skills(db, org, s.id, skills);
        ctx.org.staff_ids.push_back(s.id);
    }

    struct Client {
        const char* name;
        const char* address;
        const char* notes;
    };
    // Position matters: seed_demo_insight uses indices 2 and 7 and spreads its weekday pattern
    // over indices 0 to 8 only.
    const std::array<Client, 10> clients = {{
        {"Eleanor Whitfield", "22 Grove St, New York, NY 10014",
         "Key safe by the side door; code from the office."},
        {"Harold Jenkins", "415 W 50th St, New York, NY 10019", "Prefers morning visits."},
        {"Margaret Osei", "88 Pineapple St, Brooklyn, NY 11201", nullptr},
        {"Walter Fenwick", "1200 Valencia St, San Francisco, CA 94110",
         "Hard of hearing: knock loudly."},
        {"Rosa Delgado", "77 Dolores St, San Francisco, CA 94103",
         "Cat in the flat; keep the hall door shut."},
        {"Arthur Pemberton", "14 Canonbury Sq, London N1 2AN", nullptr},
        {"Dorothy Hale", "9 Elm Park Gardens, London SW10 9QG", "Daughter visits on Sundays."},
        {"Samuel Adeyemi", "301 E 21st St, New York, NY 10010", nullptr},
        {"Beatrice Lowell", "55 Hicks St, Brooklyn, NY 11201",
         "Wheelchair user; two carers for transfers."},
        {"Frank Morales", "3100 Mission St, San Francisco, CA 94110", nullptr},
    }};
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const auto& c = clients[i];
        store::ClientRow row;
        row.id = new_id();
        row.org_id = org;
        row.full_name = c.name;
        // 10 + i keeps two digits for these ten clients.
        row.phone = "+1 555 02" + std::to_string(10 + i);
        row.address = c.address;
        // A null note leaves the field unset rather than empty.
        if (c.notes) row.notes = c.notes;
        // The last client is inactive.
        row.active = i != 9;
        row.created_at = at;
        row.updated_at = at;
        store::clients::insert(db, row);
        ctx.org.client_ids.push_back(row.id);
    }
}

// Sends one notification to each of the office_user, scheduler and manager roles.
void seed_notifications(SeedContext& ctx) {
    auto& db = ctx.db;
    const std::string& org = ctx.org.org_id;
    notifications::notify_roles(
        db, org, "office_user", "Welcome to Rotaly Scheduling",
        "Your demo organisation is ready. Explore the schedule, staff and reports.");
    notifications::notify_roles(db, org, "scheduler", "Time-off request",
                                "Amelia Carter asked for time off next Friday.");
    notifications::notify_roles(
        db, org, "manager", "Shift missed",
        "Nobody clocked in for yesterday's Medication Round at Downtown Office.");
}

}  // namespace rotaly::demo
