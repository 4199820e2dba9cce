// One-off shifts over HTTP: records, ranges, publishing, removal, staffing, pickup,
// approvals, the CSV export, missed marking and the onboarding status.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/app.hpp"
#include "shift_test_support.hpp"

namespace rotaly::testing {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

// Drives the shift endpoints over HTTP through the fixture's request helpers (shift, get, post,
// put, del, call) as the owner account, and checks both the immediate responses and what a later
// read returns. Tests build their records with the make_* helpers and then use sql to write rows
// directly, such as clock events, claims, rates, status changes or settings, so they can reach
// states the API itself would refuse to create. Missed marking runs only when a test calls
// app().ticker().run_once, so those checks call it once to mark shifts and a second time to show
// nothing repeats. The last test replays the same routes with a second organisation's token to
// show that records stay within their own organisation.
class ShiftApiTest : public ShiftServiceTest {};

TEST_F(ShiftApiTest, CreatedShiftAnswersTheWholeRecordAndDefaultsToDraft) {
    auto loc = make_location(owner, "Depot", "America/Chicago");
    // The shift helper takes start, end and extra body fields. Here it sets a location, notes and
    // a 30 minute break so the echoed record can be checked field by field.
    auto s = shift("2025-06-01T22:00:00.000Z", "2025-06-02T06:00:00.000Z",
                   {{"org_id", owner.org_id},
                    {"location_id", loc},
                    {"notes", "Night cover"},
                    {"break_minutes", 30}});
    EXPECT_EQ(s["status"], "draft");
    EXPECT_EQ(s["org_id"], owner.org_id);
    // The window runs from 22:00 to 06:00 the next day, so it crosses midnight in UTC. It comes
    // back with milliseconds added but is not clipped or moved.
    EXPECT_EQ(s["end_at"], "2025-06-02T06:00:00.000Z") << "an overnight window is kept as sent";
    EXPECT_EQ(s["location_id"], loc);
    EXPECT_EQ(s["break_minutes"], 30);
    EXPECT_EQ(s["open_for_pickup"], false);
    // Fields that were not sent come back as explicit nulls rather than being left out of the
    // record.
    EXPECT_TRUE(s["series_id"].is_null());
    EXPECT_TRUE(s["client_id"].is_null());
    EXPECT_TRUE(s["cancellation_reason"].is_null());
    // A fresh read must equal the create response exactly, which proves that response is the
    // stored record and not just an echo of the request.
    auto again = get("/api/shifts/" + s["id"].get<std::string>(), owner);
    EXPECT_EQ(again.data, s);
}

TEST_F(ShiftApiTest, RefusesWindowsAndReferencesItCannotStore) {
    // A second organisation supplies a location and an org_id that belong to someone else, for the
    // two reference cases below.
    auto other = register_org("Other Org", "other@x.test");
    auto foreign_location = make_location(other, "Elsewhere");
    struct Case {
        const char* label;
        json body;
        const char* error_part;
    } cases[] = {
        {"equal start and end",
         {{"start_at", "2025-06-01T09:00:00Z"}, {"end_at", "2025-06-01T09:00:00Z"}},
         "End time must be after"},
        {"end before start",
         {{"start_at", "2025-06-01T09:00:00Z"}, {"end_at", "2025-06-01T08:00:00Z"}},
         "end_at"},
        {"longer than a day",
         {{"start_at", "2025-06-01T09:00:00Z"}, {"end_at", "2025-06-02T09:30:00Z"}},
         "24 hours"},
        {"not an instant",
         {{"start_at", "tomorrow"}, {"end_at", "2025-06-01T09:00:00Z"}},
         "start_at"},
        {"missing end", {{"start_at", "2025-06-01T09:00:00Z"}}, "end_at"},
        {"location of another organisation",
         {{"start_at", "2025-06-01T09:00:00Z"},
          {"end_at", "2025-06-01T10:00:00Z"},
          {"location_id", foreign_location}},
         "location_id"},
        {"another organisation's id",
         {{"org_id", other.org_id},
          {"start_at", "2025-06-01T09:00:00Z"},
          {"end_at", "2025-06-01T10:00:00Z"}},
         "org_id"},
    };
    // Every case must fail with some 4xx/5xx status, and its error text must contain the fragment.
    // The label is printed so a failing case is easy to find.
    for (const auto& c : cases) {
        auto r = post("/api/shifts", c.body, owner);
        EXPECT_GE(r.status, 400) << c.label << " " << r;
        EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.label << " " << r;
    }
}

// The range below runs from 2025-06-02T00:00 to 2025-06-03T00:00. "before" ends on 1 June, so it
// is left out. "across_start" (1 June 22:00 to 2 June 06:00) reaches into the range, so it is
// kept. "inside" is kept. "touching_end" starts exactly at `to`, so it is left out, which shows
// that `to` is exclusive.
TEST_F(ShiftApiTest, RangesHoldEveryShiftThatOverlapsThem) {
    auto before = shift("2025-06-01T06:00:00Z", "2025-06-01T08:00:00Z");
    auto across_start = shift("2025-06-01T22:00:00Z", "2025-06-02T06:00:00Z");
    auto inside = shift("2025-06-02T09:00:00Z", "2025-06-02T17:00:00Z");
    auto touching_end = shift("2025-06-03T00:00:00Z", "2025-06-03T02:00:00Z");
    auto r = get("/api/shifts?from=2025-06-02T00:00:00.000Z&to=2025-06-03T00:00:00.000Z", owner);
    ASSERT_EQ(r.status, 200) << r;
    std::vector<std::string> ids;
    for (const auto& s : r.data) ids.push_back(s["id"]);
    // The list is compared in order, so the results also come back sorted by start time.
    EXPECT_EQ(ids, (std::vector<std::string>{across_start["id"], inside["id"]}));
    EXPECT_EQ(get("/api/shifts", owner).status, 400) << "a range is required";
}

TEST_F(ShiftApiTest, SegmentsMustTileTheShiftAndAnEmptyListRemovesTheSplit) {
    auto a = make_service_type(owner, "Personal care");
    auto b = make_service_type(owner, "Domestic");
    // The good split tiles 09:00 to 17:00 with no gap: 09 to 13 as type a, then 13 to 17 as type
    // b.
    json good = json::array({{{"service_type_id", a},
                              {"start_at", "2025-06-02T09:00:00Z"},
                              {"end_at", "2025-06-02T13:00:00Z"}},
                             {{"service_type_id", b},
                              {"start_at", "2025-06-02T13:00:00Z"},
                              {"end_at", "2025-06-02T17:00:00Z"}}});
    // The gap split leaves 12:00 to 13:00 uncovered, which is enough to refuse the whole create.
    json gap = json::array({{{"service_type_id", a},
                             {"start_at", "2025-06-02T09:00:00Z"},
                             {"end_at", "2025-06-02T12:00:00Z"}},
                            {{"service_type_id", b},
                             {"start_at", "2025-06-02T13:00:00Z"},
                             {"end_at", "2025-06-02T17:00:00Z"}}});
    auto refused = post("/api/shifts",
                        {{"start_at", "2025-06-02T09:00:00Z"},
                         {"end_at", "2025-06-02T17:00:00Z"},
                         {"segments", gap}},
                        owner);
    EXPECT_EQ(refused.status, 400) << refused;
    // The message is matched exactly, because it names both rules: no gaps and no overlaps.
    EXPECT_EQ(refused.error(), "Segment times must split the shift with no gaps or overlaps");

    auto s = shift("2025-06-02T09:00:00Z", "2025-06-02T17:00:00Z", {{"segments", good}});
    std::string path = "/api/shifts/" + s["id"].get<std::string>();
    auto segs = get(path + "/segments", owner);
    ASSERT_EQ(segs.data.size(), 2u) << segs;
    EXPECT_EQ(segs.data[0]["end_at"], "2025-06-02T13:00:00.000Z");
    EXPECT_EQ(segs.data[1]["service_type_id"], b);
    // Date-only bounds where from equals to still return both segments of that day, so the `to`
    // date here covers the whole day.
    EXPECT_EQ(get("/api/shifts/segments?from=2025-06-02&to=2025-06-02", owner).data.size(), 2u);

    // This moves the shift one hour later and keeps its 8 hour length, so the stored segments move
    // with it. The first segment now ends at 14:00 instead of 13:00.
    json edit = {{"start_at", "2025-06-02T10:00:00Z"},
                 {"end_at", "2025-06-02T18:00:00Z"},
                 {"scope", "this_only"}};
    EXPECT_EQ(put(path, edit, owner).status, 204)
        << "a move without segments carries the split along";
    segs = get(path + "/segments", owner);
    ASSERT_EQ(segs.data.size(), 2u);
    EXPECT_EQ(segs.data[0]["end_at"], "2025-06-02T14:00:00.000Z");

    // The new end of 19:00 makes the shift 9 hours long, so the old segments no longer tile it.
    // The edit is refused unless new segments are sent.
    edit["end_at"] = "2025-06-02T19:00:00Z";
    EXPECT_EQ(put(path, edit, owner).status, 400) << "a new length needs new segments";
    // An empty segments array, as opposed to leaving the field out, removes the split and lets the
    // new length through.
    edit["segments"] = json::array();
    EXPECT_EQ(put(path, edit, owner).status, 204);
    EXPECT_TRUE(get(path + "/segments", owner).data.empty());
}

TEST_F(ShiftApiTest, PublishingChangesOnlyDrafts) {
    auto draft = shift("2030-06-02T09:00:00Z", "2030-06-02T17:00:00Z");
    auto cancelled = shift("2030-06-03T09:00:00Z", "2030-06-03T17:00:00Z");
    std::string cancelled_path = "/api/shifts/" + cancelled["id"].get<std::string>();
    // The shift is cancelled with a reason first, so the publish below is tried on a status other
    // than draft.
    ASSERT_EQ(del(cancelled_path, owner,
                  json{{"scope", "this_only"}, {"reason", "Client away"}, {"mode", "cancel"}})
                  .status,
              204);
    EXPECT_EQ(
        post("/api/shifts/" + draft["id"].get<std::string>() + "/publish", json::object(), owner)
            .status,
        204);
    // Publishing a cancelled shift still answers 204, but the reads below show that its status and
    // reason stay as they were.
    EXPECT_EQ(post(cancelled_path + "/publish", json::object(), owner).status, 204);
    EXPECT_EQ(get("/api/shifts/" + draft["id"].get<std::string>(), owner).data["status"],
              "published");
    auto c = get(cancelled_path, owner).data;
    EXPECT_EQ(c["status"], "cancelled");
    EXPECT_EQ(c["cancellation_reason"], "Client away");
}

TEST_F(ShiftApiTest, DeleteIsRefusedOnceTheShiftHasBusinessActivity) {
    auto staff = make_staff(owner, "Ana Lopez");
    // Each case applies one kind of activity to a fresh shift, and a hard delete must then be
    // refused with 409.
    struct Case {
        const char* label;
        std::function<void(const std::string& id)> activity;
    } cases[] = {
        {"clock event",
         [&](const std::string& id) {
             // The clock event id is the 24-character prefix "a0000000-0000-4000-8000-" followed
             // by id.substr(24), which is the last 12 characters of the 36-character shift id.
             // This gives a 36-character id that is different for each case's shift.
             sql("INSERT INTO clock_events (id, org_id, shift_id, staff_id, event_type, "
                 "occurred_at, created_at) "
                 "VALUES (?1, ?2, ?3, ?4, 'clock_in', '2030-01-01T09:00:00.000Z', "
                 "'2030-01-01T09:00:00.000Z')",
                 std::string("a0000000-0000-4000-8000-") + id.substr(24), owner.org_id, id, staff);
         }},
        {"payroll approval",
         [&](const std::string& id) {
             ASSERT_EQ(post("/api/shifts/approve",
                            {{"shift_ids", {id}}, {"approval_type", "payroll"}, {"approved", true}},
                            owner)
                           .status,
                       200);
         }},
        {"billing approval",
         [&](const std::string& id) {
             ASSERT_EQ(post("/api/shifts/approve",
                            {{"shift_ids", {id}}, {"approval_type", "billing"}, {"approved", true}},
                            owner)
                           .status,
                       200);
         }},
        {"completed",
         [&](const std::string& id) {
             // The status is written straight to the table, because the API path to completed or
             // in_progress would need real clock events.
             sql("UPDATE shifts SET status = 'completed' WHERE id = ?1", id);
         }},
        {"in progress",
         [&](const std::string& id) {
             sql("UPDATE shifts SET status = 'in_progress' WHERE id = ?1", id);
         }},
    };
    for (const auto& c : cases) {
        auto s = shift("2030-01-01T09:00:00Z", "2030-01-01T17:00:00Z");
        std::string id = s["id"];
        // The activity runs before the delete. A delete on a shift with no activity succeeds, as
        // the plain shift below shows.
        c.activity(id);
        auto r = del("/api/shifts/" + id, owner,
                     json{{"scope", "this_only"}, {"reason", nullptr}, {"mode", "delete"}});
        EXPECT_EQ(r.status, 409) << c.label << " " << r;
        // After the 409 the shift must still be readable, so a refused delete leaves no partial
        // removal behind.
        EXPECT_EQ(get("/api/shifts/" + id, owner).status, 200) << c.label;
    }
    auto plain = shift("2030-01-02T09:00:00Z", "2030-01-02T17:00:00Z");
    std::string path = "/api/shifts/" + plain["id"].get<std::string>();
    // With no activity, mode "delete" removes the row, and the next read answers 404 instead of
    // showing a cancelled record.
    EXPECT_EQ(del(path, owner, json{{"mode", "delete"}}).status, 204);
    EXPECT_EQ(get(path, owner).status, 404);
}

TEST_F(ShiftApiTest, RemovalWithoutAModeCancelsAndRespectsTheCutoff) {
    // The shift starts 30 minutes from now. The cutoff set below is 60 minutes, which puts the
    // start inside it.
    auto soon = shift(at(now() + minutes{30}), at(now() + hours{3}));
    std::string path = "/api/shifts/" + soon["id"].get<std::string>();
    sql("UPDATE org_settings SET cancel_cutoff_minutes = 60 WHERE org_id = ?1", owner.org_id);
    // An empty body has no mode, so the request is handled as a cancel and gets checked against
    // the cutoff.
    auto refused = del(path, owner, json::object());
    EXPECT_EQ(refused.status, 400) << refused;
    // The refusal names the configured cutoff, "60 minutes", so the test looks for that text and
    // not for a fixed message.
    EXPECT_NE(refused.error().find("60 minutes"), std::string::npos) << refused;
    // A cutoff of 0 turns the check off, so the same shift can now be cancelled.
    sql("UPDATE org_settings SET cancel_cutoff_minutes = 0 WHERE org_id = ?1", owner.org_id);
    EXPECT_EQ(del(path, owner).status, 204) << "no body: cancel with no reason";
    auto s = get(path, owner).data;
    EXPECT_EQ(s["status"], "cancelled");
    EXPECT_TRUE(s["cancellation_reason"].is_null());
}

TEST_F(ShiftApiTest, AssigningReportsMissingSkillsAndWithdrawsThePickupOffer) {
    auto driving = make_skill(owner, "Driving");
    auto first_aid = make_skill(owner, "First aid");
    // The service type requires both Driving and First aid, but Ana holds only Driving.
    auto type = make_service_type(owner, "Transport", std::nullopt, {driving, first_aid});
    auto ana = make_staff(owner, "Ana Lopez", {driving});
    auto s = shift(at(now() + hours{48}), at(now() + hours{52}),
                   {{"service_type_id", type}, {"publish", true}, {"open_for_pickup", true}});
    std::string path = "/api/shifts/" + s["id"].get<std::string>();
    // A pending pickup claim is written directly, so the shift has an outstanding claim at the
    // moment someone is assigned.
    sql("INSERT INTO open_shift_claims (id, org_id, shift_id, staff_id, status, created_at) VALUES "
        "('c0000000-0000-4000-8000-000000000001', ?1, ?2, ?3, 'pending', "
        "'2030-01-01T00:00:00.000Z')",
        owner.org_id, s["id"].get<std::string>(), ana);

    // The assignment succeeds even though a skill is missing. The gap is only reported, through
    // missing_skills.
    auto r = post(path + "/assignments", {{"staff_id", ana}}, owner);
    ASSERT_EQ(r.status, 200) << r;
    EXPECT_EQ(r.data["missing_skills"], json::array({"First aid"}));
    auto list = get(path + "/assignments", owner).data;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["staff_name"], "Ana Lopez");
    // Assigning someone turns off open_for_pickup.
    EXPECT_EQ(get(path, owner).data["open_for_pickup"], false);
    // A repeat assignment of the same person answers 200, and the list below still holds a single
    // row, so duplicates are not stored.
    EXPECT_EQ(post(path + "/assignments", {{"staff_id", ana}}, owner).status, 200)
        << "assigning twice is harmless";
    EXPECT_EQ(get(path + "/assignments", owner).data.size(), 1u);

