/*
 * Tests the rules for splitting a shift into service-type segments. validate takes instants and
 * accepts an empty list, or spans of two or more that tile the shift window exactly and in order,
 * each with a service type and non-zero length. validate_times applies the same idea to times of
 * day, where a later time may wrap past midnight. for_occurrence places times of day on a date in
 * a zone, and to_times_of_day turns them back. Both validators return a value only when they
 * refuse.
 */
#include "domain/segments.hpp"

#include <gtest/gtest.h>

using namespace rotaly;
using std::chrono::hours;

namespace {

// Dereferences the parse result unchecked, so only well-formed literals may be passed.
zones::Instant at(const char* iso) {
    return *zones::parse_instant(iso);
}

}  // namespace

TEST(Segments, MustCoverTheWindowExactlyInOrder) {
    auto s = at("2025-06-02T09:00:00Z"), m = at("2025-06-02T13:00:00Z"),
         e = at("2025-06-02T17:00:00Z");
    // Each case pairs spans with whether validate should accept them.
    struct Case {
        const char* label;
        std::vector<segments::Span> spans;
        bool ok;
    } cases[] = {
        {"no segments means not split", {}, true},
        {"two segments tile the window", {{"a", s, m}, {"b", m, e}}, true},
        {"a single segment is not a split", {{"a", s, e}}, false},
        {"gap between segments", {{"a", s, m}, {"b", m + hours{1}, e}}, false},
        {"overlap between segments", {{"a", s, m + hours{1}}, {"b", m, e}}, false},
        {"starts after the shift", {{"a", s + hours{1}, m}, {"b", m, e}}, false},
        {"ends before the shift", {{"a", s, m}, {"b", m, e - hours{1}}}, false},
        {"out of order", {{"b", m, e}, {"a", s, m}}, false},
        {"zero-length segment", {{"a", s, m}, {"b", m, m}, {"c", m, e}}, false},
        {"segment without a service type", {{"a", s, m}, {"", m, e}}, false},
    };
    // No value means accepted, hence the negation compared with ok.
    for (const auto& c : cases)
        EXPECT_EQ(!segments::validate(c.spans, s, e).has_value(), c.ok) << c.label;
}

TEST(Segments, TimesOfDayChainForwardAcrossMidnight) {
    using std::chrono::seconds;
    auto t = [](int h) { return seconds{h * 3600}; };
    // 22→2 then 2→6 is accepted because each boundary chains forward across midnight.
    EXPECT_FALSE(
        segments::validate_times({{"a", t(22), t(2)}, {"b", t(2), t(6)}}, t(22), t(6)).has_value());
    // A zero-length middle segment (12→12) is refused. The next check refuses a one-hour gap
    // between 13 and 14.
    EXPECT_TRUE(segments::validate_times(
                    {{"a", t(9), t(12)}, {"b", t(12), t(12)}, {"c", t(12), t(17)}}, t(9), t(17))
                    .has_value());
    EXPECT_TRUE(segments::validate_times({{"a", t(9), t(13)}, {"b", t(14), t(17)}}, t(9), t(17))
                    .has_value());
}

TEST(Segments, OvernightOccurrencePutsLaterBoundariesOnTheNextDay) {
    using std::chrono::seconds;
    auto* ny = zones::find_zone("America/New_York");
    // New York is UTC−4 in summer. 22:00 on the 1st is 02:00Z on the 2nd. Boundaries after
    // midnight move to the next day: 02:00 is 06:00Z and 06:00 is 10:00Z.
    auto spans = segments::for_occurrence(
        {{"a", seconds{22 * 3600}, seconds{2 * 3600}}, {"b", seconds{2 * 3600}, seconds{6 * 3600}}},
        ny, *zones::parse_date("2025-06-01"));
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(zones::format_instant(spans[0].start), "2025-06-02T02:00:00.000Z");
    EXPECT_EQ(zones::format_instant(spans[0].end), "2025-06-02T06:00:00.000Z");
    EXPECT_EQ(zones::format_instant(spans[1].end), "2025-06-02T10:00:00.000Z");
    // Converting back to local times recovers the original 22:00 start and 06:00 end.
    auto back = segments::to_times_of_day(spans, ny);
    EXPECT_EQ(back[0].start_time.count(), 22 * 3600);
    EXPECT_EQ(back[1].end_time.count(), 6 * 3600);
}
