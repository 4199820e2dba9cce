/*
 * Checks the policy rules on fixed instants: when a shift becomes due to be marked missed, when
 * cancel and edit cutoffs refuse, when a shift counts as late, and how weekly hours compare with a
 * limit. It also checks which settings values are refused and how geofencing and mobile section
 * switches gate clocking. Each test starts from a default-constructed ShiftPolicy or
 * MobileSettings and changes only the fields it needs, so the defaults themselves are part of what
 * is checked. The check functions yield an empty result when they allow something and a refusal
 * otherwise, and some tests assert on the refusal's exact text.
 */
#include "domain/policy.hpp"

#include <gtest/gtest.h>

using namespace rotaly;
using std::chrono::minutes;

// A shift is due when its end lies at least the 15-minute grace in the past and at most 7 days
// back. Both bounds are inclusive: 15 minutes and exactly 168 hours ago are due, while 14 minutes
// and 7 days plus a minute are not.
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
    // With a 60-minute cancel cutoff, a shift starting 59 minutes from now is refused and one
    // starting 60 minutes away is allowed. A start that has already passed is refused too.
    EXPECT_TRUE(policy::check_cutoff(p, policy::Gate::cancel, now + minutes{59}, now).has_value());
    EXPECT_FALSE(policy::check_cutoff(p, policy::Gate::cancel, now + minutes{60}, now).has_value());
    EXPECT_TRUE(policy::check_cutoff(p, policy::Gate::cancel, now - minutes{5}, now).has_value());
    EXPECT_FALSE(policy::check_cutoff(p, policy::Gate::edit, now + minutes{1}, now).has_value())
        << "a gate of 0 is off";
}

TEST(ShiftPolicy, MissedMarkingSkipsShiftsThatEndedBeforeTheSwitchOn) {
    policy::ShiftPolicy p;
    auto now = *zones::parse_instant("2025-06-10T12:00:00Z");
    // Switching on no-show flagging two hours ago means only shifts ending strictly after that
    // moment qualify. The shift that ended 119 minutes ago also clears the 15-minute grace.
    p.no_show_flag_since = now - minutes{120};
    EXPECT_FALSE(policy::due_for_missed(p, now - minutes{180}, now)) << "ended before the switch";
    EXPECT_FALSE(policy::due_for_missed(p, now - minutes{120}, now)) << "ended at the switch";
    EXPECT_TRUE(policy::due_for_missed(p, now - minutes{119}, now)) << "ended after the switch";
}

TEST(ShiftPolicy, LateCountsFromTheStartUntilAClockInOrTheEnd) {
    policy::ShiftPolicy p;  // late after 10 minutes
    auto start = *zones::parse_instant("2025-06-10T09:00:00Z");
    auto end = start + minutes{240};
    struct Case {
        const char* label;
        zones::Instant now;
        bool clocked_in;
        bool late;
    } cases[] = {
        {"before the start", start - minutes{5}, false, false},
        {"9 minutes in", start + minutes{9}, false, false},
        {"exactly at the threshold", start + minutes{10}, false, true},
        {"an hour in", start + minutes{60}, false, true},
        {"clocked in", start + minutes{60}, true, false},
        {"at the end", end, false, false},
    };
    // A shift is late from start plus the threshold, inclusive, up to but not including the end. A
    // clock-in clears lateness at any point.
    for (const auto& c : cases)
        EXPECT_EQ(policy::is_late(p, start, end, c.clocked_in, c.now), c.late) << c.label;
    p.late_threshold_minutes = 0;
    EXPECT_TRUE(policy::is_late(p, start, end, false, start)) << "a threshold of 0: late at once";
}

TEST(ShiftPolicy, WeeklyLoadAgainstTheLimit) {
    // With a limit of 40, 32 hours is exactly 80 % and still counts as within. Anything above 80 %
    // up to and including the limit is approaching, and only hours past the limit are over.
    EXPECT_EQ(policy::weekly_load(40, 32), policy::WeeklyLoad::within) << "exactly 80 %";
    EXPECT_EQ(policy::weekly_load(40, 32.5), policy::WeeklyLoad::approaching);
    EXPECT_EQ(policy::weekly_load(40, 40), policy::WeeklyLoad::approaching) << "at the limit";
    EXPECT_EQ(policy::weekly_load(40, 40.25), policy::WeeklyLoad::over);
}