    auto reopened = post(path + "/open-for-pickup", {{"open", true}}, owner);
    // While someone is assigned, reopening the shift for pickup is refused.
    EXPECT_EQ(reopened.status, 400) << "an assigned shift is not claimable " << reopened;

    EXPECT_EQ(del(path + "/assignments/" + ana, owner).status, 204);
    EXPECT_TRUE(get(path + "/assignments", owner).data.empty());
    // Once the only assignee is removed, the shift can be opened for pickup again, and the
    // response carries the updated flag.
    auto opened = post(path + "/open-for-pickup", {{"open", true}}, owner);
    EXPECT_EQ(opened.status, 200) << opened;
    EXPECT_EQ(opened.data["open_for_pickup"], true);

    // Marking the staff record inactive in the table is enough to block any new assignment.
    sql("UPDATE staff SET active = 0 WHERE id = ?1", ana);
    EXPECT_EQ(post(path + "/assignments", {{"staff_id", ana}}, owner).status, 400)
        << "inactive staff are not assigned";
}

TEST_F(ShiftApiTest, DetailsFlattenNamesStaffAndApprovals) {
    auto loc = make_location(owner, "North Office");
    auto client = make_client(owner, "Mrs Jones");
    auto ana = make_staff(owner, "Ana Lopez");
    auto ben = make_staff(owner, "Ben Carter");
    auto s = shift("2025-06-02T09:00:00Z", "2025-06-02T17:00:00Z",
                   {{"location_id", loc}, {"client_id", client}});
    std::string id = s["id"];
    // Ben's row is inserted first (?3 is ben, ?4 is ana). The staff_names check below expects "Ana
    // Lopez, Ben Carter", so names are not joined in insertion order.
    sql("INSERT INTO shift_assignments (id, org_id, shift_id, staff_id, created_at) VALUES "
        "('b0000000-0000-4000-8000-000000000001', ?1, ?2, ?3, '2025-01-01T00:00:00.000Z'), "
        "('b0000000-0000-4000-8000-000000000002', ?1, ?2, ?4, '2025-01-01T00:00:00.000Z')",
        owner.org_id, id, ben, ana);
    // Ana clocks in at 09:05 and out at 16:50. These become actual_start_at and actual_end_at in
    // the details row.
    sql("INSERT INTO clock_events (id, org_id, shift_id, staff_id, event_type, occurred_at, "
        "created_at) VALUES "
        "('e0000000-0000-4000-8000-000000000001', ?1, ?2, ?3, 'clock_in', "
        "'2025-06-02T09:05:00.000Z', '2025-06-02T09:05:00.000Z'), "
        "('e0000000-0000-4000-8000-000000000002', ?1, ?2, ?3, 'clock_out', "
        "'2025-06-02T16:50:00.000Z', '2025-06-02T16:50:00.000Z')",
        owner.org_id, id, ana);
    // Only billing is approved, so the two approval flags below must differ.
    ASSERT_EQ(post("/api/shifts/approve",
                   {{"shift_ids", {id}}, {"approval_type", "billing"}, {"approved", true}}, owner)
                  .status,
              200);
    auto r = get("/api/shifts/details?from=2025-06-02T00:00:00Z&to=2025-06-03T00:00:00Z", owner);
    ASSERT_EQ(r.data.size(), 1u) << r;
    auto d = r.data[0];
    EXPECT_EQ(d["shift_id"], id);
    EXPECT_EQ(d["staff_names"], "Ana Lopez, Ben Carter");
    EXPECT_EQ(d["location_name"], "North Office");
    EXPECT_EQ(d["client_name"], "Mrs Jones");
    // No service type was given, so its name comes back as null rather than an empty string.
    EXPECT_TRUE(d["service_type_name"].is_null());
    EXPECT_EQ(d["actual_start_at"], "2025-06-02T09:05:00.000Z");
    EXPECT_EQ(d["actual_end_at"], "2025-06-02T16:50:00.000Z");
    EXPECT_EQ(d["billing_approved"], true);
    EXPECT_EQ(d["payroll_approved"], false);
    auto events = get("/api/shifts/" + id + "/clock-events", owner).data;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["event_type"], "clock_in");
    EXPECT_EQ(events[0]["staff_name"], "Ana Lopez");
    // Date-only from and to on the same day return the one shift for the staff filter, and the
    // same holds for the client filter.
    EXPECT_EQ(
        get("/api/shifts/for-staff/" + ana + "?from=2025-06-02&to=2025-06-02", owner).data.size(),
        1u);
    EXPECT_EQ(get("/api/shifts/for-client/" + client + "?from=2025-06-02&to=2025-06-02", owner)
                  .data.size(),
              1u);
    // The assignment list for that day has one row per person, so it holds two rows for the single
    // shift.
    EXPECT_EQ(get("/api/shifts/assignments?from=2025-06-02&to=2025-06-02", owner).data.size(), 2u);
}

