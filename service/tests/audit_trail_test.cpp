// The audit trail: every write route leaves an entry, written by the database in the
// changing transaction, naming who acted, with the allowed columns before and after and no
// secrets; GET /api/audit-log reads it newest first, for managers and owners only.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <set>

#include "domain/audit.hpp"
#include "store/actor.hpp"
#include "support/route_sweep.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::testing {
namespace {

using Kind = http::Access::Kind;

// Write routes that leave no audit entry, each with its reason. A write route missing here
// that answers 2xx without an entry fails `every_write_route_leaves_an_entry`: audit the
// table it changes (add it to the audit-trail migration, both engines) or, when the write is
// no change to the organisation's records, add the route here with the reason.
const std::map<std::string, const char*> unaudited = {
    {"POST /api/auth/desktop-login", "a session"},
    {"POST /api/auth/staff-login", "a session"},
    {"POST /api/auth/logout", "a session"},
    {"POST /api/auth/register-org", "sign-up: the new organisation's own first records"},
    {"POST /api/auth/verify-email", "an e-mail code"},
    {"POST /api/auth/resend-verification", "an e-mail code"},
    {"POST /api/auth/request-password-reset", "an e-mail code"},
    {"POST /api/auth/reset-password", "an e-mail code (the password change itself is audited)"},
    {"POST /api/auth/accept-invite", "the invited person's own sign-up"},
    {"POST /api/notifications/read-all", "read marks"},
    {"POST /api/notifications/{id}/read", "read marks"},
    {"POST /api/staff-app/notifications/{id}/read", "read marks"},
    {"POST /api/support", "a message to the operator, not a change to the organisation"},
    {"POST /api/shifts/export", "a read"},
    {"PUT /api/dashboard", "the caller's own layout"},
    {"POST /api/agents/{id}/run",
     "starts a run: its record is the agent's log; its changes are audited as the agent's"},
};

// Fixture for the route sweep. It adds a per-organisation count of audit_log rows, which the sweep
// takes before and after each request.
class AuditTrail : public RouteSweepTest {
  protected:
    // Counts the organisation's audit rows on a pooled connection of its own. Only the count is
    // compared, so any new entry for the organisation counts, whatever table it names.
    std::int64_t entries(const std::string& org_id) {
        auto db = app().pool().acquire();
        auto st = db->prepare("SELECT COUNT(*) FROM audit_log WHERE org_id = ?1");
        st.bind_all(org_id);
        st.step();
        return st.integer(0);
    }
};

// Sends every non-GET route not listed in `unaudited` with its sample body. It snapshots every
// table's digest around each call and flags a route that answered 2xx and changed a
// non-bookkeeping table while the audit count stayed the same.
TEST_F(AuditTrail, every_write_route_leaves_an_entry) {
    auto org = seed_first_org();
    const auto& org_id = org.people.owner.org_id;
    auto staff_email = "sweep.staff@audit.test";
    // Gives the seeded staff member a login so that staff-only routes can be called with a staff
    // token. If this failed, those routes would fall back to the owner's token.
    auto made = post("/api/staff/" + org.ids.at("staff") + "/provision-login",
                     {{"email", staff_email}, {"password", "staff-pass-1"}, {"role", "staff"}},
                     org.people.owner);
    ASSERT_EQ(made.status, 200) << made;

    // Tables whose changes are no change to the organisation's records.
    const std::set<std::string> bookkeeping = {
        "audit_log", "sessions", "notifications", "staff_notifications", "jobs", "outbox",
        "email_codes", "org_versions",
        // An agent's own log of its runs and the undo journal.
        "agent_runs", "agent_actions", "agent_steps", "change_sets", "change_set_rows",
        "record_marks"};
    // `silent` holds the failures the test reports. `not_exercised` is only printed, so a route
    // the sweep cannot drive never fails the test.
    std::vector<std::string> silent, not_exercised;
    // The digest is carried forward from route to route. Each route is therefore compared with the
    // state left by the route before it, not with the seeded start.
    auto data = digest(org_id);
    for (const auto& r : route_table()) {
        // Both skips go by the "METHOD /pattern" label, so an `unaudited` key must match the route
        // table's pattern exactly, placeholders included.
        if (r.method == "GET" || unaudited.count(label(r))) continue;
        // A fresh session per route: sign-out and password changes may end the last one.
        Member caller = sign_in(org.people.owner.email, org.people.owner.password);
        std::string token = caller.token;
        // Both known passwords are tried in turn, and the token from the last one that answers 200
        // is kept. If neither signs in, the owner's token is used.
        if (r.access.kind() == Kind::staff) {
            // (The sweep's own reset-password route changes the password on the way.)
            for (const char* password : {"staff-pass-1", "sweep-pass"}) {
                auto s =
                    post("/api/auth/staff-login", {{"email", staff_email}, {"password", password}});
                if (s.status == 200) token = s.data.value("token", "");
            }
        }
        // A route with no sample is sent with no body and an empty query.
        const auto* sample = sample_of(r);
        std::optional<json> body;
        if (sample && sample->body) body = fill_body(*sample->body, org.ids, caller);
        auto before = entries(org_id);
        const auto data_before = data;
        // The path placeholders are filled from the seeded ids, so every route in the sweep acts
        // on the same seeded records.
        auto res = send(r, fill_path(r.pattern, org.ids), sample ? sample->query : "", body, token);
        auto data_after = digest(org_id);
        // The baseline is advanced even when the route fails. A refused request that still touched
        // a table is then not blamed on the next route.
        data = data_after;
        std::string changed;
        // Only tables present after the call are walked. A table counts as changed when it is new
        // or its digest differs.
        for (const auto& [table, d] : data_after) {
            auto it = data_before.find(table);
            if (!bookkeeping.count(table) && (it == data_before.end() || it->second != d))
                changed += " " + table;
        }
        // A non-2xx answer is recorded before the silent check. A refused route is therefore never
        // reported as silent, even if it changed data.
        if (res.status / 100 != 2) {
            not_exercised.push_back(label(r) + " answered " + std::to_string(res.status));
            continue;
        }
        // An unchanged table set means no entry is needed, so a route that writes only bookkeeping
        // tables passes without one.
        if (!changed.empty() && entries(org_id) == before)
            silent.push_back(label(r) + " changed" + changed);
    }
    // Joins the messages one per indented line for the failure text and the info output.
    auto lines = [](const std::vector<std::string>& v) {
        std::string out;
        for (const auto& s : v) out += "\n  " + s;
        return out;
    };
    EXPECT_TRUE(silent.empty())
        << "These write routes changed the organisation's records but left no audit entry. "
           "Audit the table they write in the audit-trail migration (both engines), or list "
           "the route in `unaudited` in this file with the reason it needs no trail:"
        << lines(silent);
    // Routes whose sample was refused in this sequence were not checked (for information).
    if (!not_exercised.empty())
        std::cout << "[ info ] write routes not exercised here:" << lines(not_exercised) << "\n";

    // No entry carries a secret.
    auto db = app().pool().acquire();
    // Reads every audit row on the connection, not only this organisation's, so entries written by
    // seeding are checked too.
    auto st = db->prepare("SELECT action, table_name, before_data, after_data FROM audit_log");
    int seen = 0;
    while (st.step()) {
        ++seen;
        // Columns 2 and 3 are before_data and after_data. A null column becomes an empty string
        // and so passes.
        for (int col : {2, 3}) {
            auto text = st.opt_text(col).value_or("");
            // Plain substring matching on the stored JSON text. Any key or value containing one of
            // these words fails, e.g. a column named "reset_token" or a value "secret-santa".
            for (const char* secret : {"password", "code_hash", "token", "secret", "argon2"})
                EXPECT_EQ(text.find(secret), std::string::npos)
                    << st.text(0) << " on " << st.text(1) << " holds " << secret << ": " << text;
        }
    }
    // Without at least one row the secret check above would pass vacuously.
    EXPECT_GT(seen, 0);
}

// Fixture with one organisation: the owner registers it, then adds a manager, a scheduler and two
// staff records.
class AuditLog : public ServiceTest {
  protected:
    // The owner must exist first, because the users and staff are made through the owner's
    // session.
    void SetUp() override {
        ServiceTest::SetUp();
        owner = register_org("Acme Care", "owner@acme.test", "owner-password", "Olive Owner");
        manager = add_user(owner, "manager", "m@acme.test", "Mia Manager");
        scheduler = add_user(owner, "scheduler", "s@acme.test", "Sam Scheduler");
        ann = make_staff(owner, "Ann");
        bob = make_staff(owner, "Bob");
    }
    // Checks the status, yet still returns the body's data, so a refused call shows up in the
    // caller's own assertions too.
    json entries(const Member& who, const std::string& query = "") {
        auto r = get("/api/audit-log" + query, who);
        EXPECT_EQ(r.status, 200) << r;
        return r.data;
    }
    Member owner, manager, scheduler;
    // Ids of the two staff records, used as record ids and as staff_id values.
    std::string ann, bob;
};

// One entry per record changed, with the most specific action, the actor and the shift's
// data before and after; assignments are entries of their shift.
TEST_F(AuditLog, shift_changes_are_recorded_with_their_actor) {
    // Made by the scheduler, so the creation entry's actor differs from the manager who makes
    // every later change.
    auto made = post("/api/shifts",
                     {{"start_at", "2030-06-05T09:00:00.000Z"},
                      {"end_at", "2030-06-05T13:00:00.000Z"},
                      {"notes", "First"}},
                     scheduler);
    ASSERT_EQ(made.status, 201) << made;
    auto id = made.data["id"].get<std::string>();
    // The order matters: after each step, the named action must be the newest shifts entry. Assign
    // comes before unassign, and cancel comes last.
    auto steps = std::vector<std::pair<std::string, std::function<Response()>>>{
        {"updated",
         [&] {
             return put("/api/shifts/" + id,
                        {{"start_at", "2030-06-05T10:00:00.000Z"},
                         {"end_at", "2030-06-05T13:00:00.000Z"},
                         {"notes", "Moved"}},
                        manager);
         }},
        {"published",
         [&] { return post("/api/shifts/" + id + "/publish", json::object(), manager); }},
        {"staff_assigned",
         [&] {
             return post("/api/shifts/" + id + "/assignments", {{"staff_id", ann}}, manager);
         }},
        {"staff_unassigned",
         [&] {
             return del("/api/shifts/" + id + "/assignments/" + ann + "?scope=this_only", manager);
         }},
        {"cancelled",
         [&] {
             return del("/api/shifts/" + id, manager, json{{"mode", "cancel"}, {"reason", "Rain"}});
         }},
    };
    // Each step is checked before the next runs, so every step's most specific action is seen at
    // the head of the list.
    for (const auto& [action, step] : steps) {
        auto r = step();
        ASSERT_LT(r.status, 300) << action << " " << r;
        auto newest = entries(owner, "?table_name=shifts");
        ASSERT_FALSE(newest.empty());
        EXPECT_EQ(newest[0]["action"], action) << newest[0];
        EXPECT_EQ(newest[0]["record_id"], id) << action;
        EXPECT_EQ(newest[0]["actor_name"], "Mia Manager") << action;
    }
    auto all = entries(owner, "?table_name=shifts");
    // Six entries: one created plus the five steps. Newest first gives [0] cancelled, [1]
    // staff_unassigned, [2] staff_assigned, [3] published, [4] updated and [5] created.
    ASSERT_EQ(all.size(), 6u) << all;
    EXPECT_EQ(all[5]["action"], "created");
    EXPECT_EQ(all[5]["actor_name"], "Sam Scheduler");
    EXPECT_EQ(all[5]["old_data"], nullptr);
    EXPECT_EQ(all[5]["new_data"]["notes"], "First");
    EXPECT_EQ(all[4]["old_data"]["start_at"], "2030-06-05T09:00:00.000Z");
    EXPECT_EQ(all[4]["new_data"]["start_at"], "2030-06-05T10:00:00.000Z");
    EXPECT_EQ(all[2]["new_data"]["staff_id"], ann);
    EXPECT_EQ(all[0]["new_data"]["cancellation_reason"], "Rain");
    // Timestamps are compared as strings. This orders them by time only because they share one ISO
    // format with fixed-width fields.
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_GE(all[i - 1]["created_at"].get<std::string>(),
                  all[i]["created_at"].get<std::string>())
            << "newest first";

    // Filters narrow by action; another organisation sees none of it.
    auto published = entries(owner, "?action=published");
    // Only the manager's publish step produced "published" in this organisation, so the filter
    // must return exactly that one entry.
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0]["record_id"], id);
    // A second organisation's owner must not see the first organisation's shift among its entries.
    auto other = register_org("Other Co", "owner@other.test");
    for (const auto& e : entries(other)) EXPECT_NE(e["record_id"], id);
}

