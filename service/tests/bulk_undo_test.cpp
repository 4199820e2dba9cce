// Undo of a person's bulk change: the schedule list's publish, approve and remove and copy
// week journal what they change; POST /api/change-sets/{id}/undo puts it all back, or
// nothing when a record was touched since.

#include <gtest/gtest.h>

#include <future>
#include <set>

#include "shift_test_support.hpp"
#include "util/ids.hpp"

namespace rotaly::testing {
namespace {

// Fixture that makes two draft shifts, a and b, before each test. Its helpers read state back
// through the API as the owner, and count reads the database directly.
class BulkUndoTest : public ShiftServiceTest {
  protected:
    void SetUp() override {
        // SetUp also runs again inside the each-kind test, after TearDown, to give every case new
        // shifts.
        ShiftServiceTest::SetUp();
        // Far ahead, so no cut-off of any policy reaches these shifts.
        a = shift("2031-06-03T10:00:00.000Z", "2031-06-03T12:00:00.000Z")["id"];
        b = shift("2031-06-04T10:00:00.000Z", "2031-06-04T12:00:00.000Z")["id"];
    }

    // A call carrying the X-Change-Set header.
    Response with_set(const std::string& method, const std::string& path, const json& body,
                      const std::string& set, const Member& who) {
        // Goes through raw so that the X-Change-Set header can travel with the member's bearer
        // token; the body is serialised here.
        return raw(method, path, body.dump(),
                   {{"Authorization", "Bearer " + who.token},
                    {"Content-Type", "application/json"},
                    {"X-Change-Set", set}});
    }
    // Undo is a POST with an empty object body. The caller checks the status.
    Response undo(const std::string& set, const Member& who) {
        return post("/api/change-sets/" + set + "/undo", json::object(), who);
    }
    json shift_of(const std::string& id) { return get("/api/shifts/" + id, owner).data; }
    // A shift the API no longer returns reads as "gone", the default value gives when the status
    // field is missing.
    std::string status_of(const std::string& id) { return shift_of(id).value("status", "gone"); }
    // Scans the month's shift details for the id and returns JSON null when it is absent.
    json detail_of(const std::string& id) {
        for (const auto& d :
             get("/api/shifts/details?from=2031-06-01T00:00:00Z&to=2031-06-30T00:00:00Z", owner)
                 .data)
            if (d["shift_id"] == id) return d;
        return nullptr;
    }
    // Runs a one-parameter query on a pooled connection and reads the first column of the first
    // row. It is used for COUNT queries, which give one row.
    std::int64_t count(const std::string& sql_text, const std::string& arg) {
        auto db = app().pool().acquire();
        auto st = db->prepare(sql_text);
        st.bind_all(arg);
        st.step();
        return st.integer(0);
    }