TEST_F(ShiftApiTest, ExportGivesOneRowPerPersonPerSegmentWithFormulasDisarmed) {
    auto care = make_skill(owner, "Care");
    auto a = make_service_type(owner, "Personal care", std::nullopt, {care});
    // The name begins with "=", which a spreadsheet would read as a formula. The export must
    // neutralise it.
    auto b = make_service_type(owner, "=cmd|' /C calc'!A0");
    auto client = make_client(owner, "Smith, Jo");
    auto ana = make_staff(owner, "Ana Lopez", {care});
    // The staff name begins with "@", another character that starts a formula in spreadsheets.
    auto ben = make_staff(owner, "@Ben");
    // Ana's pay rate of 20 applies to the Care skill, which service type a requires.
    sql("INSERT INTO pay_rates (id, org_id, staff_id, skill_id, rate, effective_date, created_at) "
        "VALUES "
        "('d0000000-0000-4000-8000-000000000001', ?1, ?2, ?3, 20, '2025-01-01', "
        "'2025-01-01T00:00:00.000Z')",
        owner.org_id, ana, care);
    // Type a has a general billing rate of 40 and a client-specific rate of 50. The expected line
    // below uses 50, so the client's rate wins.
    sql("INSERT INTO billing_rates (id, org_id, service_type_id, client_id, rate, effective_date, "
        "created_at) VALUES "
        "('d0000000-0000-4000-8000-000000000002', ?1, ?2, NULL, 40, '2025-01-01', "
        "'2025-01-01T00:00:00.000Z'), "
        "('d0000000-0000-4000-8000-000000000003', ?1, ?2, ?3, 50, '2025-01-01', "
        "'2025-01-01T00:00:00.000Z')",
        owner.org_id, a, client);
    json segs = json::array({{{"service_type_id", a},
                              {"start_at", "2025-06-02T09:00:00Z"},
                              {"end_at", "2025-06-02T13:00:00Z"}},
                             {{"service_type_id", b},
                              {"start_at", "2025-06-02T13:00:00Z"},
                              {"end_at", "2025-06-02T17:00:00Z"}}});
    auto s = shift("2025-06-02T09:00:00Z", "2025-06-02T17:00:00Z",
                   {{"segments", segs}, {"client_id", client}, {"notes", "-2+3"}});
    std::string id = s["id"];
    post("/api/shifts/" + id + "/assignments", {{"staff_id", ana}}, owner);
    post("/api/shifts/" + id + "/assignments", {{"staff_id", ben}}, owner);

    auto r = post("/api/shifts/export", {{"shift_ids", {id}}}, owner);
    ASSERT_EQ(r.status, 200) << r;
    EXPECT_EQ(r.header("Content-Type"), "text/csv; charset=utf-8");
    std::vector<std::string> lines;
    // The body is split into records on CRLF. If a record had no terminator, the loop would stop
    // with an assertion.
    for (std::size_t pos = 0; pos < r.body.size();) {
        auto end = r.body.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos) << "every record ends with CRLF";
        lines.push_back(r.body.substr(pos, end - pos));
        pos = end + 2;
    }
    // The header, plus 2 assignees times 2 segments, gives 5 lines.
    ASSERT_EQ(lines.size(), 5u) << r.body;  // header + 2 people x 2 segments
    EXPECT_EQ(r.body.find(",=cmd"), std::string::npos) << "a formula never starts a cell";
    // Risky cells get a leading apostrophe and stay unquoted. The comma in "Smith, Jo" instead
    // makes that cell quoted.
    EXPECT_NE(r.body.find(",'=cmd|' /C calc'!A0,"), std::string::npos) << r.body;
    EXPECT_NE(r.body.find(",'@Ben,"), std::string::npos) << r.body;
    EXPECT_NE(r.body.find(",'-2+3\r\n"), std::string::npos) << r.body;
    EXPECT_NE(r.body.find(",\"Smith, Jo\","), std::string::npos) << r.body;
    // Ana's care segment: 4 h at her $20 care rate, billed at the client's $50 rate.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                // Worked check: the segment lasts 4.00 hours, and 4 × 20.00 pay
                                // gives 80.00, while 4 × 50.00 billing gives 200.00. Exactly one
                                // line must match.
                                return l.find(",Personal care,") != std::string::npos &&
                                       l.find("4.00,Ana Lopez,20.00,80.00,50.00,200.00") !=
                                           std::string::npos;
                            }),
              1)
        << r.body;
    // An export of an empty shift list is refused rather than returning only a header.
    EXPECT_EQ(post("/api/shifts/export", {{"shift_ids", json::array()}}, owner).status, 400);
}

