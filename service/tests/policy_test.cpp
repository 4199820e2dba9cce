#include "domain/policy.hpp"

#include <gtest/gtest.h>

using namespace rotaly;
using std::chrono::minutes;

TEST(ShiftPolicy, MissedMarkingWaitsForTheGraceAndStopsAfterSevenDays) {
    policy::ShiftPolicy p;  // 15 minutes of grace
    auto now = *zones::parse_instant("2025-06-10T12:00:00Z");
    struct Case {
        const char* label;
        zones::Instant end;
        bool due;
    } cases[] = {
        {"ended one minute ago", now - minutes{1}, false},
        {"inside the grace period", now - minutes{14}, false},
        {"exactly at the grace boundary", now - minutes{15}, true},
        {"ended an hour ago", now - minutes{60}, true},
        {"ended exactly 7 days ago", now - std::chrono::hours{24 * 7}, true},
        {"ended more than 7 days ago", now - std::chrono::hours{24 * 7} - minutes{1}, false},
        {"not ended", now + minutes{30}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(policy::due_for_missed(p, c.end, now), c.due) << c.label;
}

TEST(ShiftPolicy, CutoffsRefuseOnlyInsideTheirWindow) {
    policy::ShiftPolicy p;
    p.cancel_cutoff_minutes = 60;
    auto now = *zones::parse_instant("2025-06-10T12:00:00Z");
    EXPECT_TRUE(policy::check_cutoff(p, policy::Gate::cancel, now + minutes{59}, now).has_value());
    EXPECT_FALSE(policy::check_cutoff(p, policy::Gate::cancel, now + minutes{60}, now).has_value());
    EXPECT_TRUE(policy::check_cutoff(p, policy::Gate::cancel, now - minutes{5}, now).has_value());
    EXPECT_FALSE(policy::check_cutoff(p, policy::Gate::edit, now + minutes{1}, now).has_value())
        << "a gate of 0 is off";
}
