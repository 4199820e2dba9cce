/*
 * Checks the rotaly::zones helpers: turning a wall-clock time in a named zone into a UTC instant
 * across daylight-saving gaps and folds, parsing and formatting instants, dates and times of day,
 * and choosing a zone with fallbacks. local_to_instant and format_instant are tested together, so
 * each expected string is the formatted result.
 */
#include "domain/timezone_math.hpp"

#include <date/tz.h>
#include <gtest/gtest.h>

using namespace rotaly::zones;

namespace {

// Midnight of the parsed day plus the hours and minutes; the day must parse, since the optional is
// dereferenced unchecked.
LocalTime local(const char* day, int h, int m) {
    return LocalTime{date::local_days{*parse_date(day)}} + std::chrono::hours{h} +
           std::chrono::minutes{m};
}

}  // namespace

TEST(TimezoneMath, WallClockTimesMapToInstantsIncludingGapsAndFolds) {
    struct Case {
        const char* label;
        const char* zone;
        const char* day;
        int h, m;
        const char* expected;
    } cases[] = {
        {"plain winter time", "America/New_York", "2025-01-15", 9, 0, "2025-01-15T14:00:00.000Z"},
        {"plain summer time", "America/New_York", "2025-07-15", 9, 0, "2025-07-15T13:00:00.000Z"},
        {"spring gap reads the pre-gap offset (02:30 is 03:30 EDT)", "America/New_York",
         "2025-03-09", 2, 30, "2025-03-09T07:30:00.000Z"},
        {"fall-back fold takes the first 01:30 (EDT)", "America/New_York", "2025-11-02", 1, 30,
         "2025-11-02T05:30:00.000Z"},
        {"London spring gap", "Europe/London", "2025-03-30", 1, 30, "2025-03-30T01:30:00.000Z"},
        {"London fold takes BST", "Europe/London", "2025-10-26", 1, 30, "2025-10-26T00:30:00.000Z"},
    };
    // Worked: New York winter is UTC-5, so 09:00 gives 14:00Z; in the spring gap 02:30 keeps -5
    // and gives 07:30Z; in the fold the first 01:30 is at -4, giving 05:30Z.
    for (const auto& c : cases) {
        auto* z = find_zone(c.zone);
        // An unknown zone name stops the test here, since find_zone answers null for it.
        ASSERT_NE(z, nullptr) << c.zone;
        EXPECT_EQ(format_instant(local_to_instant(z, local(c.day, c.h, c.m))), c.expected)
            << c.label;
    }
}

TEST(TimezoneMath, ParsesInstantsDatesAndTimes) {
    EXPECT_EQ(format_instant(*parse_instant("2025-03-01T09:00:00.000Z")),
              "2025-03-01T09:00:00.000Z");
    EXPECT_EQ(format_instant(*parse_instant("2025-03-01T09:00Z")), "2025-03-01T09:00:00.000Z");
    EXPECT_EQ(format_instant(*parse_instant("2025-03-01T04:00:00-05:00")),
              "2025-03-01T09:00:00.000Z");
    // Refused: no zone suffix, February 30, a word, hour 25, and trailing text after Z.
    for (const char* bad : {"2025-03-01T09:00:00", "2025-02-30T09:00:00Z", "tomorrow",
                            "2025-03-01T25:00:00Z", "2025-03-01T09:00:00Zjunk"})
        EXPECT_FALSE(parse_instant(bad).has_value()) << bad;
    EXPECT_FALSE(parse_date("2025-13-01").has_value());
    // Time of day counts seconds from midnight: 22:15:30 is 80130.
    EXPECT_EQ(parse_time_of_day("22:15:30")->count(), 22 * 3600 + 15 * 60 + 30);
    EXPECT_EQ(parse_time_of_day("06:00")->count(), 6 * 3600);
    // 24:00:00 is refused, so valid times end at 23:59:59.
    EXPECT_FALSE(parse_time_of_day("24:00:00").has_value());
    EXPECT_EQ(format_time_of_day(std::chrono::seconds{9 * 3600 + 5 * 60}), "09:05:00");
}

TEST(TimezoneMath, UnknownZonesFallBackToTheOrganisationThenUtc) {
    EXPECT_EQ(find_zone("Mars/Olympus"), nullptr);
    // The first argument wins when it names a zone; an empty one falls back to the second, and
    // both empty give UTC.
    EXPECT_EQ(zone_or_utc("", "Europe/London")->name(), "Europe/London");
    EXPECT_EQ(zone_or_utc("America/Chicago", "Europe/London")->name(), "America/Chicago");
    EXPECT_EQ(zone_or_utc("", "")->name(), "UTC");
}

TEST(InstantText, TheStoredFormReadsLikeEveryOtherForm) {
    struct Case {
        const char* text;
        const char* same_as;  // nullptr: refused
    } cases[] = {
        {"2025-03-01T09:00:00.000Z", "2025-03-01T09:00:00+00:00"},
        {"2025-03-01T09:00:00Z", "2025-03-01T09:00:00+00:00"},
        {"2025-03-01T09:00:59.999Z", "2025-03-01T09:00:59+00:00"},
        {"2024-02-29T23:59:59.000Z", "2024-02-29T23:59:59+00:00"},
        {"2025-02-29T10:00:00.000Z", nullptr},
        {"2025-03-01T24:00:00.000Z", nullptr},
        {"2025-03-01T09:60:00.000Z", nullptr},
        {"2025-03-01X09:00:00.000Z", nullptr},
        {"2025-03-01T09:00:00.0a0Z", nullptr},
    };
    // Each accepted form is compared with the same instant written with an explicit +00:00 offset;
    // the .999 case expects the fraction to be dropped, not rounded up.
    for (const auto& c : cases) {
        auto got = rotaly::zones::parse_instant(c.text);
        // 2024-02-29 is accepted as a leap day while 2025-02-29 is refused.
        if (!c.same_as) {
            EXPECT_FALSE(got) << c.text;
        } else {
            ASSERT_TRUE(got) << c.text;
            EXPECT_EQ(*got, *rotaly::zones::parse_instant(c.same_as)) << c.text;
        }
    }
}
