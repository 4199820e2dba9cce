// The demo schedule: what a person opening the demo should find around today.

#include <date/tz.h>
#include <gtest/gtest.h>

#include <set>

#include "app/app.hpp"
#include "domain/timezone_math.hpp"
#include "support/service_fixture.hpp"

namespace rotaly::testing {
namespace {

// Uses the service fixture as it stands; the demo data comes from seed_demo inside the test.
class DemoScheduleTest : public ServiceTest {};

TEST_F(DemoScheduleTest, SeedsAVariedScheduleAroundToday) {
    auto demo = seed_demo();
    // Today is floored to a UTC day, and the window reaches 22 days either side of it.
    auto today = date::floor<date::days>(zones::now());
    auto from = zones::format_instant(zones::Instant{today - date::days{22}});
    auto to = zones::format_instant(zones::Instant{today + date::days{22}});
    auto shifts = get("/api/shifts?from=" + from + "&to=" + to, demo.scheduler);
    ASSERT_EQ(shifts.status, 200) << shifts;
    std::map<std::string, int> by_status;
    std::set<std::string> series;
    int overnight = 0, open = 0;
    for (const auto& s : shifts.data) {
        ++by_status[s["status"]];
        if (!s["series_id"].is_null()) series.insert(s["series_id"]);
        auto start = *zones::parse_instant(s["start_at"].get<std::string>());
        auto end = *zones::parse_instant(s["end_at"].get<std::string>());
        // One second is taken off the end so a shift ending exactly at midnight is not overnight:
        // 22:00-00:00 gives 23:59:59 on the same day.
        if (date::floor<date::days>(start) !=
            date::floor<date::days>(end - std::chrono::seconds{1}))
            ++overnight;
        if (s["open_for_pickup"] == true) ++open;
    }
    // Each of the five statuses must occur at least once in the window.
    for (const char* status : {"draft", "published", "completed", "missed", "cancelled"})
        EXPECT_GT(by_status[status], 0) << status;
    EXPECT_GE(series.size(), 4u);
    EXPECT_GT(overnight, 0);
    EXPECT_GT(open, 0);
    EXPECT_FALSE(
        get("/api/shifts/segments?from=" + from + "&to=" + to, demo.scheduler).data.empty())
        << "a split shift";
    EXPECT_FALSE(
        get("/api/shifts/assignments?from=" + from + "&to=" + to, demo.scheduler).data.empty());

    auto db = app().pool().acquire();
    // Each of these tables must hold seeded rows, not just the shifts.
    for (const char* table :
         {"pay_rates", "billing_rates", "availability_windows", "clock_events", "no_show_flags"}) {
        auto st = db->prepare(std::string("SELECT COUNT(*) FROM ") + table);
        ASSERT_TRUE(st.step());
        EXPECT_GT(st.integer(0), 0) << table;
    }

    // Every series occurrence keeps its wall-clock start in its own zone.
    auto st = db->prepare(
        "SELECT s.start_at, COALESCE(l.timezone, o.timezone), r.start_time FROM shifts s "
        "JOIN shift_series r ON r.id = s.series_id JOIN organisations o ON o.id = s.org_id "
        "LEFT JOIN locations l ON l.id = s.location_id");
    int checked = 0;
    // Each series occurrence's zone is its location's, falling back to the organisation's;
    // subtracting the local day floor leaves the time of day, compared as text with the series
    // start time.
    while (st.step()) {
        auto zone = zones::find_zone(st.text(1));
        auto local = zones::instant_to_local(zone, *zones::parse_instant(st.text(0)));
        auto tod = zones::format_time_of_day(local - date::floor<date::days>(local));
        EXPECT_EQ(tod, st.text(2)) << st.text(0) << " in " << st.text(1);
        ++checked;
    }
    // More than 90 occurrences must be checked, so an empty join cannot pass.
    EXPECT_GT(checked, 90);

    // The first listed shift must get a non-empty set of recommendations.
    auto recs = get("/api/shifts/" + shifts.data[0]["id"].get<std::string>() + "/recommendations",
                    demo.scheduler);
    EXPECT_EQ(recs.status, 200) << recs;
    EXPECT_FALSE(recs.data.empty());
    auto status = get("/api/onboarding/status", demo.owner).data;
    EXPECT_EQ(status["has_shift"], true);
}

}  // namespace
}  // namespace rotaly::testing