TEST_F(ShiftApiTest, MissedMarkingWaitsForTheGraceAndIgnoresOldShifts) {
    auto ana = make_staff(owner, "Ana Lopez");
    auto ben = make_staff(owner, "Ben Carter");
    // Each shift lasts 4 hours, is published and has Ana assigned. It ended `ago` minutes before
    // now.
    auto make_ended = [&](minutes ago) {
        auto end = now() - ago;
        auto s = shift(at(end - hours{4}), at(end), {{"publish", true}});
        std::string id = s["id"];
        post("/api/shifts/" + id + "/assignments", {{"staff_id", ana}}, owner);
        return id;
    };
    // A shift that ended 14 minutes ago stays published, while one that ended 16 minutes ago is
    // marked missed. So the grace ends somewhere between 14 and 16 minutes after the end.
    auto inside_grace = make_ended(minutes{14});
    auto past_grace = make_ended(minutes{16});
    auto eight_days = make_ended(minutes{8 * 24 * 60});
    auto someone_clocked = make_ended(minutes{30});
    // Ben is also assigned and clocks in three hours ago, while Ana, who is assigned as well,
    // never does.
    post("/api/shifts/" + someone_clocked + "/assignments", {{"staff_id", ben}}, owner);
    sql("INSERT INTO clock_events (id, org_id, shift_id, staff_id, event_type, occurred_at, "
        "created_at) VALUES "
        "('e0000000-0000-4000-8000-000000000009', ?1, ?2, ?3, 'clock_in', ?4, ?4)",
        owner.org_id, someone_clocked, ben, at(now() - hours{3}));

    // Missed marking runs only on this explicit tick, so every status read below reflects a single
    // pass.
    app().ticker().run_once(app());

    auto status = [&](const std::string& id) {
        return get("/api/shifts/" + id, owner).data["status"].get<std::string>();
    };
    EXPECT_EQ(status(inside_grace), "published");
    EXPECT_EQ(status(past_grace), "missed");
    EXPECT_EQ(status(eight_days), "published") << "history is never flagged";
    // Because one assignee clocked in, the shift keeps its status, but Ana still gets a no-show
    // flag (see the set below).
    EXPECT_EQ(status(someone_clocked), "published")
        << "one person clocked in, so the shift is not missed";
    // The flags are read straight from the table, because the checks need both the pair of ids and
    // the source column.
    auto db = app().pool().acquire();
    auto flags =
        db->prepare("SELECT shift_id, staff_id, source FROM no_show_flags ORDER BY shift_id");
    std::set<std::pair<std::string, std::string>> seen;
    while (flags.step()) {
        seen.insert({flags.text(0), flags.text(1)});
        EXPECT_EQ(flags.text(2), "auto");
    }
    // The flags are exactly these two: the shift past grace and the shift where Ben clocked in,
    // both for Ana. Inside-grace and eight-day-old shifts get none.
    EXPECT_EQ(seen, (std::set<std::pair<std::string, std::string>>{{past_grace, ana},
                                                                   {someone_clocked, ana}}));
    auto bell = get("/api/notifications", owner).data;
    // One notification per flag gives two.
    EXPECT_EQ(bell.size(), 2u) << bell;

    // A second tick must not raise the same flags again, so the notification count stays at two.
    app().ticker().run_once(app());
    EXPECT_EQ(get("/api/notifications", owner).data.size(), 2u) << "a flag is raised once";
}