// Editing a shift split into segments rewrites its segments too; the shift's one entry of
// that change still holds the whole shift before and after, not only a segment's times.
TEST_F(AuditLog, an_edit_of_a_split_shift_keeps_the_shift_before_and_after) {
    // Two service types, so the shift can be split into two segments that touch at 11:00.
    auto care = make_service_type(owner, "Personal care");
    auto home = make_service_type(owner, "Domestic");
    json split = json::array({{{"service_type_id", care},
                               {"start_at", "2030-06-05T09:00:00Z"},
                               {"end_at", "2030-06-05T11:00:00Z"}},
                              {{"service_type_id", home},
                               {"start_at", "2030-06-05T11:00:00Z"},
                               {"end_at", "2030-06-05T13:00:00Z"}}});
    auto made = post("/api/shifts",
                     {{"start_at", "2030-06-05T09:00:00Z"},
                      {"end_at", "2030-06-05T13:00:00Z"},
                      {"notes", "First"},
                      {"segments", split}},
                     manager);
    ASSERT_EQ(made.status, 201) << made;
    auto id = made.data["id"].get<std::string>();
    // The move shifts the whole window by an hour and changes the notes, so a segment-only entry
    // would hold neither the old nor the new notes.
    auto moved = put("/api/shifts/" + id,
                     {{"start_at", "2030-06-05T10:00:00Z"},
                      {"end_at", "2030-06-05T14:00:00Z"},
                      {"notes", "Gate code changed"},
                      {"scope", "this_only"}},
                     manager);
    // A successful edit answers 204 with no body, unlike creation's 201.
    ASSERT_EQ(moved.status, 204) << moved;
    auto newest = entries(owner, "?table_name=shifts");
    ASSERT_FALSE(newest.empty());
    EXPECT_EQ(newest[0]["action"], "updated") << newest[0];
    EXPECT_EQ(newest[0]["record_id"], id);
    EXPECT_EQ(newest[0]["old_data"]["notes"], "First") << newest[0];
    EXPECT_EQ(newest[0]["new_data"]["notes"], "Gate code changed") << newest[0];
    // The request sent "10:00:00Z", but the entry holds the time with milliseconds, so stored
    // times come back in one normalised form.
    EXPECT_EQ(newest[0]["new_data"]["start_at"], "2030-06-05T10:00:00.000Z") << newest[0];
}

