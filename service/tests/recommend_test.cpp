/*
 * Checks the recommendation scoring table one factor at a time, and the availability check that
 * scoring relies on. Each scoring case starts from a neutral Facts with only shift_hours set. It
 * changes one or two fields and compares the total from recommend::score with the expected number,
 * so a changed weight shows up as a single failing label. A separate test pins the two overtime
 * flags. The availability tests read windows in the shift's own time zone through zones and
 * availability::status.
 */
#include "domain/recommend.hpp"

#include <gtest/gtest.h>

#include "domain/availability.hpp"

using namespace rotaly;

TEST(RecommendationScore, FollowsTheFactorTableRowByRow) {
    // A neutral candidate: no availability on record, no skills required,
    // no conflict, nothing scheduled this week, an 8-hour shift, 40-hour limit.
    auto base = [] {
        recommend::Facts f;
        f.shift_hours = 8;
        return f;
    };
    struct Case {
        const char* label;
        recommend::Facts facts;
        int score;
    } cases[] = {
        {"neutral", base(), 100},
        {"availability covers the shift",
         [&] {
             auto f = base();
             f.has_availability_records = true;
             f.availability_covers = true;
             return f;
         }(),
         135},
        {"availability on record, none covering",
         [&] {
             auto f = base();
             f.has_availability_records = true;
             return f;
         }(),
         75},
        {"every required skill (with a rate)",
         [&] {
             auto f = base();
             f.required_skill_count = 2;
             f.matching_skill_count = 2;
             f.has_pay_rate = true;
             return f;
         }(),
         135},
        {"2 of 4 skills: +17 partial, -30 missing",
         [&] {
             // The partial bonus scales with the share matched (35 for all, 17 for half), and each
             // missing skill costs 15: 100 + 17 - 30 = 87.
             auto f = base();
             f.required_skill_count = 4;
             f.matching_skill_count = 2;
             f.has_pay_rate = true;
             return f;
         }(),
         87},
        {"no skill of 3: -45",
         [&] {
             // With no skill matched there is no partial bonus, only three missing at 15 each: 100
             // - 45 = 55.
             auto f = base();
             f.required_skill_count = 3;
             f.has_pay_rate = true;
             return f;
         }(),
         55},
        {"no pay rate for a required skill",
         [&] {
             // The full skill bonus still applies, but a missing rate costs 100: 100 + 35 - 100 =
             // 35.
             auto f = base();
             f.required_skill_count = 1;
             f.matching_skill_count = 1;
             return f;
         }(),
         35},
        {"no pay rate matters only when skills are required",
         [&] {
             auto f = base();
             f.has_pay_rate = false;
             return f;
         }(),
         100},
        {"overlapping shift",
         [&] {
             auto f = base();
             f.has_conflict = true;
             return f;
         }(),
         -100},
        {"would exceed the weekly limit",
         [&] {
             // Projected hours are this week's plus the shift's: 33 + 8 = 41, over 40, which costs
             // 60.
             auto f = base();
             f.hours_this_week = 33;
             return f;
         }(),
         40},
        {"passes 80% without exceeding",
         [&] {
             // 25 + 8 = 33 passes 80% of 40, which is 32, and costs 25 without reaching the limit.
             auto f = base();
             f.hours_this_week = 25;
             return f;
         }(),
         75},
        {"exactly at the limit is not over it",
         [&] {
             // 32 + 8 = 40 equals the limit, so only the approaching penalty of 25 applies.
             auto f = base();
             f.hours_this_week = 32;
             return f;
         }(),
         75},
        {"exactly 80% is not past it",
         [&] {
             auto f = base();
             // 24 + 8 = 32 is exactly 80%, so there is no penalty.
             f.hours_this_week = 24;
             return f;
         }(),
         100},
    };
    for (const auto& c : cases) EXPECT_EQ(recommend::score(c.facts).score, c.score) << c.label;
}

// The two flags exclude each other: going over the limit sets only the exceed flag, and coming
// near it sets only the approaching one.
TEST(RecommendationScore, FlagsOvertimeOneWayOnly) {
    recommend::Facts f;
    f.shift_hours = 8;
    f.hours_this_week = 33;
    auto over = recommend::score(f);
    EXPECT_TRUE(over.would_exceed_weekly_limit);
    EXPECT_FALSE(over.approaching_overtime);
    f.hours_this_week = 25;
    auto near = recommend::score(f);
    EXPECT_FALSE(near.would_exceed_weekly_limit);
    EXPECT_TRUE(near.approaching_overtime);
}

TEST(Availability, AWindowMustSpanTheWholeShiftOnItsLocalDay) {
    using std::chrono::hours;
    auto* ny = zones::find_zone("America/New_York");
    auto at = [](const char* iso) { return *zones::parse_instant(iso); };
    // 2025-06-02 is a Monday (day 0). 09:00-17:00 EDT is 13:00-21:00Z.
    std::vector<availability::Window> monday{{0, hours{9}, hours{17}}};
    // 13:00-21:00Z is 09:00-17:00 local, exactly the window.
    EXPECT_EQ(
        availability::status(monday, ny, at("2025-06-02T13:00:00Z"), at("2025-06-02T21:00:00Z")),
        "available");
    // Ending at 18:00 local runs one hour past the window.
    EXPECT_EQ(
        availability::status(monday, ny, at("2025-06-02T13:00:00Z"), at("2025-06-02T22:00:00Z")),
        "unavailable");
    // The same local hours fall on Tuesday, a day with no window.
    EXPECT_EQ(
        availability::status(monday, ny, at("2025-06-03T13:00:00Z"), at("2025-06-03T21:00:00Z")),
        "unavailable");
    // An empty window list is reported as not_set rather than unavailable.
    EXPECT_EQ(availability::status({}, ny, at("2025-06-02T13:00:00Z"), at("2025-06-02T21:00:00Z")),
              "not_set");
    // Read in the shift's zone: the same instants are Monday evening in UTC but
    // an overnight window is needed for a 22:00-06:00 shift.
    std::vector<availability::Window> night{{0, hours{21}, hours{7}}};
    // A window ending at 07:00, earlier than its 21:00 start, runs past midnight into Tuesday and
    // so spans the 22:00-06:00 local shift.
    EXPECT_TRUE(
        availability::covers(night, ny, at("2025-06-03T02:00:00Z"), at("2025-06-03T10:00:00Z")));
}