TEST_F(ShiftApiTest, ManualNoShowNeedsAnAssignedPersonOnAStartedShift) {
    auto ana = make_staff(owner, "Ana Lopez");
    // The shift started an hour ago and ends in three hours, so it has begun.
    auto started = shift(at(now() - hours{1}), at(now() + hours{3}));
    std::string id = started["id"];
    // Ana is not yet assigned, so reporting her as a no-show is refused.
    EXPECT_EQ(post("/api/shifts/" + id + "/no-show", {{"staff_id", ana}}, owner).status, 400);
    post("/api/shifts/" + id + "/assignments", {{"staff_id", ana}}, owner);
    EXPECT_EQ(post("/api/shifts/" + id + "/no-show",
                   {{"staff_id", ana}, {"note", "Phoned in late"}}, owner)
                  .status,
              204);
    // An assigned person on a shift that has not started cannot be marked as a no-show yet.
    auto future = shift(at(now() + hours{5}), at(now() + hours{8}));
    post("/api/shifts/" + future["id"].get<std::string>() + "/assignments", {{"staff_id", ana}},
         owner);
    EXPECT_EQ(post("/api/shifts/" + future["id"].get<std::string>() + "/no-show",
                   {{"staff_id", ana}}, owner)
                  .status,
              400);
}