// Flag columns read as JSON booleans on either engine, before and after, whatever the
// table and whichever way the flag went; other numbers stay numbers.
TEST_F(AuditLog, flags_read_as_booleans_before_and_after) {
    // Written by the first case and read by the second. The cases therefore rely on running in
    // array order.
    std::string shift;
    // A discarded JSON value marks a case whose before value is not checked.
    const json unchecked = json::value_t::discarded;
    struct Case {
        const char* label;
        std::function<Response()> write;
        std::string table, key;
        json before, after;  // before: null for a creation, discarded when not checked
    } cases[] = {
        {"a shift made open for pickup",
         [&] {
             // A break of 1 minute gives a numeric 1 in the same row as a true flag, which the
             // last check uses.
             auto r = post("/api/shifts",
                           {{"start_at", "2030-06-05T09:00:00.000Z"},
                            {"end_at", "2030-06-05T13:00:00.000Z"},
                            {"break_minutes", 1},
                            {"open_for_pickup", true}},
                           manager);
             shift = r.data.value("id", "");
             return r;
         },
         "shifts", "open_for_pickup", nullptr, true},
        {"the shift taken off pickup",
         [&] {
             return post("/api/shifts/" + shift + "/open-for-pickup", {{"open", false}}, manager);
         },
         "shifts", "open_for_pickup", true, false},
        {"a role loses a permission",
         [&] {
             // A grant's earlier row may not exist, so its before value is left unchecked.
             return put("/api/permissions/roles",
                        {{"role", "scheduler"}, {"permission", "reports.view"}, {"granted", false}},
                        owner);
         },
         "role_permissions", "granted", unchecked, false},
        {"a feature switched off",
         [&] {
             return put("/api/settings/features", {{"clients_enabled", false}}, owner);
         },
         "org_settings", "clients_enabled", true, false},
        {"a mobile setting switched off, another on",
         [&] {
             // Switches one flag off and three on in a single write, so flags going both ways land
             // in one entry.
             return put("/api/settings/mobile",
                        {{"mobile_clock_enabled", false},
                         {"mobile_availability_enabled", true},
                         {"mobile_time_off_enabled", true},
                         {"geofence_enabled", true},
                         {"geofence_radius_meters", 200}},
                        owner);
         },
         "org_settings", "geofence_enabled", false, true},
    };
    for (const auto& c : cases) {
        auto r = c.write();
        ASSERT_LT(r.status, 300) << c.label << ": " << r;
        auto newest = entries(owner, "?table_name=" + c.table);
        ASSERT_FALSE(newest.empty()) << c.label;
        const auto& e = newest[0];
        // Three outcomes: a null before means a creation, so old_data must be null; discarded
        // skips the check; any other value must match.
        if (c.before.is_null())
            EXPECT_TRUE(e["old_data"].is_null()) << c.label << ": " << e;
        else if (!c.before.is_discarded())
            EXPECT_EQ(e["old_data"][c.key], c.before) << c.label << ": " << e;
        EXPECT_EQ(e["new_data"][c.key], c.after) << c.label << ": " << e;
    }
    // The newest org_settings entry is the mobile-settings write from the last case.
    auto settings = entries(owner, "?table_name=org_settings")[0];
    EXPECT_EQ(settings["new_data"]["mobile_clock_enabled"], false) << settings;
    EXPECT_EQ(settings["new_data"]["geofence_radius_meters"], 200) << settings;
    // The oldest shifts entry is the creation from the first case.
    auto made = entries(owner, "?table_name=shifts").back();
    EXPECT_EQ(made["new_data"]["break_minutes"], 1) << made;  // a 1 that is no flag
}