TEST(ShiftPolicy, ValuesOutsideTheirRangesAreRefusedByName) {
    struct Case {
        const char* label;
        void (*change)(policy::ShiftPolicy&);
        const char* field;  // "" when accepted
    } cases[] = {
        {"defaults", [](policy::ShiftPolicy&) {}, ""},
        {"a week of cancel cutoff", [](policy::ShiftPolicy& p) { p.cancel_cutoff_minutes = 10080; },
         ""},
        {"past a week", [](policy::ShiftPolicy& p) { p.cancel_cutoff_minutes = 10081; },
         "cancel_cutoff_minutes"},
        {"negative edit", [](policy::ShiftPolicy& p) { p.edit_cutoff_minutes = -1; },
         "edit_cutoff_minutes"},
        {"grace 1440", [](policy::ShiftPolicy& p) { p.no_show_grace_after_end_minutes = 1440; },
         ""},
        {"grace 1441", [](policy::ShiftPolicy& p) { p.no_show_grace_after_end_minutes = 1441; },
         "no_show_grace_after_end_minutes"},
        {"late 241", [](policy::ShiftPolicy& p) { p.late_threshold_minutes = 241; },
         "late_threshold_minutes"},
    };
    // Each case starts from defaults and changes one field, so any refusal can come only from that
    // field. A week of cancel cutoff (10080 minutes) and a day of grace (1440) are accepted, and
    // one more minute of either is refused. A negative edit cutoff and a late threshold of 241 are
    // also refused.
    for (const auto& c : cases) {
        policy::ShiftPolicy p;
        c.change(p);
        auto refusal = policy::check_values(p);
        if (std::string(c.field).empty()) {
            EXPECT_FALSE(refusal) << c.label;
        } else {
            // ASSERT ends the test here rather than letting the next line dereference an empty
            // refusal.
            ASSERT_TRUE(refusal) << c.label;
            EXPECT_NE(refusal->find(c.field), std::string::npos) << c.label << ": " << *refusal;
        }
    }
    // check_work_settings accepts a first argument of 168 and refuses 168.5. It accepts a second
    // argument of 1 and refuses 1.5 and 0.99.
    EXPECT_FALSE(policy::check_work_settings(168, 1));
    EXPECT_TRUE(policy::check_work_settings(168.5, 1));
    EXPECT_TRUE(policy::check_work_settings(0, 1.5));
    EXPECT_TRUE(policy::check_work_settings(40, 0.99));
}

TEST(Geofence, OnlyFencedShiftsRefuseAndTheRefusalSaysHowFar) {
    policy::MobileSettings m;
    m.geofence_enabled = true;
    m.geofence_radius_meters = 150;
    policy::GeoPoint centre{51.5007, -0.1246};
    // 0.001 degrees of latitude is about 111 m.
    policy::GeoPoint near{51.5017, -0.1246}, far{51.5047, -0.1246};
    EXPECT_NEAR(policy::distance_metres(centre, near), 111.2, 0.5);
    // The two longitudes are 0.001 degrees apart across the ±180 line, so the distance must take
    // the short way round and match the 111 m case.
    EXPECT_NEAR(policy::distance_metres({0, 179.9995}, {0, -179.9995}), 111.2, 0.5)
        << "across the date line";
    EXPECT_FALSE(policy::check_geofence(m, centre, near));
    auto refusal = policy::check_geofence(m, centre, far);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal,
              "You are 445 m from the shift's location. Move within 150 m to clock in or out.");
    EXPECT_FALSE(policy::check_geofence(m, std::nullopt, far)) << "a location without a centre";
    m.geofence_enabled = false;
    EXPECT_FALSE(policy::check_geofence(m, centre, far)) << "geofencing off";
}

TEST(MobileSections, ASectionSwitchedOffIsRefused) {
    policy::MobileSettings m;
    // Sections are on by default, so clock and availability are allowed. Switching off time_off
    // refuses only that section.
    EXPECT_FALSE(policy::check_section(m, policy::MobileSection::clock));
    m.time_off_enabled = false;
    EXPECT_TRUE(policy::check_section(m, policy::MobileSection::time_off));
    EXPECT_FALSE(policy::check_section(m, policy::MobileSection::availability));
    // A geofence radius of 19 m is refused and 5000 m is accepted.
    m.geofence_radius_meters = 19;
    EXPECT_TRUE(policy::check_values(m));
    m.geofence_radius_meters = 5000;
    EXPECT_FALSE(policy::check_values(m));
    // check_point refuses a latitude past 90 or a longitude past 180 in either direction, while
    // the exact bounds -90 and 180 pass.
    EXPECT_TRUE(policy::check_point(90.0001, 0));
    EXPECT_TRUE(policy::check_point(0, -180.5));
    EXPECT_FALSE(policy::check_point(-90, 180));
}
