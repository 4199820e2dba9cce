// The shared reference records exactly as screens read them.

#include "demo/seed.hpp"
#include "support/service_fixture.hpp"

namespace rotaly::testing {
namespace {

class ReferenceDataTest : public ServiceTest {};

// Collects the top-level key names of a JSON object.
std::set<std::string> keys_of(const json& object) {
    std::set<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.insert(it.key());
    return out;
}

// Checks only that each required key is present. Extra keys pass and values are not inspected, so
// a null value counts as present.
void expect_has_keys(const json& record, const std::set<std::string>& required,
                     const std::string& label) {
    auto keys = keys_of(record);
    for (const auto& k : required)
        EXPECT_TRUE(keys.count(k)) << label << " lacks " << k << ": " << record.dump();
}

TEST_F(ReferenceDataTest, records_carry_every_field_with_its_type) {
    auto owner = register_org("Acme", "ada@acme.test");
    auto first_aid = make_skill(owner, "First Aid");
    auto driving = make_skill(owner, "Driving");
    auto staff = make_staff(owner, "Zoe Adams", {driving, first_aid});
    make_client(owner, "Carl Client");
    make_location(owner, "Main", std::nullopt);
    make_location(owner, "Coast", "America/Los_Angeles");
    make_service_type(owner, "Transport", std::nullopt, {driving});

    auto staff_list = get("/api/staff", owner).data;
    ASSERT_EQ(staff_list.size(), 1u);
    auto s = staff_list[0];
    expect_has_keys(
        s, {"id", "full_name", "email", "phone", "employment_type", "active", "skills", "user_id"},
        "staff");
    // Ids are 36-character strings.
    EXPECT_EQ(s["id"].get<std::string>().size(), 36u);
    // Unset optional fields come back as null rather than being left out.
    EXPECT_TRUE(s["email"].is_null());
    EXPECT_TRUE(s["user_id"].is_null());
    EXPECT_EQ(s["active"], true);
    EXPECT_EQ(s["skills"], json({"Driving", "First Aid"})) << "names, by name";
    // The single read must return exactly the record the list holds.
    EXPECT_EQ(get("/api/staff/" + staff, owner).data, s);

    auto c = get("/api/clients", owner).data.at(0);
    expect_has_keys(c, {"id", "full_name", "email", "phone", "address", "notes", "active"},
                    "client");
    EXPECT_EQ(get("/api/clients/" + c["id"].get<std::string>(), owner).data, c);

    auto locations = get("/api/locations", owner).data;
    ASSERT_EQ(locations.size(), 2u);
    for (const auto& l : locations)
        expect_has_keys(
            l, {"id", "name", "address", "timezone", "latitude", "longitude", "active", "org_id"},
            "location");
    // The location made second is listed first, with its own zone.
    EXPECT_EQ(locations[0]["name"], "Coast");
    EXPECT_EQ(locations[0]["timezone"], "America/Los_Angeles");
    EXPECT_TRUE(locations[1]["timezone"].is_null()) << "null inherits the organisation zone";

    auto t = get("/api/service-types", owner).data.at(0);
    expect_has_keys(t, {"id", "name", "active", "color", "required_skills", "org_id"},
                    "service type");
    EXPECT_TRUE(t["color"].is_null());
    EXPECT_EQ(t["required_skills"], json({"Driving"}));
    // Ids of the required skills are present too, although they are not in the key set checked
    // above.
    EXPECT_EQ(t["required_skill_ids"], json({driving}));

    auto skills = get("/api/skills", owner).data;
    // Driving, made second, comes before First Aid, and each entry has exactly id and name.
    EXPECT_EQ(skills, json({{{"id", driving}, {"name", "Driving"}},
                            {{"id", first_aid}, {"name", "First Aid"}}}));
}

TEST_F(ReferenceDataTest, lists_and_single_reads_agree_even_for_odd_text) {
    auto owner = register_org("Acme", "ada@acme.test");
    // The text holds quotes, an apostrophe, a backslash, a tab, a newline, a control character,
    // accented and non-Latin letters and an emoji. All of them must survive storage and JSON
    // output.
    const std::string odd = "Zoë \"Q\" O'Neil\\ \t\n\x01 — 東京 😀";
    auto skill = make_skill(owner, odd);
    auto staff = make_staff(owner, odd, {skill});
    auto client = make_client(owner, odd);
    {
        // Sets notes straight in the database and clears email, so both odd text and null are
        // exercised in the client record.
        auto conn = app().pool().acquire();
        (*conn)
            .prepare("UPDATE clients SET notes = ?1, email = NULL WHERE id = ?2")
            .bind_all(odd, client)
            .run();
    }
    auto staff_list = get("/api/staff", owner);
    ASSERT_EQ(staff_list.status, 200) << staff_list;
    // The list is sent as application/json with no parameters after the type.
    EXPECT_EQ(staff_list.header("Content-Type"), "application/json");
    ASSERT_EQ(staff_list.data.size(), 1u) << staff_list;
    // A list entry and a single read must agree, even with this text.
    EXPECT_EQ(staff_list.data[0], get("/api/staff/" + staff, owner).data);
    EXPECT_EQ(staff_list.data[0]["full_name"], odd);
    EXPECT_EQ(staff_list.data[0]["skills"], json({odd}));

    auto client_list = get("/api/clients", owner).data;
    ASSERT_EQ(client_list.size(), 1u);
    EXPECT_EQ(client_list[0], get("/api/clients/" + client, owner).data);
    EXPECT_EQ(client_list[0]["notes"], odd);
    EXPECT_TRUE(client_list[0]["email"].is_null());
}

TEST_F(ReferenceDataTest, a_new_organisation_has_the_default_settings) {
    auto owner = register_org("Acme", "ada@acme.test");
    auto tz = get("/api/settings/timezone", owner);
    ASSERT_EQ(tz.status, 200);
    // Only the type is checked, not which zone.
    EXPECT_TRUE(tz.data.is_string()) << "a bare JSON string: " << tz.body;
    EXPECT_EQ(get("/api/settings/work-settings", owner).data, json({{"weekly_hours_limit", 40.0},
                                                                    {"overtime_multiplier", 1.5},
                                                                    {"breaks_enabled", false}}));
    EXPECT_EQ(get("/api/settings/features", owner).data, json({{"clients_enabled", true}}));
}

TEST_F(ReferenceDataTest, feature_switch_is_stored_and_needs_settings_manage) {
    auto owner = register_org("Acme", "ada@acme.test");
    auto manager = add_user(owner, "manager", "max@acme.test");
    // A manager cannot change features: the request is refused with 403 and a non-empty error.
    auto refused = put("/api/settings/features", {{"clients_enabled", false}}, manager);
    EXPECT_EQ(refused.status, 403) << refused;
    EXPECT_FALSE(refused.error().empty());

    // The owner's change is echoed in the response, and the manager can then read it.
    auto r = put("/api/settings/features", {{"clients_enabled", false}}, owner);
    ASSERT_EQ(r.status, 200) << r;
    EXPECT_EQ(r.data, json({{"clients_enabled", false}}));
    EXPECT_EQ(get("/api/settings/features", manager).data["clients_enabled"], false);
}

TEST_F(ReferenceDataTest, the_demo_organisation_is_believable) {
    // Seeds the demo organisation and returns one user per role.
    auto demo = seed_demo();
    EXPECT_EQ(demo.owner.role, "owner");
    EXPECT_EQ(demo.manager.role, "manager");
    EXPECT_EQ(demo.scheduler.role, "scheduler");
    EXPECT_EQ(demo.office.role, "office_user");
    auto staff = get("/api/staff", demo.office).data;
    // The sizes are fixed: 25 staff, each with at least one skill and at least three employment
    // types among them, and 12 clients.
    EXPECT_EQ(staff.size(), 25u);
    std::set<std::string> employment;
    for (const auto& s : staff) {
        EXPECT_FALSE(s["skills"].empty()) << s;
        employment.insert(s["employment_type"].get<std::string>());
    }
    EXPECT_GE(employment.size(), 3u);
    EXPECT_EQ(get("/api/clients", demo.office).data.size(), 12u);

    std::string org_zone = get("/api/settings/timezone", demo.office).data;
    // The set starts with the organisation's zone, so only location zones that differ from it add
    // to the count.
    std::set<std::string> zones{org_zone};
    auto locations = get("/api/locations", demo.office).data;
    EXPECT_EQ(locations.size(), 4u);
    for (const auto& l : locations)
        if (l["timezone"].is_string()) zones.insert(l["timezone"].get<std::string>());
    EXPECT_GE(zones.size(), 3u) << "locations in zones other than the organisation's";

    for (const auto& t : get("/api/service-types", demo.office).data)
        if (!t["color"].is_null()) {
            // Any colour that is set must be seven characters long.
            EXPECT_EQ(t["color"].get<std::string>().size(), 7u) << t;
        }
    // Seeding must leave the owner with unread notifications.
    EXPECT_GT(get("/api/notifications/unread-count", demo.owner).data["count"].get<int>(), 0);

    // The settings screens have something to show.
    EXPECT_TRUE(std::any_of(locations.begin(), locations.end(), [](const json& l) {
        // A null latitude marks a location with no geofence centre.
        return l["latitude"].is_null();
    })) << "a location without a geofence centre";
    auto types = get("/api/service-types", demo.office).data;
    EXPECT_TRUE(std::any_of(types.begin(), types.end(),
                            [](const json& t) { return t["active"] == false; }));
    auto team = get("/api/users", demo.owner).data;
    EXPECT_TRUE(std::any_of(team.begin(), team.end(), [](const json& m) {
        // The team must include a scheduler tied to a location and an inactive office user.
        return m["role"] == "scheduler" && m["location_id"].is_string();
    })) << team;
    EXPECT_TRUE(std::any_of(team.begin(), team.end(), [](const json& m) {
        return m["role"] == "office_user" && m["active"] == false;
    })) << team;
    // The policy, mobile and billing settings carry seeded values, with at least three billing
    // rates tied to a client.
    EXPECT_EQ(get("/api/settings/shift-policy", demo.office).data["cancel_cutoff_minutes"], 120);
    auto mobile = get("/api/settings/mobile", demo.office).data;
    EXPECT_EQ(mobile["geofence_enabled"], true);
    EXPECT_EQ(mobile["geofence_radius_meters"], 150);
    auto billing = get("/api/billing-rates", demo.owner).data;
    EXPECT_GE(std::count_if(billing.begin(), billing.end(),
                            [](const json& b) { return b["client_id"].is_string(); }),
              3);
    // seed_if_empty must refuse an already populated database and report that by returning false.
    EXPECT_FALSE(demo::seed_if_empty(app())) << "a second seed never runs on a database with data";
}

}  // namespace
}  // namespace rotaly::testing