// An entry commits or rolls back with its change; the service's own writes have no actor;
// an explicit entry of a rule replaces what the triggers wrote for that record.
TEST_F(AuditLog, entries_share_their_changes_transaction) {
    // Works on a connection directly, bypassing the HTTP routes, to see the transaction's own view
    // of audit_log.
    auto db = app().pool().acquire();
    auto count = [&] {
        auto st = db->prepare("SELECT COUNT(*) FROM audit_log WHERE org_id = ?1");
        st.bind_all(owner.org_id);
        st.step();
        return st.integer(0);
    };
    auto before = count();
    {
        // The actor applies only inside this block. The transaction is never committed, so it is
        // expected to roll back when the block ends.
        store::ActingAs acting({std::string("u1"), std::string("Rolled Back")});
        store::Transaction tx(*db, owner.org_id);
        db->prepare("UPDATE staff SET full_name = 'Annie' WHERE id = ?1").bind_all(ann).run();
        // Read on the same connection, so the uncommitted entry is visible from inside the
        // transaction.
        EXPECT_EQ(count(), before + 1) << "written inside the transaction";
    }
    EXPECT_EQ(count(), before) << "gone with the rolled-back change";

    {
        // No ActingAs here, so the change has no actor. The two updates to one record in one
        // transaction must yield a single entry.
        store::Transaction tx(*db, owner.org_id);
        db->prepare("UPDATE staff SET full_name = 'Annie' WHERE id = ?1").bind_all(ann).run();
        db->prepare("UPDATE staff SET phone = '555' WHERE id = ?1").bind_all(ann).run();
        tx.commit();
    }
    auto of_ann = [&] {
        json out = json::array();
        for (const auto& e : entries(owner, "?table_name=staff"))
            if (e["record_id"] == ann) out.push_back(e);
        return out;
    };
    auto log = of_ann();
    // Two entries for Ann: her creation by make_staff, and one merged entry for both updates.
    ASSERT_EQ(log.size(), 2u) << "her creation, then one entry per record and transaction: " << log;
    EXPECT_EQ(log[0]["actor_name"], nullptr) << "the service's own change";
    EXPECT_EQ(log[0]["new_data"]["full_name"], "Annie");

    {
        store::Transaction tx(*db, owner.org_id);
        db->prepare("UPDATE staff SET full_name = 'Ann' WHERE id = ?1").bind_all(ann).run();
        // Built by hand, holding only the id and the name that the explicit entry needs.
        rotaly::Member who;
        who.id = owner.user_id;
        who.full_name = "Olive Owner";
        // The explicit entry replaces the one the trigger wrote for the rename, so the count rises
        // to 3, not 4.
        audit::record(*db, owner.org_id, &who, "staff_renamed", "staff", ann, nullptr,
                      json{{"full_name", "Ann"}});
        tx.commit();
    }
    log = of_ann();
    ASSERT_EQ(log.size(), 3u) << log;
    EXPECT_EQ(log[0]["action"], "staff_renamed");
    EXPECT_EQ(log[0]["actor_name"], "Olive Owner");
}

