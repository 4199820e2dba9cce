// Who may work a shift and why not: each reason from its own small fixture, a moved window,
// and agreement with recommendations and the assignment answer.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>

#include "shift_test_support.hpp"

namespace rotaly::testing {
namespace {

// Fixture whose helpers insert availability and time off straight through SQL, with ids drawn from
// one serial counter; org_count only keeps the owner emails of new organisations unique.
class EligibilityApiTest : public ShiftServiceTest {
  protected:
    int serial = 0;
    int org_count = 0;
    // Pads the serial to twelve digits after the prefix: serial 7 gives the prefix followed by
    // 000000000007, which completes the UUID shape of the prefixes used here.
    std::string next_id(const char* prefix) {
        auto n = std::to_string(++serial);
        return std::string(prefix) + std::string(12 - n.size(), '0') + n;
    }
    // Day numbers follow the cases below, where 2 covers the Wednesday shifts and 0 is another
    // day.
    void window(const std::string& staff, int day, const char* from, const char* to) {
        sql("INSERT INTO availability_windows (id, org_id, staff_id, day_of_week, start_time, "
            "end_time) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
            next_id("b2000000-0000-4000-8000-"), owner.org_id, staff, day, from, to);
    }
    // Defaults to approved sick leave, the most common blocking case; created_at is fixed.
    void time_off(const std::string& staff, const char* from, const char* to,
                  const char* status = "approved", const char* kind = "sick") {
        sql("INSERT INTO time_off_requests (id, org_id, staff_id, start_date, end_date, kind, "
            "status, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, '2030-01-01T00:00:00.000Z')",
            next_id("b3000000-0000-4000-8000-"), owner.org_id, staff, from, to, kind, status);
    }
    // The assertion returns from this helper only, so the test goes on after a failed assignment.
    void assign(const json& s, const std::string& staff) {
        auto r = post("/api/shifts/" + s["id"].get<std::string>() + "/assignments",
                      {{"staff_id", staff}}, owner);
        ASSERT_EQ(r.status, 200) << r;
    }
    // The optional query moves the judged window. When the name is missing the failure is recorded
    // and an empty object comes back, so the caller's checks fail instead of crashing.
    json entry_of(const std::string& shift_id, const std::string& name,
                  const std::string& query = "") {
        auto r = get("/api/shifts/" + shift_id + "/eligibility" + query, owner);
        EXPECT_EQ(r.status, 200) << r;
        for (const auto& e : r.data)
            if (e["full_name"] == name) return e;
        ADD_FAILURE() << name << " is not listed";
        return json::object();
    }
};

// Wednesday 2030-06-05, the organisation in UTC.
constexpr const char* kStart = "2030-06-05T09:00:00Z";
// An eight-hour shift, 09:00-17:00 on the Wednesday.
constexpr const char* kEnd = "2030-06-05T17:00:00Z";

// Each case has its own setup and expected reasons. The reasons are compared in order, and Pat is
// eligible exactly when the list is empty.
TEST_F(EligibilityApiTest, EachReasonFromItsOwnFixture) {
    struct Case {
        const char* label;
        // Makes the shift and the person "Pat"; answers the shift's id.
        std::function<std::string()> setup;
        std::vector<std::pair<std::string, std::string>> reasons;  // code, text
    } cases[] = {
        {"nothing stands in the way",
         [this] {
             auto pat = make_staff(owner, "Pat");
             window(pat, 2, "08:00:00", "18:00:00");
             // Pending time off on the day does not block.
             time_off(pat, "2030-06-05", "2030-06-05", "pending");  // only approved counts
             // Pat's other shift overlaps, but once cancelled it no longer counts.
             auto other = shift("2030-06-05T10:00:00Z", "2030-06-05T12:00:00Z");
             assign(other, pat);
             del("/api/shifts/" + other["id"].get<std::string>(), owner, json{{"mode", "cancel"}});
             return shift(kStart, kEnd)["id"].get<std::string>();
         },
         {}},
        {"approved time off that day",
         [this] {
             auto pat = make_staff(owner, "Pat");
             // A range from 4 to 6 June covers the 5th; the text gives the kind's label and the
             // whole range.
             time_off(pat, "2030-06-04", "2030-06-06", "approved", "vacation");
             return shift(kStart, kEnd)["id"].get<std::string>();
         },
         {{"time_off", "On approved time off (Vacation) 2030-06-04–2030-06-06"}}},
        {"time off on the morning an overnight shift runs into",
         [this] {
             auto pat = make_staff(owner, "Pat");
             // The shift runs 22:00 to 06:00 into the 6th, so time off on the 6th alone blocks it.
             time_off(pat, "2030-06-06", "2030-06-06");
             return shift("2030-06-05T22:00:00Z", "2030-06-06T06:00:00Z")["id"].get<std::string>();
         },
         {{"time_off", "On approved time off (Sick leave) 2030-06-06"}}},
        {"another shift overlaps, read at its location",
         [this] {
             auto pat = make_staff(owner, "Pat");
             // The overlap text is read in Berlin, UTC+2 in June: 07:00-11:00Z shows as
             // 09:00-13:00.
             auto office = make_location(owner, "Downtown Office", "Europe/Berlin");
             auto other =
                 shift("2030-06-05T07:00:00Z", "2030-06-05T11:00:00Z", {{"location_id", office}});
             assign(other, pat);
             return shift(kStart, kEnd)["id"].get<std::string>();
         },
         {{"overlap", "Overlaps 09:00–13:00 at Downtown Office"}}},
        {"shifts from the week before and the same week overlap, listed earliest first",
         [this] {
             auto pat = make_staff(owner, "Pat");
             // Monday 2030-06-03: the first runs over from Sunday night, a week earlier.
             assign(shift("2030-06-03T03:00:00Z", "2030-06-03T05:00:00Z"), pat);
             assign(shift("2030-06-02T22:00:00Z", "2030-06-03T02:00:00Z"), pat);
             return shift("2030-06-03T01:00:00Z", "2030-06-03T09:00:00Z")["id"].get<std::string>();
         },
         {{"overlap", "Overlaps 22:00–02:00; 03:00–05:00"}}},
        {"availability another day only",
         [this] {
             auto pat = make_staff(owner, "Pat");
             // A window only on day 0 leaves the Wednesday shift outside.
             window(pat, 0, "09:00:00", "17:00:00");
             return shift(kStart, kEnd)["id"].get<std::string>();
         },
         {{"outside_availability", "Not available on Wednesdays"}}},
        {"availability that day not covering the shift",
         [this] {
             auto pat = make_staff(owner, "Pat");
             // The window opens at 10:00, an hour after the 09:00 start.
             window(pat, 2, "10:00:00", "18:00:00");
             return shift(kStart, kEnd)["id"].get<std::string>();
         },
         {{"outside_availability", "Outside availability: Wednesday 10:00–18:00"}}},
        {"availability read on the wall clock of the shift's location",
         [this] {
             auto pat = make_staff(owner, "Pat");
             // In June New York is UTC-4, so 09:00-17:00Z is 05:00-13:00 local and exactly fills
             // the window.
             window(pat, 2, "05:00:00", "13:00:00");  // 09:00-17:00 UTC in New York in June
             auto site = make_location(owner, "Harbour", "America/New_York");
             return shift(kStart, kEnd, {{"location_id", site}})["id"].get<std::string>();
         },
         {}},
        {"a required skill not held",
         [this] {
             // Pat holds Care only; the missing skills are named in alphabetical order, Hoist
             // before Medication.
             auto care = make_skill(owner, "Care");
             auto meds = make_skill(owner, "Medication");
             auto lift = make_skill(owner, "Hoist");
             make_staff(owner, "Pat", {care});
             auto type = make_service_type(owner, "Care", std::nullopt, {care, meds, lift});
             return shift(kStart, kEnd, {{"service_type_id", type}})["id"].get<std::string>();
         },
         {{"missing_skills", "Missing skills: Hoist, Medication"}}},
        {"the shift would pass the weekly limit",
         [this] {
             auto pat = make_staff(owner, "Pat");
             // Four 8.5-hour shifts on 3, 4, 6 and 7 June make 34 h; with this 8 h shift that is
             // 42.0 h against the 40 h limit.
             for (int d : {3, 4, 6, 7})
                 assign(shift("2030-06-0" + std::to_string(d) + "T00:00:00Z",
                              "2030-06-0" + std::to_string(d) + "T08:30:00Z"),
                        pat);
             return shift(kStart, kEnd)["id"].get<std::string>();
         },
         {{"over_weekly_hours", "Would reach 42.0 h this week (limit 40 h)"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh organisation per case keeps the fixtures apart.
        owner = register_org(c.label, "case" + std::to_string(++org_count) + "@acme.test");
        auto id = c.setup();
        auto pat = entry_of(id, "Pat");
        json want = json::array();
        for (const auto& [code, text] : c.reasons) want.push_back({{"code", code}, {"text", text}});
        EXPECT_EQ(pat["reasons"], want);
        EXPECT_EQ(pat["eligible"], c.reasons.empty());
    }
}

TEST_F(EligibilityApiTest, MovedWindowIsJudgedAndAShiftNeverOverlapsItself) {
    auto pat = make_staff(owner, "Pat");
    auto held = shift(kStart, kEnd);
    assign(held, pat);
    auto evening = shift("2030-06-05T18:00:00Z", "2030-06-05T20:00:00Z");
    assign(evening, pat);
    std::string id = held["id"];

    // A shift is never judged to overlap itself.
    EXPECT_EQ(entry_of(id, "Pat")["reasons"], json::array()) << "its own shift";
    // 10:00-18:00 only meets the evening shift's 18:00 start, so there is still no overlap.
    EXPECT_EQ(entry_of(id, "Pat",
                       "?start_at=2030-06-05T10:00:00Z&end_at=2030-06-05T18:00:00Z")["reasons"],
              json::array())
        << "moved an hour, still only over itself";
    // 12:00-19:00 runs an hour into the evening shift's 18:00-20:00.
    auto late = entry_of(id, "Pat", "?start_at=2030-06-05T12:00:00Z&end_at=2030-06-05T19:00:00Z");
    EXPECT_EQ(late["eligible"], false);
    EXPECT_EQ(late["reasons"],
              json::array({{{"code", "overlap"}, {"text", "Overlaps 18:00–20:00"}}}));
    // Moving the window to the next day brings the time off on the 6th into play.
    time_off(pat, "2030-06-06", "2030-06-06");
    auto next_day =
        entry_of(id, "Pat", "?start_at=2030-06-06T09:00:00Z&end_at=2030-06-06T17:00:00Z");
    EXPECT_EQ(next_day["reasons"][0]["code"], "time_off");

    std::string base = "/api/shifts/" + id + "/eligibility";
    // Each is refused with an error: only one bound, an unparseable start, an end before the
    // start, and a window two days long.
    for (const char* bad : {"?start_at=2030-06-05T10:00:00Z", "?end_at=2030-06-05T10:00:00Z",
                            "?start_at=soon&end_at=2030-06-05T10:00:00Z",
                            "?start_at=2030-06-05T10:00:00Z&end_at=2030-06-05T09:00:00Z",
                            "?start_at=2030-06-05T10:00:00Z&end_at=2030-06-07T10:00:00Z"}) {
        auto r = get(base + bad, owner);
        EXPECT_EQ(r.status, 400) << bad << " " << r;
        EXPECT_TRUE(r.data.contains("error")) << bad;
    }
    // An unknown shift id answers 404.
    EXPECT_EQ(get("/api/shifts/00000000-0000-4000-8000-000000000000/eligibility", owner).status,
              404);
}

TEST_F(EligibilityApiTest, AgreesWithRecommendationsAndTheAssignmentAnswer) {
    auto care = make_skill(owner, "Care");
    // The target shift requires Care, so anyone without it lacks a skill.
    auto type = make_service_type(owner, "Personal care", std::nullopt, {care});
    auto target = shift(kStart, kEnd, {{"service_type_id", type}});
    std::string id = target["id"];

    // Each of the next people, apart from Ann, has one reason: time off, an overlap from 16:00, a
    // window from 12:00, no Care, 34 h already booked, or inactive.
    make_staff(owner, "Able Ann", {care});
    auto away = make_staff(owner, "Away Al", {care});
    time_off(away, "2030-06-05", "2030-06-05");
    auto busy = make_staff(owner, "Busy Bo", {care});
    assign(shift("2030-06-05T16:00:00Z", "2030-06-05T20:00:00Z"), busy);
    auto picky = make_staff(owner, "Picky Pia", {care});
    window(picky, 2, "12:00:00", "20:00:00");
    make_staff(owner, "Untrained Ute");
    auto tired = make_staff(owner, "Tired Ty", {care});
    for (int d : {3, 4, 6, 7})
        assign(shift("2030-06-0" + std::to_string(d) + "T00:00:00Z",
                     "2030-06-0" + std::to_string(d) + "T08:30:00Z"),
               tired);
    auto gone = make_staff(owner, "Gone Gil", {care});
    sql("UPDATE staff SET active = 0 WHERE id = ?1", gone);

    auto judged = get("/api/shifts/" + id + "/eligibility", owner);
    ASSERT_EQ(judged.status, 200) << judged;
    auto recs = get("/api/shifts/" + id + "/recommendations", owner);
    ASSERT_EQ(recs.status, 200) << recs;
    // Recommendations are keyed by staff id so each eligibility entry can find its own.
    std::map<std::string, json> rec_by_id;
    for (const auto& c : recs.data) rec_by_id[c["staff_id"]] = c;

    std::vector<std::string> names;
    for (const auto& e : judged.data) {
        names.push_back(e["full_name"]);
        std::set<std::string> codes;
        for (const auto& r : e["reasons"]) codes.insert(r["code"]);
        EXPECT_EQ(e["eligible"], codes.empty()) << e;
        auto it = rec_by_id.find(e["staff_id"]);
        // People on time off are left out of the recommendations entirely; everyone else must
        // appear, with flags that match their reason codes.
        if (codes.count("time_off")) {
            EXPECT_EQ(it, rec_by_id.end()) << e["full_name"] << " is away and not recommended";
            continue;
        }
        ASSERT_NE(it, rec_by_id.end()) << e["full_name"];
        const auto& c = it->second;
        SCOPED_TRACE(e["full_name"].get<std::string>());
        EXPECT_EQ(c["has_conflict"], codes.count("overlap") == 1);
        EXPECT_EQ(c["availability_status"] == "unavailable",
                  codes.count("outside_availability") == 1);
        EXPECT_EQ(!c["missing_skills"].empty(), codes.count("missing_skills") == 1);
        EXPECT_EQ(c["would_exceed_weekly_limit"], codes.count("over_weekly_hours") == 1);
    }
    // Gil is inactive and so absent; the rest are sorted by name.
    EXPECT_EQ(names, (std::vector<std::string>{"Able Ann", "Away Al", "Busy Bo", "Picky Pia",
                                               "Tired Ty", "Untrained Ute"}))
        << "every active person, by name";

    // The assignment still succeeds for someone who lacks a skill; the answer names the missing
    // skill and carries the same reason the eligibility read gives.
    auto ute = entry_of(id, "Untrained Ute")["staff_id"].get<std::string>();
    auto answer = post("/api/shifts/" + id + "/assignments", {{"staff_id", ute}}, owner);
    ASSERT_EQ(answer.status, 200) << answer;
    EXPECT_EQ(answer.data["missing_skills"], json::array({"Care"}));
    EXPECT_EQ(answer.data["reasons"],
              json::array({{{"code", "missing_skills"}, {"text", "Missing skills: Care"}}}));
}

// The organisation's facts are kept between reads while its schedule version holds: a change
// of any kind between two reads shows in the second, including one written straight into
// the database as another instance would.
TEST_F(EligibilityApiTest, ASecondReadSeesEveryChangeMadeSinceTheFirst) {
    // Ids from each case's setup that the change acts on.
    struct Given {
        std::string pat, shift_id, care;
        std::string pending_time_off, other_shift;
    };
    struct Case {
        const char* label;
        std::function<void(const Given&)> change;
        std::vector<std::string> codes;  // Pat's reasons after the change
        // False when the change should drop Pat from the list altogether.
        bool listed = true;
    } cases[] = {
        {"a skill removed",
         [this](const Given& g) {
             auto r = put("/api/staff/" + g.pat,
                          {{"full_name", "Pat"}, {"skill_ids", json::array()}}, owner);
             ASSERT_EQ(r.status, 200) << r;
         },
         {"missing_skills"}},
        {"a skill removed by another instance",
         [this](const Given& g) {
             // Removed directly in the database, bypassing the API, as another instance would.
             sql("DELETE FROM staff_skills WHERE staff_id = ?1 AND skill_id = ?2", g.pat, g.care);
         },
         {"missing_skills"}},
        {"availability changed",
         [this](const Given& g) {
             // The Wednesday window becomes 12:00-18:00, so it no longer covers the 09:00 start.
             auto r = put(
                 "/api/staff/" + g.pat + "/availability",
                 json::array(
                     {{{"day_of_week", 2}, {"start_time", "12:00:00"}, {"end_time", "18:00:00"}}}),
                 owner);
             ASSERT_EQ(r.status, 200) << r;
         },
         {"outside_availability"}},
        {"time off approved",
         [this](const Given& g) {
             // Approves the pending request set up for the shift's day.
             auto r =
                 post("/api/time-off/" + g.pending_time_off + "/approve", json::object(), owner);
             ASSERT_EQ(r.status, 200) << r;
         },
         {"time_off"}},
        {"the person deactivated",
         [this](const Given& g) {
             // Any success status is accepted here.
             auto r = post("/api/staff/" + g.pat + "/deactivate", json::object(), owner);
             ASSERT_LT(r.status, 300) << r;
         },
         {},
         false},
        {"an overlapping shift assigned",
         [this](const Given& g) {
             auto r = post("/api/shifts/" + g.other_shift + "/assignments", {{"staff_id", g.pat}},
                           owner);
             ASSERT_EQ(r.status, 200) << r;
         },
         {"overlap"}},
        {"hours booked elsewhere that week",
         [this](const Given& g) {
             // 34 h booked elsewhere plus this 8 h shift passes the 40 h limit, as in the earlier
             // case.
             for (int d : {3, 4, 6, 7})
                 assign(shift("2030-06-0" + std::to_string(d) + "T00:00:00Z",
                              "2030-06-0" + std::to_string(d) + "T08:30:00Z"),
                        g.pat);
         },
         {"over_weekly_hours"}},
        {"the weekly limit lowered",
         [this](const Given&) {
             // A limit of 6 h is under the shift's own 8 h.
             auto settings = get("/api/settings/work-settings", owner).data;
             settings["weekly_hours_limit"] = 6;
             auto r = put("/api/settings/work-settings", settings, owner);
             ASSERT_EQ(r.status, 200) << r;
         },
         {"over_weekly_hours"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh organisation per case keeps each change's effect apart.
        owner = register_org(c.label, "fresh" + std::to_string(++org_count) + "@acme.test");
        Given g;
        g.care = make_skill(owner, "Care");
        g.pat = make_staff(owner, "Pat", {g.care});
        // The window covers the shift and the time off is only pending, so Pat starts with no
        // reasons.
        window(g.pat, 2, "08:00:00", "18:00:00");
        g.pending_time_off = next_id("b3000000-0000-4000-8000-");
        sql("INSERT INTO time_off_requests (id, org_id, staff_id, start_date, end_date, kind, "
            "status, created_at) VALUES (?1, ?2, ?3, '2030-06-05', '2030-06-05', 'vacation', "
            "'pending', '2030-01-01T00:00:00.000Z')",
            g.pending_time_off, owner.org_id, g.pat);
        auto type = make_service_type(owner, "Care", std::nullopt, {g.care});
        g.shift_id = shift(kStart, kEnd, {{"service_type_id", type}})["id"];
        // Overlaps the target from 16:00 but stays unassigned until the overlap case assigns Pat.
        g.other_shift = shift("2030-06-05T16:00:00Z", "2030-06-05T20:00:00Z")["id"];

        // This first read comes before the change, so the read after it must reflect the change.
        EXPECT_EQ(entry_of(g.shift_id, "Pat")["reasons"], json::array()) << "before the change";
        c.change(g);
        auto after = get("/api/shifts/" + g.shift_id + "/eligibility", owner);
        ASSERT_EQ(after.status, 200) << after;
        std::optional<json> pat;
        for (const auto& e : after.data)
            if (e["staff_id"] == g.pat) pat = e;
        EXPECT_EQ(pat.has_value(), c.listed) << after;
        // There are no reasons to compare once Pat is expected to be, or is, missing from the
        // list.
        if (!pat || !c.listed) continue;
        std::vector<std::string> codes;
        for (const auto& r : (*pat)["reasons"]) codes.push_back(r["code"]);
        EXPECT_EQ(codes, c.codes) << *pat;
    }
}

}  // namespace
}  // namespace rotaly::testing
