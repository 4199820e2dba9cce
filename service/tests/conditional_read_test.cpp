// Schedule reads answer an ETag; a caller whose copy is current gets 304 and no body, and any
// change to the organisation's schedule data gives a new tag.

#include <functional>
#include <set>

#include "support/service_fixture.hpp"
#include "support/test_database.hpp"

namespace rotaly::testing {
namespace {

class ConditionalReadTest : public ServiceTest {
  protected:
    void SetUp() override {
        ServiceTest::SetUp();
        owner = register_org("Acme Care", "owner@acme.test");
        other = register_org("Other Care", "owner@other.test");
    }
    Response get_if(const std::string& path, const Member& who, const std::string& tag) {
        return raw("GET", path, "",
                   {{"Authorization", "Bearer " + who.token}, {"If-None-Match", tag}});
    }
    json new_shift(const Member& who, const std::string& day) {
        auto r =
            post("/api/shifts",
                 {{"start_at", day + "T09:00:00.000Z"}, {"end_at", day + "T17:00:00.000Z"}}, who);
        EXPECT_EQ(r.status, 201) << r;
        return r.data;
    }
    Member owner, other;
};

TEST_F(ConditionalReadTest, an_unchanged_list_answers_not_modified_and_any_change_a_new_tag) {
    new_shift(owner, "2030-03-04");
    const std::string week = "/api/shifts?from=2030-03-04&to=2030-03-10";
    const std::vector<std::string> paths = {
        week, "/api/shifts/details?from=2030-03-04&to=2030-03-10", "/api/staff", "/api/clients"};
    for (const auto& path : paths) {
        auto first = get(path, owner);
        ASSERT_EQ(first.status, 200) << path << " " << first;
        auto tag = first.header("ETag");
        ASSERT_FALSE(tag.empty()) << path;
        EXPECT_NE(first.header("Cache-Control").find("no-cache"), std::string::npos);

        auto again = get_if(path, owner, tag);
        EXPECT_EQ(again.status, 304) << path;
        EXPECT_TRUE(again.body.empty()) << path;
        EXPECT_EQ(again.header("ETag"), tag) << path;
        EXPECT_EQ(get_if(path, owner, "W/" + tag + ", \"other\"").status, 304) << path;
        EXPECT_EQ(get_if(path, owner, "\"stale\"").status, 200) << path;
        // Another member of the organisation has a tag of their own.
        EXPECT_EQ(
            get_if(path,
                   add_user(owner, "scheduler", "s" + std::to_string(path.size()) + "@acme.test"),
                   tag)
                .status,
            200)
            << path;
    }

    auto tag = get(week, owner).header("ETag");
    EXPECT_NE(get("/api/shifts?from=2030-03-11&to=2030-03-17", owner).header("ETag"), tag);
    // Another organisation's change leaves this one's copy current.
    new_shift(other, "2030-03-05");
    EXPECT_EQ(get_if(week, owner, tag).status, 304);

    struct Change {
        const char* label;
        std::function<void()> apply;
    };
    std::string shift_id = get(week, owner).data[0]["id"];
    std::string staff_id = make_staff(owner, "Nia Nurse");
    Change changes[] = {
        {"a shift added", [&] { new_shift(owner, "2030-03-06"); }},
        {"a shift moved",
         [&] {
             EXPECT_EQ(put("/api/shifts/" + shift_id,
                           {{"start_at", "2030-03-04T10:00:00.000Z"},
                            {"end_at", "2030-03-04T18:00:00.000Z"}},
                           owner)
                               .status /
                           100,
                       2);
         }},
        {"someone assigned",
         [&] {
             EXPECT_EQ(
                 post("/api/shifts/" + shift_id + "/assignments", {{"staff_id", staff_id}}, owner)
                         .status /
                     100,
                 2);
         }},
        {"a staff member added", [&] { make_staff(owner, "Omar Aide"); }},
        {"a client added", [&] { make_client(owner, "Ruth Client"); }},
        {"the zone changed",
         [&] {
             auto db = app().pool().acquire();
             db->prepare("UPDATE organisations SET timezone = 'Europe/London' WHERE id = ?1")
                 .bind_all(owner.org_id)
                 .run();
         }},
    };
    for (const auto& c : changes) {
        auto before = get(week, owner).header("ETag");
        c.apply();
        auto after = get_if(week, owner, before);
        EXPECT_EQ(after.status, 200) << c.label;
        EXPECT_NE(after.header("ETag"), before) << c.label;
    }
}

// Every table of an organisation's rows either raises the organisation's version or is
// listed here as data no versioned read answers from.
TEST_F(ConditionalReadTest, every_table_of_schedule_data_raises_the_version) {
    if (on_postgres()) GTEST_SKIP() << "reads SQLite's catalogue; the forms are kept together";
    const std::set<std::string> not_schedule_data = {
        "sessions", "email_codes", "outbox", "notifications", "jobs", "org_versions",
        "support_tickets", "audit_log", "demo_scenes",
        // A staff member's own notification list.
        "staff_notifications",
        // A user's own dashboard arrangement.
        "dashboard_layouts",
        // Settings that act and what they send: no list of shifts, staff or clients shows them.
        "staff_alert_settings", "staff_alerts_sent", "automation_rules", "chat_connections",
        "webhooks", "shift_events", "deliveries",
        // Office agents, their runs and the undo journal: no list of shifts, staff or clients
        // shows them (their changes move the version through the tables they change).
        "agents", "agent_runs", "agent_actions", "agent_steps", "change_sets", "change_set_rows",
        "record_marks",
        // Which audit entries belong to a person's bulk change: the audit log reads it.
        "change_set_writes"};
    auto db = app().pool().acquire();
    auto tables = db->prepare(
        "SELECT m.name FROM sqlite_master m WHERE m.type = 'table' AND EXISTS (SELECT 1 FROM "
        "pragma_table_info(m.name) c WHERE c.name = 'org_id')");
    while (tables.step()) {
        auto name = tables.text(0);
        if (not_schedule_data.count(name)) continue;
        auto trigger = db->prepare(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 AND name "
            "LIKE '%_version_%'");
        trigger.bind_all(name);
        trigger.step();
        EXPECT_EQ(trigger.integer(0), 3) << name << " has no version triggers";
    }
}

}  // namespace
}  // namespace rotaly::testing