// The password change must leave an action with no before or after values at all.
TEST_F(AuditLog, a_password_change_is_an_event_without_values) {
    auto r = put("/api/profile",
                 {{"full_name", "Olive Owner"},
                  {"current_password", "owner-password"},
                  {"new_password", "a-new-password-1"}},
                 owner);
    ASSERT_EQ(r.status / 100, 2) << r;
    // Signing in with the new password proves the change took effect. The log is then read with
    // that session.
    auto fresh = sign_in("owner@acme.test", "a-new-password-1");
    auto log = entries(fresh, "?table_name=users");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0]["action"], "password_changed");
    EXPECT_EQ(log[0]["old_data"], nullptr);
    EXPECT_EQ(log[0]["new_data"], nullptr);
    EXPECT_EQ(log[0]["actor_name"], "Olive Owner");
}

// Reading the log needs manager or owner access. The date range must be well formed and cover at
// most 10,000 entries.
TEST_F(AuditLog, readers_ranges_and_the_cap) {
    EXPECT_EQ(get("/api/audit-log", scheduler).status, 403);
    // An empty token means no session at all, which is refused as unauthenticated rather than
    // forbidden.
    EXPECT_EQ(get("/api/audit-log", "").status, 401);
    EXPECT_EQ(get("/api/audit-log", manager).status, 200);

    struct Bad {
        const char* label;
        std::string query;
    };
    // Each query is refused with 400: one is not a date, one names a day that does not exist, and
    // one has from after to.
    for (const auto& b : std::vector<Bad>{
             {"garbled from", "?from=monday"},
             {"garbled to", "?to=2030-02-30T00:00:00Z"},
             {"reversed", "?from=2030-06-02T00:00:00.000Z&to=2030-06-01T00:00:00.000Z"},
         }) {
        auto r = get("/api/audit-log" + b.query, owner);
        EXPECT_EQ(r.status, 400) << b.label << " " << r;
    }

    // A range outside every entry answers an empty list; one of more than 10,000 entries is
    // refused, never cut.
    EXPECT_EQ(entries(owner, "?from=2001-01-01T00:00:00.000Z&to=2001-01-31T23:59:59.000Z"),
              json::array());
    {
        auto db = app().pool().acquire();
        store::Transaction tx(*db, owner.org_id);
        // 10,001 rows, one more than the cap, are inserted in a single transaction so they all
        // commit together.
        for (int i = 0; i < 10001; ++i) {
            auto ins = db->prepare(
                "INSERT INTO audit_log (id, org_id, action, table_name, record_id, created_at) "
                "VALUES (?1, ?2, 'updated', 'shifts', 'x', ?3)");
            // All rows share one timestamp inside the wide range queried below.
            ins.bind_all(new_id(), owner.org_id, "2029-01-01T00:00:00.000Z").run();
        }
        tx.commit();
    }
    // The range covers all the inserted rows, so the answer must be a refusal that names the
    // remedy.
    auto wide =
        get("/api/audit-log?from=2028-12-31T00:00:00.000Z&to=2029-01-02T00:00:00.000Z", owner);
    EXPECT_EQ(wide.status, 400) << wide.status;
    EXPECT_NE(wide.error().find("shorter date range"), std::string::npos) << wide.error();
    // A range starting in 2030 excludes the inserted 2029 rows, so the cap is not reached and the
    // read succeeds.
    EXPECT_EQ(get("/api/audit-log?from=2030-01-01T00:00:00.000Z", owner).status, 200);
}

}  // namespace
}  // namespace rotaly::testing