    // Ids of the two shifts made in SetUp.
    std::string a, b;
};

TEST_F(BulkUndoTest, each_bulk_kind_is_put_back_by_its_undo) {
    // Each case makes a bulk change under one set id, checks one sign of the change, and after
    // undo checks that the shifts are back.
    struct Case {
        const char* label;
        // Makes the change; answers the set id.
        std::function<std::string()> change;
        std::function<void()> expect_changed;
        std::function<void()> expect_back;
    };
    std::vector<Case> cases = {
        {"publish",
         [&] {
             // A fresh id shared by both publish calls joins them into one set.
             auto set = new_id();
             for (const auto& id : {a, b})
                 EXPECT_EQ(
                     with_set("POST", "/api/shifts/" + id + "/publish", json::object(), set, owner)
                         .status,
                     204);
             return set;
         },
         [&] { EXPECT_EQ(status_of(a), "published"); },
         [&] {
             EXPECT_EQ(status_of(a), "draft");
             EXPECT_EQ(status_of(b), "draft");
         }},
        {"approve both",
         [&] {
             auto set = new_id();
             // Both approval calls share the set, and the id echoed by the last call must equal
             // the one sent.
             std::string answered;
             for (const char* type : {"payroll", "billing"}) {
                 auto r = with_set("POST", "/api/shifts/approve",
                                   {{"shift_ids", {a, b}}, {"approval_type", type}}, set, owner);
                 EXPECT_EQ(r.status, 200) << r;
                 // A missing change_set_id reads as empty, which fails the equality below.
                 answered = r.data.value("change_set_id", "");
             }
             EXPECT_EQ(answered, set);
             return set;
         },
         [&] { EXPECT_EQ(detail_of(b)["billing_approved"], true); },
         [&] {
             for (const auto& id : {a, b}) {
                 EXPECT_EQ(detail_of(id)["payroll_approved"], false) << id;
                 EXPECT_EQ(detail_of(id)["billing_approved"], false) << id;
             }
         }},
        {"remove (cancel)",
         [&] {
             // Both shifts are cancelled with this_only scope under one set.
             auto set = new_id();
             for (const auto& id : {a, b})
                 EXPECT_EQ(
                     with_set("DELETE", "/api/shifts/" + id, {{"scope", "this_only"}}, set, owner)
                         .status,
                     204);
             return set;
         },
         [&] { EXPECT_EQ(status_of(b), "cancelled"); },
         [&] {
             EXPECT_EQ(status_of(a), "draft");
             // After the undo, b no longer carries a cancellation reason.
             EXPECT_EQ(shift_of(b)["cancellation_reason"], nullptr);
         }},
        {"copy week",
         [&] {
             // Copy-week is sent without the header. The service opens a set itself and returns
             // its id in the response.
             auto r = post("/api/shifts/copy-week",
                           {{"source_week_start", "2031-06-02"},
                            {"target_week_start", "2031-06-09"},
                            {"copy_assignments", true}},
                           owner);
             // The source week holds a and b, so two copies are made.
             EXPECT_EQ(r.data["shifts_created"], 2) << r;
             return r.data.value("change_set_id", "");
         },
         [&] {
             EXPECT_EQ(get("/api/shifts?from=2031-06-09T00:00:00Z&to=2031-06-16T00:00:00Z", owner)
                           .data.size(),
                       2u);
         },
         [&] {
             EXPECT_TRUE(get("/api/shifts?from=2031-06-09T00:00:00Z&to=2031-06-16T00:00:00Z", owner)
                             .data.empty());
             // Copies of the source shifts are removed, but a itself must still be a draft.
             EXPECT_EQ(status_of(a), "draft") << "the source week stays";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Restarts the fixture so that each case begins with new shifts a and b, since the
        // previous case's undo left the records changed.
        TearDown();
        SetUp();
        // A staff member is assigned to a before the change, so the assignment lies outside the
        // set and must survive the undo.
        auto ann = make_staff(owner, "Ann Lee");
        // A colleague undoes it: any member holding the keys may.
        auto manager = add_user(owner, "manager", "mia@acme.test", "Mia Manager");
        ASSERT_EQ(post("/api/shifts/" + a + "/assignments", {{"staff_id", ann}}, owner).status,
                  200);
        // The change runs after the assignment and returns the set id.
        auto set = c.change();
        // Every kind must return a well-formed id, including copy-week, whose id comes from its
        // response.
        ASSERT_TRUE(looks_like_id(set)) << set;
        c.expect_changed();
        // The undo is made by the manager, not by the owner who made the change.
        auto r = undo(set, manager);
        EXPECT_EQ(r.status, 204) << r;
        c.expect_back();
        EXPECT_EQ(get("/api/shifts/" + a + "/assignments", owner).data.size(), 1u)
            << "the assignment made before the action stays";
        // The undo is the undoing member's change in the audit trail, and a second one is
        // refused.
        EXPECT_GT(count("SELECT COUNT(*) FROM audit_log WHERE actor_name = 'Mia Manager' AND "
                        "org_id = ?1",
                        owner.org_id),
                  0);
        // A second undo, even by the owner, gets 409: a set can be undone only once.
        auto again = undo(set, owner);
        EXPECT_EQ(again.status, 409) << again;
    }
}

TEST_F(BulkUndoTest, a_record_touched_since_refuses_the_whole_undo_naming_the_shift) {
    auto set = new_id();
    // Both shifts are published under one set.
    for (const auto& id : {a, b})
        ASSERT_EQ(
            with_set("POST", "/api/shifts/" + id + "/publish", json::object(), set, owner).status,
            204);
    auto scheduler = add_user(owner, "scheduler", "ann@acme.test", "Ann Lee");
    // Edited, then put back to exactly what it was: still a later change.
    auto s = shift_of(b);
    ASSERT_EQ(
        put("/api/shifts/" + b,
            {{"start_at", s["start_at"]}, {"end_at", s["end_at"]}, {"notes", "Bring the hoist"}},
            scheduler)
            .status,
        204);
    ASSERT_EQ(put("/api/shifts/" + b,
                  {{"start_at", s["start_at"]}, {"end_at", s["end_at"]}, {"notes", ""}}, scheduler)
                  .status,
              204);
    // The owner's undo gets 409 because b changed after the set, even though its values now match.
    auto r = undo(set, owner);
    EXPECT_EQ(r.status, 409) << r;
    // The message names the shift by its day and time range, names the member who changed it, and
    // says that nothing was undone.
    EXPECT_NE(r.error().find("The shift Wed 4 Jun 10:00\u201312:00"), std::string::npos) << r;
    EXPECT_NE(r.error().find("Ann Lee"), std::string::npos) << r;
    EXPECT_NE(r.error().find("Nothing was undone."), std::string::npos) << r;
    // The untouched shift a stays published too, so the undo is all or nothing.
    EXPECT_EQ(status_of(a), "published") << "nothing was undone, the untouched shift included";
    EXPECT_EQ(status_of(b), "published");
    // The set still has no undone time, so it stays open.
    EXPECT_EQ(count("SELECT COUNT(*) FROM change_sets WHERE id = ?1 AND undone_at IS NULL", set),
              1);
}

TEST_F(BulkUndoTest, another_organisations_set_is_not_found_and_cannot_be_joined) {
    // Approved without the header, so the service opens a set itself and returns its id.
    auto r = post("/api/shifts/approve", {{"shift_ids", {a}}, {"approval_type", "payroll"}}, owner);
    ASSERT_EQ(r.status, 200) << r;
    auto set = r.data.value("change_set_id", "");
    // A second organisation with its own owner and its own shift.
    auto other = register_org("Other Care", "owner@other.test");
    auto their_shift =
        post("/api/shifts",
             {{"start_at", "2031-06-05T10:00:00.000Z"}, {"end_at", "2031-06-05T12:00:00.000Z"}},
             other)
            .data.value("id", "");

    // Another organisation gets 404 rather than 403, so the existence of the set stays hidden.
    auto refused = undo(set, other);
    EXPECT_EQ(refused.status, 404) << refused;
    // Using the same id as the header on the other organisation's publish is refused as well.
    auto joined =
        with_set("POST", "/api/shifts/" + their_shift + "/publish", json::object(), set, other);
    EXPECT_EQ(joined.status, 404) << joined;
    EXPECT_EQ(get("/api/shifts/" + their_shift, other).data["status"], "draft")
        << "the refused call changed nothing";
    // The refusals left the first organisation's approval in place.
    EXPECT_EQ(detail_of(a)["payroll_approved"], true);

    // A colleague of the same organisation may undo it, but not add to it.
    auto manager = add_user(owner, "manager", "manager@acme.test", "Mia Manager");
    // A manager in the same organisation who reuses the id on a new call gets 409, and b stays a
    // draft.
    auto colleague =
        with_set("POST", "/api/shifts/" + b + "/publish", json::object(), set, manager);
    EXPECT_EQ(colleague.status, 409) << colleague;
    EXPECT_EQ(status_of(b), "draft");
    EXPECT_EQ(undo(set, manager).status, 204);
    EXPECT_EQ(detail_of(a)["payroll_approved"], false);
}

TEST_F(BulkUndoTest, undoing_needs_the_keys_the_changes_needed) {
    auto set = new_id();
    // a is cancelled under a fresh set.
    ASSERT_EQ(with_set("DELETE", "/api/shifts/" + a, {{"scope", "this_only"}}, set, owner).status,
              204);
    // The scheduler may edit but no longer cancel shifts.
    auto scheduler = add_user(owner, "scheduler", "sam@acme.test", "Sam Scheduler");
    // Denies shifts.cancel to schedulers in this organisation. The upsert works whether or not a
    // row for that permission already exists.
    sql("INSERT INTO role_permissions (org_id, role, permission, granted) VALUES (?1, "
        "'scheduler', 'shifts.cancel', 0) ON CONFLICT (org_id, role, permission) DO UPDATE SET "
        "granted = 0",
        owner.org_id);
    // An office user is tried as well. Both users are refused with 403, and a stays cancelled
    // after each attempt.
    auto office = add_user(owner, "office_user", "oscar@acme.test", "Oscar Office");
    // Iterates over pointers, so each Member is used in place.
    for (const auto* who : {&scheduler, &office}) {
        auto r = undo(set, *who);
        EXPECT_EQ(r.status, 403) << who->email << " " << r;
        EXPECT_EQ(status_of(a), "cancelled");
    }
    // The owner still holds the key, so the owner's undo succeeds.
    EXPECT_EQ(undo(set, owner).status, 204);
    EXPECT_EQ(status_of(a), "draft");
}

TEST_F(BulkUndoTest, the_header_is_one_lower_case_uuid_and_delete_cannot_join_a_set) {
    // Each case is a malformed X-Change-Set header. The loop adds authorisation and content type
    // to each one.
    struct Case {
        const char* label;
        httplib::Headers headers;
    } cases[] = {
        {"not a uuid", {{"X-Change-Set", "bulk-1"}}},
        {"upper case", {{"X-Change-Set", "3F2B8C1E-9D4A-4E6B-8F0A-1C2D3E4F5A6B"}}},
        {"too long", {{"X-Change-Set", new_id() + "0"}}},
        {"empty", {{"X-Change-Set", ""}}},
        {"two values", {{"X-Change-Set", new_id()}, {"X-Change-Set", new_id()}}},
        {"sql", {{"X-Change-Set", "x' OR '1'='1"}}},
    };
    // Not const, because the loop inserts headers into each case.
    for (auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.headers.insert({"Authorization", "Bearer " + owner.token});
        c.headers.insert({"Content-Type", "application/json"});
        // Each bad header refuses the publish with 400 naming the header, and a stays a draft.
        auto r = raw("POST", "/api/shifts/" + a + "/publish", "{}", c.headers);
        EXPECT_EQ(r.status, 400) << r;
        EXPECT_NE(r.error().find("X-Change-Set"), std::string::npos) << r;
        EXPECT_EQ(status_of(a), "draft");
    }
    // A hard delete cannot carry a set, so even a well-formed header gets 400.
    auto deleted = with_set("DELETE", "/api/shifts/" + a, {{"mode", "delete"}}, new_id(), owner);
    EXPECT_EQ(deleted.status, 400) << deleted;
    EXPECT_EQ(status_of(a), "draft");
    // A malformed id and a well-formed but unknown id both answer 404.
    EXPECT_EQ(undo("not-an-id", owner).status, 404);
    EXPECT_EQ(undo(new_id(), owner).status, 404);
}

TEST_F(BulkUndoTest, parallel_calls_sharing_one_id_form_one_set) {
    std::vector<std::string> ids;
    // Six more shifts on consecutive days. The day's last digit comes from i, which stays below
    // 10.
    for (int i = 0; i < 6; ++i)
        ids.push_back(shift("2031-06-1" + std::to_string(i) + "T10:00:00.000Z",
                            "2031-06-1" + std::to_string(i) + "T12:00:00.000Z")["id"]);
    auto set = new_id();
    // Six publishes run at once on their own threads, all carrying the same new id. This checks
    // that concurrent first use of the id yields one set.
    std::vector<std::future<Response>> calls;
    for (const auto& id : ids)
        calls.push_back(std::async(std::launch::async, [&, id] {
            return with_set("POST", "/api/shifts/" + id + "/publish", json::object(), set, owner);
        }));
    for (auto& c : calls) EXPECT_EQ(c.get().status, 204);
    // The result is one change_sets row with six rows in it, one per shift.
    EXPECT_EQ(count("SELECT COUNT(*) FROM change_sets WHERE id = ?1", set), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM change_set_rows WHERE set_id = ?1", set), 6);

    // The audit log offers the set on each entry its calls wrote.
    auto log = get("/api/audit-log", owner).data;
    // Counts the audit entries that carry the set id; each one must show the set as not yet
    // undone.
    int tied = 0;
    for (const auto& e : log)
        if (e["change_set_id"] == set) {
            ++tied;
            EXPECT_EQ(e["change_set_undone"], false);
        }
    EXPECT_EQ(tied, 6) << log;

    // After the undo, every shift is a draft again and each tied entry shows undone.
    EXPECT_EQ(undo(set, owner).status, 204);
    for (const auto& id : ids) EXPECT_EQ(status_of(id), "draft") << id;
    for (const auto& e : get("/api/audit-log", owner).data)
        if (e["change_set_id"] == set) {
            EXPECT_EQ(e["change_set_undone"], true);
        }
}

}  // namespace
}  // namespace rotaly::testing

namespace rotaly::testing {
namespace {

// A fixture with no shifts of its own; seed_demo supplies the data.
class DemoBulkUndoTest : public ServiceTest {};

TEST_F(DemoBulkUndoTest, the_demo_audit_log_holds_an_undone_approval_and_one_still_undoable) {
    auto demo = seed_demo();
    auto log = get("/api/audit-log", demo.owner);
    ASSERT_EQ(log.status, 200) << log;
    std::set<std::string> open, undone;
    for (const auto& e : log.data) {
        // Only entries tied to a set are examined, and all of them must come from one demo member.
        if (!e["change_set_id"].is_string()) continue;
        EXPECT_EQ(e["actor_name"], "Priya Shah") << e;
        (e["change_set_undone"].get<bool>() ? undone : open).insert(e["change_set_id"]);
    }
    // Entries sharing a set collapse to one id in each std::set, so exactly one set is open and
    // one is undone.
    ASSERT_EQ(open.size(), 1u) << log;
    ASSERT_EQ(undone.size(), 1u) << log;
    // The open set can still be undone, here by the demo's manager account.
    auto r = post("/api/change-sets/" + *open.begin() + "/undo", json::object(), demo.manager);
    EXPECT_EQ(r.status, 204) << r;
}

}  // namespace
}  // namespace rotaly::testing
