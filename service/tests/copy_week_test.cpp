// Copy week: manual shifts only, seven days later on the wall clock, no duplicates, and
// assignments carried over unless the person cannot take them.

#include <gtest/gtest.h>

#include "domain/jobs.hpp"
#include "shift_test_support.hpp"

namespace rotaly::testing {
namespace {

// Fixture that always copies the fixed source week starting Monday 3 March 2025 into the week
// starting Monday 10 March 2025, acting as the owner.
class CopyWeekTest : public ShiftServiceTest {
  protected:
    // Background jobs started during a test, such as series occurrences, are waited for first, so
    // none still runs when the parent fixture tears down.
    void TearDown() override {
        jobs::wait_for_all();
        ShiftServiceTest::TearDown();
    }
    // Expects 200 and returns only the response data, so callers check the counts without
    // unwrapping the response.
    json copy(bool with_assignments) {
        auto r = post("/api/shifts/copy-week",
                      {{"source_week_start", "2025-03-03"},
                       {"target_week_start", "2025-03-10"},
                       {"copy_assignments", with_assignments}},
                      owner);
        EXPECT_EQ(r.status, 200) << r;
        return r.data;
    }
    // A UTC window from early Monday 10 March to the start of Monday 17 March: it holds the copied
    // shifts and reaches nowhere near the source week.
    json target_week() {
        return get("/api/shifts?from=2025-03-10T05:00:00Z&to=2025-03-17T04:00:00Z", owner).data;
    }
};

TEST_F(CopyWeekTest, CopiesManualShiftsAsDraftsKeepingWallClockTimesAcrossTheChange) {
    // The zone matters because the copy keeps wall-clock times: a fixed 168-hour step across this
    // change would land an hour late.
    set_org_zone("America/New_York");  // clocks go forward on Sunday 9 March 2025
    auto client = make_client(owner, "Mrs Jones");
    // Published and carrying a client, notes, a break and pickup, so the copy can be checked field
    // by field and seen to fall back to draft.
    auto source =
        shift("2025-03-04T14:00:00.000Z", "2025-03-04T22:00:00.000Z",  // Tue 09:00-17:00 EST
              {{"publish", true},
               {"client_id", client},
               {"notes", "Keys in the safe"},
               {"break_minutes", 30},
               {"open_for_pickup", true}});
    // A cancelled shift in the source week; the single shift created shows it is left behind.
    auto cancelled = shift("2025-03-05T14:00:00.000Z", "2025-03-05T15:00:00.000Z");
    del("/api/shifts/" + cancelled["id"].get<std::string>(), owner,
        json{{"reason", "No longer needed"}});
    // Three daily series occurrences from Monday 3 March; they are not manual shifts, so the copy
    // skips them.
    post("/api/series",
         {{"rrule", "FREQ=DAILY;COUNT=3"},
          {"start_time", "07:00:00"},
          {"end_time", "08:00:00"},
          {"start_date", "2025-03-03"}},
         owner);
    // The series occurrences are made by a job, so they must exist before copying or their
    // skipping would go untested.
    jobs::wait_for_all();

    // The change-set id differs on every run, so it is checked for type and removed before the
    // exact comparison of counts.
    auto out = copy(false);
    EXPECT_TRUE(out["change_set_id"].is_string()) << out;
    out.erase("change_set_id");
    EXPECT_EQ(out, (json{{"shifts_created", 1},
                         {"duplicates_skipped", 0},
                         {"assignments_copied", 0},
                         {"assignments_skipped", 0}}));
    auto week = target_week();
    ASSERT_EQ(week.size(), 1u) << week;
    auto c = week[0];
    // Source 14:00Z is 09:00 EST (UTC-5); the target Tuesday 11 March 09:00 is EDT (UTC-4), so
    // 13:00Z, not 14:00Z.
    EXPECT_EQ(c["start_at"], "2025-03-11T13:00:00.000Z") << "09:00 EDT";
    EXPECT_EQ(c["end_at"], "2025-03-11T21:00:00.000Z");
    EXPECT_EQ(c["status"], "draft");
    EXPECT_EQ(c["client_id"], client);
    EXPECT_EQ(c["notes"], "Keys in the safe");
    EXPECT_EQ(c["break_minutes"], 30);
    EXPECT_EQ(c["open_for_pickup"], true);
    EXPECT_TRUE(c["series_id"].is_null());

    // The target already holds an identical shift, so it counts as a duplicate and nothing new is
    // created.
    auto again = copy(false);
    EXPECT_EQ(again["shifts_created"], 0);
    EXPECT_EQ(again["duplicates_skipped"], 1);
    EXPECT_EQ(target_week().size(), 1u);
}

// Four people on one source shift; each of the last three is kept off the copy for a different
// reason.
TEST_F(CopyWeekTest, AssignmentsSkipInactiveAwayAndDoubleBookedPeople) {
    auto ana = make_staff(owner, "Ana Lopez");
    auto ben = make_staff(owner, "Ben Carter");
    auto cy = make_staff(owner, "Cy Dunn");
    auto dee = make_staff(owner, "Dee Evans");
    auto s = shift("2025-03-04T09:00:00Z", "2025-03-04T17:00:00Z");
    for (const auto& who : {ana, ben, cy, dee})
        ASSERT_EQ(post("/api/shifts/" + s["id"].get<std::string>() + "/assignments",
                       {{"staff_id", who}}, owner)
                      .status,
                  200);
    // Ben becomes inactive after being assigned.
    sql("UPDATE staff SET active = 0 WHERE id = ?1", ben);
    // Approved time off for Cy from 10 to 12 March covers the copied Tuesday.
    sql("INSERT INTO time_off_requests (id, org_id, staff_id, start_date, end_date, kind, status, "
        "created_at) VALUES "
        "('f0000000-0000-4000-8000-000000000001', ?1, ?2, '2025-03-10', '2025-03-12', 'vacation', "
        "'approved', "
        "'2025-01-01T00:00:00.000Z')",
        owner.org_id, cy);
    // Dee already works 12:00-13:00 on 11 March, inside the copied 09:00-17:00.
    auto busy = shift("2025-03-11T12:00:00Z", "2025-03-11T13:00:00Z");
    post("/api/shifts/" + busy["id"].get<std::string>() + "/assignments", {{"staff_id", dee}},
         owner);

    // Only Ana is carried over; Ben, Cy and Dee are the three skipped.
    auto out = copy(true);
    EXPECT_EQ(out["shifts_created"], 1);
    EXPECT_EQ(out["assignments_copied"], 1);
    EXPECT_EQ(out["assignments_skipped"], 3);
    std::string copied_id;
    // The target week also holds the busy shift, so the copy is picked out by its start time.
    for (const auto& c : target_week())
        if (c["start_at"] == "2025-03-11T09:00:00.000Z") copied_id = c["id"];
    ASSERT_FALSE(copied_id.empty());
    auto people = get("/api/shifts/" + copied_id + "/assignments", owner).data;
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0]["staff_id"], ana);
}

TEST_F(CopyWeekTest, RefusesDatesThatAreNotDates) {
    auto r = post("/api/shifts/copy-week",
                  {{"source_week_start", "last week"}, {"target_week_start", "2025-03-10"}}, owner);
    EXPECT_EQ(r.status, 400) << r;
    // The error names the field that failed to parse.
    EXPECT_NE(r.error().find("source_week_start"), std::string::npos);
}

}  // namespace
}  // namespace rotaly::testing