TEST_F(ShiftApiTest, OnboardingStatusFollowsRealRecords) {
    auto status = [&] { return get("/api/onboarding/status", owner).data; };
    auto first = status();
    // A new organisation starts with all seven onboarding flags false.
    for (const char* key : {"has_location", "has_service_type", "has_staff", "has_client",
                            "has_shift", "has_team_member", "has_permission_override"})
        EXPECT_EQ(first[key], false) << key;
    make_location(owner, "Depot");
    make_service_type(owner, "Visit");
    make_staff(owner, "Ana Lopez");
    make_client(owner, "Mrs Jones");
    shift("2025-06-02T09:00:00Z", "2025-06-02T17:00:00Z");
    add_user(owner, "scheduler", "sched@acme.test");
    // Revoking one permission for one role counts as a permission override. Adding the scheduler
    // user before this also sets has_team_member.
    sql("UPDATE role_permissions SET granted = 0 WHERE org_id = ?1 AND role = 'scheduler' AND "
        "permission = 'shifts.cancel'",
        owner.org_id);
    auto after = status();
    for (const char* key : {"has_location", "has_service_type", "has_staff", "has_client",
                            "has_shift", "has_team_member", "has_permission_override"})
        EXPECT_EQ(after[key], true) << key;
}

TEST_F(ShiftApiTest, PermissionKeysGuardEveryChange) {
    // An office_user account is the actor for every case below, and each change must answer 403.
    auto office = add_user(owner, "office_user", "office@acme.test");
    auto s = shift(at(now() + hours{48}), at(now() + hours{50}));
    std::string path = "/api/shifts/" + s["id"].get<std::string>();
    auto staff = make_staff(owner, "Ana Lopez");
    struct Case {
        const char* label;
        std::string method, path;
        json body;
    } cases[] = {
        {"create",
         "POST",
         "/api/shifts",
         {{"start_at", "2030-01-01T09:00:00Z"}, {"end_at", "2030-01-01T10:00:00Z"}}},
        {"edit",
         "PUT",
         path,
         {{"start_at", "2030-01-01T09:00:00Z"}, {"end_at", "2030-01-01T10:00:00Z"}}},
        {"cancel", "DELETE", path, json::object()},
        {"publish", "POST", path + "/publish", json::object()},
        {"assign", "POST", path + "/assignments", {{"staff_id", staff}}},
        {"unassign", "DELETE", path + "/assignments/" + staff, nullptr},
        {"pickup", "POST", path + "/open-for-pickup", {{"open", true}}},
        {"approve",
         "POST",
         "/api/shifts/approve",
         {{"shift_ids", {s["id"]}}, {"approval_type", "payroll"}}},
        {"copy week",
         "POST",
         "/api/shifts/copy-week",
         {{"source_week_start", "2025-06-02"}, {"target_week_start", "2025-06-09"}}},
        {"series",
         "POST",
         "/api/series",
         {{"rrule", "FREQ=DAILY"}, {"start_time", "09:00:00"}, {"end_time", "10:00:00"}}},
    };
    for (const auto& c : cases) {
        // A null body, as in the unassign case, is sent as no body at all rather than as JSON
        // null.
        auto r = call(c.method, c.path,
                      c.body.is_null() ? std::nullopt : std::optional<json>(c.body), office.token);
        EXPECT_EQ(r.status, 403) << c.label << " " << r;
    }
    // The same account can still read the shift, so the 403s come from the change permissions and
    // not from having no access at all.
    EXPECT_EQ(get(path, office).status, 200) << "office users still read the schedule";
}

