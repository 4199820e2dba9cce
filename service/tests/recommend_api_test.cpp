// Staff recommendations for a shift, from stored availability, skills, rates, other shifts,
// weekly hours and time off.

#include <gtest/gtest.h>

#include "shift_test_support.hpp"

namespace rotaly::testing {
namespace {

class RecommendApiTest : public ShiftServiceTest {
  protected:
    // Gives staff a pay rate of 25 for the skill, effective well before the shift. n completes the
    // fixed id prefix, so it must be one digit for the id to reach 36 characters, and it must
    // differ between calls.
    void rate(const std::string& staff, const std::string& skill, int n) {
        sql("INSERT INTO pay_rates (id, org_id, staff_id, skill_id, rate, effective_date, "
            "created_at) VALUES "
            "(?1, ?2, ?3, ?4, 25, '2020-01-01', '2020-01-01T00:00:00.000Z')",
            "a1000000-0000-4000-8000-00000000000" + std::to_string(n), owner.org_id, staff, skill);
    }
    // Records a weekly availability window, with days counted from Monday as 0, so 2 is Wednesday.
    // n plays the same role in the id as in rate.
    void window(const std::string& staff, int day, const char* from, const char* to, int n) {
        sql("INSERT INTO availability_windows (id, org_id, staff_id, day_of_week, start_time, "
            "end_time) VALUES "
            "(?1, ?2, ?3, ?4, ?5, ?6)",
            "a2000000-0000-4000-8000-00000000000" + std::to_string(n), owner.org_id, staff, day,
            from, to);
    }
};

TEST_F(RecommendApiTest, ScoresRankAndFlagEveryCandidate) {
    auto care = make_skill(owner, "Care");
    auto meds = make_skill(owner, "Medication");
    auto type = make_service_type(owner, "Personal care", std::nullopt, {care, meds});
    // Wednesday 2030-06-05 09:00-17:00 UTC (the organisation's zone).
    auto target =
        shift("2030-06-05T09:00:00Z", "2030-06-05T17:00:00Z", {{"service_type_id", type}});
    std::string id = target["id"];

    auto ideal = make_staff(owner, "Ideal Ida", {care, meds});  // available, both skills, rate
    rate(ideal, care, 1);
    // A day-2 window from 08:00 to 18:00 spans the whole 09:00-17:00 shift, so this candidate
    // counts as available.
    window(ideal, 2, "08:00:00", "18:00:00", 1);
    auto half = make_staff(owner, "Half Hal", {care});  // no availability records, 1 of 2 skills
    rate(half, care, 2);
    auto busy =
        make_staff(owner, "Busy Bo", {care, meds});  // overlapping shift, unavailable that day
    // A rate for only one of the required skills is enough: this candidate's score carries no
    // missing-rate penalty.
    rate(busy, meds, 3);
    // A Monday-only window means records exist but none covers Wednesday, which costs 25 instead
    // of counting as unknown.
    window(busy, 0, "09:00:00", "17:00:00", 2);
    // 16:00-20:00 overlaps the target's last hour, so assigning this candidate here produces the
    // 200-point conflict penalty.
    auto clash = shift("2030-06-05T16:00:00Z", "2030-06-05T20:00:00Z");
    post("/api/shifts/" + clash["id"].get<std::string>() + "/assignments", {{"staff_id", busy}},
         owner);
    auto unpaid = make_staff(owner, "Unpaid Una", {care, meds});  // skills but no rate
    auto tired = make_staff(owner, "Tired Ty", {care, meds});     // 34 hours this week already
    rate(tired, care, 4);
    // Each of these shifts lasts 8.5 hours, making 34, and each ends at 08:30, before the target
    // starts, so they add hours without a conflict. The target's 8 hours bring the total to 42,
    // over the 40-hour limit.
    for (int d : {3, 4, 6, 7}) {  // Monday, Tuesday, Thursday, Friday of the same week
        auto s = shift("2030-06-0" + std::to_string(d) + "T00:00:00Z",
                       "2030-06-0" + std::to_string(d) + "T08:30:00Z");
        post("/api/shifts/" + s["id"].get<std::string>() + "/assignments", {{"staff_id", tired}},
             owner);
    }
    auto away = make_staff(owner, "Away Al", {care, meds});
    sql("INSERT INTO time_off_requests (id, org_id, staff_id, start_date, end_date, kind, status, "
        "created_at) VALUES "
        "('a3000000-0000-4000-8000-000000000001', ?1, ?2, '2030-06-05', '2030-06-05', 'sick', "
        "'approved', "
        "'2030-01-01T00:00:00.000Z')",
        owner.org_id, away);
    auto gone = make_staff(owner, "Gone Gil", {care, meds});
    // Deactivated after creation, so the candidate list must skip staff whose active flag is 0.
    sql("UPDATE staff SET active = 0 WHERE id = ?1", gone);
    auto taken = make_staff(owner, "Taken Tia");
    // Assigning this person to the target itself removes them from its candidates.
    post("/api/shifts/" + id + "/assignments", {{"staff_id", taken}}, owner);

    auto r = get("/api/shifts/" + id + "/recommendations", owner);
    ASSERT_EQ(r.status, 200) << r;
    std::map<std::string, json> by_name;
    std::vector<std::string> order;
    // Keeps the response order so the ranking can be checked alongside the fields looked up by
    // name.
    for (const auto& c : r.data) {
        by_name[c["full_name"]] = c;
        order.push_back(c["full_name"]);
    }
    // Descending score: 170, 102, 75, 35, -90.
    EXPECT_EQ(order, (std::vector<std::string>{"Ideal Ida", "Half Hal", "Tired Ty", "Unpaid Una",
                                               "Busy Bo"}))
        << "inactive, away and already assigned people are not candidates";

    auto ida = by_name["Ideal Ida"];
    EXPECT_EQ(ida["score"], 170);  // 100 + 35 availability + 35 skills
    EXPECT_EQ(ida["availability_status"], "available");
    EXPECT_EQ(ida["has_pay_rate"], true);
    EXPECT_EQ(ida["required_skill_count"], 2);
    EXPECT_EQ(ida["matching_skill_count"], 2);
    EXPECT_EQ(ida["missing_skills"], json::array());

    auto hal = by_name["Half Hal"];
    EXPECT_EQ(hal["score"], 102);  // 100 + 17 partial - 15 missing
    EXPECT_EQ(hal["missing_skills"], json::array({"Medication"}));
    // With no windows on record the status is neither value; the exact word is not checked here.
    EXPECT_NE(hal["availability_status"], "available");
    EXPECT_NE(hal["availability_status"], "unavailable");

    auto una = by_name["Unpaid Una"];
    EXPECT_EQ(una["score"], 35);  // 100 + 35 - 100 no rate
    EXPECT_EQ(una["has_pay_rate"], false);

    auto bo = by_name["Busy Bo"];
    EXPECT_EQ(bo["score"], -90);  // 100 - 25 unavailable + 35 skills - 200 conflict
    EXPECT_EQ(bo["has_conflict"], true);
    EXPECT_EQ(bo["availability_status"], "unavailable");

    auto ty = by_name["Tired Ty"];
    EXPECT_DOUBLE_EQ(ty["hours_this_week"].get<double>(), 34.0);
    // 42 projected hours is over the limit, and exceeding it clears the approaching flag rather
    // than setting both.
    EXPECT_EQ(ty["would_exceed_weekly_limit"], true);
    EXPECT_EQ(ty["approaching_overtime"], false);
    EXPECT_EQ(ty["score"], 75);  // 100 + 35 skills - 60 over the limit
}

}  // namespace
}  // namespace rotaly::testing