// Every shift endpoint answers another organisation's records as not found and changes nothing.
TEST_F(ShiftApiTest, AnotherOrganisationsShiftsAreInvisible) {
    auto staff = make_staff(owner, "Ana Lopez");
    auto client = make_client(owner, "Mrs Jones");
    auto s = shift(at(now() + hours{48}), at(now() + hours{50}), {{"client_id", client}});
    std::string id = s["id"];
    post("/api/shifts/" + id + "/assignments", {{"staff_id", staff}}, owner);
    // The series runs as a background job. Waiting for it to finish makes sure the job record
    // exists before the other organisation asks for it.
    auto job = post(
        "/api/series",
        {{"rrule", "FREQ=DAILY;COUNT=2"}, {"start_time", "09:00:00"}, {"end_time", "10:00:00"}},
        owner);
    std::string job_id = job.data["job_id"];
    wait_for_job(job_id);

    auto intruder = register_org("Intruders", "intruder@x.test");
    std::string p = "/api/shifts/" + id;
    struct Case {
        std::string method, path;
        std::optional<json> body;
    } cases[] = {
        {"GET", p, std::nullopt},
        {"PUT", p, json{{"start_at", "2030-01-01T09:00:00Z"}, {"end_at", "2030-01-01T10:00:00Z"}}},
        {"DELETE", p, json{{"mode", "delete"}}},
        {"POST", p + "/publish", json::object()},
        {"POST", p + "/open-for-pickup", json{{"open", true}}},
        {"GET", p + "/assignments", std::nullopt},
        {"POST", p + "/assignments", json{{"staff_id", staff}}},
        {"DELETE", p + "/assignments/" + staff, std::nullopt},
        {"GET", p + "/segments", std::nullopt},
        {"GET", p + "/recommendations", std::nullopt},
        {"GET", p + "/eligibility", std::nullopt},
        {"GET", p + "/clock-events", std::nullopt},
        {"POST", p + "/no-show", json{{"staff_id", staff}}},
        {"POST", "/api/shifts/approve", json{{"shift_ids", {id}}, {"approval_type", "payroll"}}},
        {"POST", "/api/shifts/export", json{{"shift_ids", {id}}}},
        {"GET", "/api/shifts/for-staff/" + staff + "?from=2020-01-01&to=2040-01-01", std::nullopt},
        {"GET", "/api/shifts/for-client/" + client + "?from=2020-01-01&to=2040-01-01",
         std::nullopt},
        {"GET", "/api/jobs/" + job_id, std::nullopt},
    };
    // Each route answers 404 rather than 403, so nothing reveals that the record exists.
    for (const auto& c : cases) {
        auto r = call(c.method, c.path, c.body, intruder.token);
        EXPECT_EQ(r.status, 404) << c.method << " " << c.path << " " << r;
    }
    // With a range wide enough to cover the owner's shift, the list endpoints still return nothing
    // to the other organisation.
    for (const char* list :
         {"/api/shifts", "/api/shifts/details", "/api/shifts/assignments", "/api/shifts/segments"})
        EXPECT_TRUE(
            get(std::string(list) + "?from=2020-01-01&to=2040-01-01", intruder).data.empty())
            << list;
    // Copying a week as the other organisation creates no shifts.
    auto copied =
        post("/api/shifts/copy-week",
             {{"source_week_start", "2020-01-01"}, {"target_week_start", "2020-01-08"}}, intruder);
    EXPECT_EQ(copied.data["shifts_created"], 0);
    auto still = get(p, owner).data;
    // The owner's shift equals its create response, so none of the refused PUT, DELETE, publish or
    // pickup calls changed it.
    EXPECT_EQ(still, s) << "nothing of the owner's shift changed";
    // The owner's single assignment survives the other organisation's unassign attempt.
    EXPECT_EQ(get(p + "/assignments", owner).data.size(), 1u);
}

}  // namespace
}  // namespace rotaly::testing
