// Repeating series over HTTP: generation on local wall-clock time across daylight-saving
// changes, the first date, the rolling window, and scoped changes to occurrences.

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "domain/jobs.hpp"
#include "shift_test_support.hpp"
#include "util/time.hpp"

namespace rotaly::testing {
namespace {

using std::chrono::hours;

// Start instants in response order, for comparison with an expected list.
std::vector<std::string> starts(const json& shifts) {
    std::vector<std::string> out;
    for (const auto& s : shifts) out.push_back(s["start_at"]);
    return out;
}

class SeriesApiTest : public ShiftServiceTest {
  protected:
    // Waits for background jobs first, so none is still running when the clock offset is reset and
    // the base fixture tears down.
    void TearDown() override {
        jobs::wait_for_all();
        set_clock_offset_for_tests(std::chrono::milliseconds{0});
        ShiftServiceTest::TearDown();
    }
    // A date `days` from today in UTC (the organisation's zone unless a test changes it).
    static std::string day(int days) {
        // Floors the current instant to its UTC day and adds days. day(0) is today's UTC date and
        // day(-2) is two days earlier.
        return zones::format_date(
            date::year_month_day{date::floor<date::days>(zones::now()) + date::days{days}});
    }
};

TEST_F(SeriesApiTest, NineStaysNineAcrossTheNewYorkSpringChange) {
    // New York is UTC−5 until the spring change on the 9th, then UTC−4. 09:00 local moves from
    // 14:00Z to 13:00Z while staying 09:00 on the wall clock.
    set_org_zone("America/New_York");
    auto made = series({{"rrule", "FREQ=DAILY;COUNT=5"},
                        {"start_time", "09:00:00"},
                        {"end_time", "17:00:00"},
                        {"start_date", "2025-03-07"}},
                       "2025-03-01", "2025-03-31");
    EXPECT_EQ(starts(made),
              (std::vector<std::string>{"2025-03-07T14:00:00.000Z", "2025-03-08T14:00:00.000Z",
                                        "2025-03-09T13:00:00.000Z", "2025-03-10T13:00:00.000Z",
                                        "2025-03-11T13:00:00.000Z"}));
    // 17:00 at UTC−4 is 21:00Z, so the shift stays eight hours on the change day.
    EXPECT_EQ(made[2]["end_at"], "2025-03-09T21:00:00.000Z");
    EXPECT_EQ(made[0]["status"], "draft") << "a series without publish makes drafts";
}

TEST_F(SeriesApiTest, LondonLocationHandlesTheGapAndTheFold) {
    set_org_zone("America/New_York");
    // The location's zone overrides the organisation's, so these occurrences follow London.
    auto london = make_location(owner, "London office", "Europe/London");
    // 01:30 on 30 March does not exist in London (clocks jump 01:00 -> 02:00): it is read with
    // the offset before the jump, so the shift starts at 02:30 BST. On 26 October 01:30 happens
    // twice: the first (BST) one is used.
    auto spring = series({{"rrule", "FREQ=WEEKLY;BYDAY=SU;COUNT=3"},
                          {"start_time", "01:30:00"},
                          {"end_time", "09:00:00"},
                          {"location_id", london},
                          {"start_date", "2025-03-23"},
                          {"publish", true}},
                         "2025-03-01", "2025-04-30");
    // The 23rd is GMT, so 01:30 local is 01:30Z. On the 30th, 01:30 uses the pre-jump offset,
    // becoming 02:30 BST, which is also 01:30Z. In April, BST gives 00:30Z.
    EXPECT_EQ(starts(spring),
              (std::vector<std::string>{"2025-03-23T01:30:00.000Z", "2025-03-30T01:30:00.000Z",
                                        "2025-04-06T00:30:00.000Z"}));
    // 09:00 BST is 08:00Z.
    EXPECT_EQ(spring[1]["end_at"], "2025-03-30T08:00:00.000Z");
    EXPECT_EQ(spring[0]["status"], "published");
    auto autumn = series({{"rrule", "FREQ=DAILY;COUNT=2"},
                          {"start_time", "01:30:00"},
                          {"end_time", "03:00:00"},
                          {"location_id", london},
                          {"start_date", "2025-10-26"}},
                         "2025-10-25", "2025-10-29");
    // In the fold, the first 01:30 (BST) is 00:30Z. The next day is GMT, so 01:30 is 01:30Z.
    EXPECT_EQ(starts(autumn),
              (std::vector<std::string>{"2025-10-26T00:30:00.000Z", "2025-10-27T01:30:00.000Z"}));
    EXPECT_EQ(autumn[0]["end_at"], "2025-10-26T03:00:00.000Z")
        << "03:00 GMT, so the shift is 2.5 hours long";
}

TEST_F(SeriesApiTest, StartsOnTheFirstOccurrenceOnOrAfterTheStartDate) {
    // With a UTC organisation zone, a Monday-only rule starting on a Wednesday begins the
    // following Monday.
    auto from_wednesday = series({{"rrule", "FREQ=WEEKLY;BYDAY=MO;COUNT=2"},
                                  {"start_time", "09:00:00"},
                                  {"end_time", "10:00:00"},
                                  {"start_date", "2025-03-05"}},
                                 "2025-03-01", "2025-03-31");
    EXPECT_EQ(starts(from_wednesday),
              (std::vector<std::string>{"2025-03-10T09:00:00.000Z", "2025-03-17T09:00:00.000Z"}));

    set_org_zone("Pacific/Kiritimati");  // UTC+14: its today is often the UTC tomorrow
    auto* zone = zones::find_zone("Pacific/Kiritimati");
    // Today is taken in Kiritimati's own zone, which can differ from the UTC date.
    auto today = zones::format_date(zones::local_date_of(zone, zones::now()));
    // With no start_date, a window from two days ago to three days ahead covers both the UTC today
    // and the zone's today.
    auto from_today = series(
        {{"rrule", "FREQ=DAILY;COUNT=1"}, {"start_time", "12:00:00"}, {"end_time", "13:00:00"}},
        day(-2), day(3));
    ASSERT_EQ(from_today.size(), 1u);
    auto local_day =
        zones::format_date(zones::local_date_of(zone, instant(from_today[0]["start_at"])));
    EXPECT_EQ(local_day, today)
        << "without a start date the series starts today in the organisation's zone";

    // A calendar date that does not exist must be refused with 400.
    auto bad = post("/api/series",
                    {{"rrule", "FREQ=DAILY"},
                     {"start_time", "09:00:00"},
                     {"end_time", "10:00:00"},
                     {"start_date", "2025-02-30"}},
                    owner);
    EXPECT_EQ(bad.status, 400) << bad;
}

TEST_F(SeriesApiTest, RefusesSeriesItCannotGenerate) {
    // Each case breaks one rule: equal times, an unsupported frequency, a missing rule, an
    // unparsable time, a zero minimum or segments that leave a gap.
    struct Case {
        const char* label;
        json body;
    } cases[] = {
        {"equal times",
         {{"rrule", "FREQ=DAILY"}, {"start_time", "09:00:00"}, {"end_time", "09:00:00"}}},
        {"hourly rule",
         {{"rrule", "FREQ=HOURLY"}, {"start_time", "09:00:00"}, {"end_time", "10:00:00"}}},
        {"no rule", {{"start_time", "09:00:00"}, {"end_time", "10:00:00"}}},
        {"bad time", {{"rrule", "FREQ=DAILY"}, {"start_time", "9am"}, {"end_time", "10:00:00"}}},
        {"min staff 0",
         {{"rrule", "FREQ=DAILY"},
          {"start_time", "09:00:00"},
          {"end_time", "10:00:00"},
          {"min_staff", 0}}},
        {"segments with a gap",
         {{"rrule", "FREQ=DAILY"},
          {"start_time", "09:00:00"},
          {"end_time", "17:00:00"},
          {"segments",
           {{{"service_type_id", "x"}, {"start_time", "09:00:00"}, {"end_time", "12:00:00"}},
            {{"service_type_id", "x"}, {"start_time", "13:00:00"}, {"end_time", "17:00:00"}}}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(post("/api/series", c.body, owner).status, 400) << c.label;
}

TEST_F(SeriesApiTest, OvernightOccurrencesCarryBreaksAndSegmentsAndTheJobNotifies) {
    auto a = make_service_type(owner, "Sleep-in");
    auto b = make_service_type(owner, "Waking night");
    // The segments wrap past midnight like the shift: 22→02 then 02→06.
    json segs = {{{"service_type_id", a}, {"start_time", "22:00:00"}, {"end_time", "02:00:00"}},
                 {{"service_type_id", b}, {"start_time", "02:00:00"}, {"end_time", "06:00:00"}}};
    auto made = series({{"rrule", "FREQ=DAILY;COUNT=2"},
                        {"start_time", "22:00:00"},
                        {"end_time", "06:00:00"},
                        {"start_date", "2025-06-01"},
                        {"break_minutes", 20},
                        {"segments", segs}},
                       "2025-06-01", "2025-06-05");
    ASSERT_EQ(made.size(), 2u);
    // The organisation is in UTC here, so the second occurrence starts at 22:00Z on the 2nd and
    // ends 06:00Z the next day.
    EXPECT_EQ(made[1]["start_at"], "2025-06-02T22:00:00.000Z");
    EXPECT_EQ(made[1]["end_at"], "2025-06-03T06:00:00.000Z");
    for (const auto& s : made) {
        EXPECT_EQ(s["break_minutes"], 20);
        auto g = get("/api/shifts/" + s["id"].get<std::string>() + "/segments", owner).data;
        ASSERT_EQ(g.size(), 2u);
        EXPECT_EQ(g[0]["service_type_id"], a);
        // The first segment, 22:00 to 02:00, must be four hours after the occurrence's start.
        EXPECT_EQ(instant(g[0]["end_at"]) - instant(s["start_at"]), hours{4});
    }
    // The generation job leaves a notification for the owner, expected first in the list.
    auto bell = get("/api/notifications", owner).data;
    ASSERT_FALSE(bell.empty());
    EXPECT_EQ(bell[0]["title"], "Recurring shifts created");
}

TEST_F(SeriesApiTest, AnEndlessSeriesFillsNinetyDaysAndTheMinuteTickTopsItUp) {
    // With no COUNT or UNTIL the series is endless, and generation is limited by its rolling
    // window.
    auto made =
        series({{"rrule", "FREQ=DAILY"}, {"start_time", "09:00:00"}, {"end_time", "10:00:00"}},
               day(-1), day(120));
    // 91 is today plus 90 days.
    EXPECT_EQ(made.size(), 91u) << "today and the next 90 days";
    // With the clock ten days ahead, one tick extends the window to 100 days past the real today.
    set_clock_offset_for_tests(std::chrono::hours{24 * 10});
    app().ticker().run_once(app());
    // The offset is reset before querying, so day() refers to the real today again.
    set_clock_offset_for_tests(std::chrono::milliseconds{0});
    json all = json::array();
    // Only this series' shifts are counted. series_id comes from the fixture.
    for (const auto& s : get("/api/shifts?from=" + day(-1) + "&to=" + day(120), owner).data)
        if (s["series_id"] == series_id) all.push_back(s);
    // 101 occurrences cover day(0) through day(100).
    EXPECT_EQ(all.size(), 101u);
    EXPECT_EQ(all.back()["start_at"], day(100) + "T09:00:00.000Z");
}

TEST_F(SeriesApiTest, TheMinuteTickFinishesAJobARestartLeftRunning) {
    // Simulates a restart: a series row and a job marked running are inserted directly, with no
    // shifts generated.
    sql("INSERT INTO shift_series (id, org_id, rrule, anchor_date, start_time, end_time, "
        "created_by, created_at, "
        "updated_at) VALUES ('5e000000-0000-4000-8000-000000000001', ?1, 'FREQ=DAILY;COUNT=3', ?2, "
        "'09:00:00', "
        "'10:00:00', ?3, ?4, ?4)",
        owner.org_id, day(1), owner.user_id, at(now() - std::chrono::minutes{10}));
    sql("INSERT INTO jobs (id, org_id, kind, status, subject_id, created_by, created_at) VALUES "
        "('10b00000-0000-4000-8000-000000000001', ?1, 'series_generation', 'running', "
        "'5e000000-0000-4000-8000-000000000001', ?2, ?3)",
        owner.org_id, owner.user_id, at(now() - std::chrono::minutes{10}));
    // A single tick must pick up the stale running job and finish it.
    app().ticker().run_once(app());
    EXPECT_EQ(get("/api/jobs/10b00000-0000-4000-8000-000000000001", owner).data["status"],
              "completed");
    // COUNT=3 starting tomorrow produces three shifts inside the ten-day query.
    EXPECT_EQ(get("/api/shifts?from=" + day(0) + "&to=" + day(10), owner).data.size(), 3u);
    EXPECT_EQ(get("/api/notifications", owner).data[0]["title"], "Recurring shifts created");
}

// A daily 09:00 series from two days ago: two past occurrences, then today and onwards.
class ScopedSeriesTest : public SeriesApiTest {
  protected:
    // Eight daily occurrences, day(-2) through day(5). The creation window day(-3)..day(10) holds
    // all of them.
    void SetUp() override {
        SeriesApiTest::SetUp();
        made = series({{"rrule", "FREQ=DAILY;COUNT=8"},
                       {"start_time", "09:00:00"},
                       {"end_time", "10:00:00"},
                       {"start_date", day(-2)}},
                      day(-3), day(10));
        ASSERT_EQ(made.size(), 8u);
    }
    // The occurrence id at an index in creation order. Index 0 is day(-2).
    std::string id(int index) const { return made[static_cast<std::size_t>(index)]["id"]; }
    // Fetches the shift's current state, not the state recorded at creation.
    json now_of(int index) { return get("/api/shifts/" + id(index), owner).data; }
    // Occurrence index for a day offset: day(-2) is index 0.
    static int at_day(int offset) { return offset + 2; }
    // index − 2 turns an occurrence index back into its day offset. The times are written as UTC,
    // matching the default organisation zone.
    json edit(int index, const std::string& start_tod, const std::string& end_tod) {
        std::string d = day(index - 2);
        return {{"start_at", d + "T" + start_tod + ".000Z"},
                {"end_at", d + "T" + end_tod + ".000Z"}};
    }
    json made;
};

TEST_F(ScopedSeriesTest, EditScopesReachTheChosenFutureOccurrencesOnly) {
    // this_only moves occurrence day 3 alone, and day 4 keeps 09:00.
    auto body = edit(at_day(3), "11:00:00", "12:30:00");
    body["scope"] = "this_only";
    ASSERT_EQ(put("/api/shifts/" + id(at_day(3)), body, owner).status, 204);
    EXPECT_EQ(now_of(at_day(3))["start_at"], day(3) + "T11:00:00.000Z");
    EXPECT_EQ(now_of(at_day(4))["start_at"], day(4) + "T09:00:00.000Z");

    // this_and_future from day 2 moves days 2–5 and copies the notes. Day 1 is untouched.
    body = edit(at_day(2), "13:00:00", "15:00:00");
    body["scope"] = "this_and_future";
    body["notes"] = "Moved to the afternoon";
    ASSERT_EQ(put("/api/shifts/" + id(at_day(2)), body, owner).status, 204);
    EXPECT_EQ(now_of(at_day(1))["start_at"], day(1) + "T09:00:00.000Z")
        << "earlier occurrences stay";
    for (int d = 2; d <= 5; ++d) {
        auto s = now_of(at_day(d));
        EXPECT_EQ(s["start_at"], day(d) + "T13:00:00.000Z") << d;
        EXPECT_EQ(s["end_at"], day(d) + "T15:00:00.000Z") << d;
        EXPECT_EQ(s["notes"], "Moved to the afternoon") << d;
    }

    // all_in_series acting on a past occurrence changes that shift and every future one. The other
    // past occurrence, day(−1), stays as it was.
    body = edit(at_day(-2), "07:00:00", "08:00:00");
    body["scope"] = "all_in_series";
    ASSERT_EQ(put("/api/shifts/" + id(0), body, owner).status, 204);
    EXPECT_EQ(now_of(0)["start_at"], day(-2) + "T07:00:00.000Z") << "the shift acted on changes";
    EXPECT_EQ(now_of(1)["start_at"], day(-1) + "T09:00:00.000Z") << "past occurrences never change";
    EXPECT_EQ(now_of(at_day(5))["start_at"], day(5) + "T07:00:00.000Z");
}

TEST_F(ScopedSeriesTest, SeriesDeleteNamesTheLastShiftWithActivityAndCapsTheRule) {
    // Payroll approvals on days 3 and 4 give those shifts activity, which blocks deleting them.
    for (int d : {3, 4})
        ASSERT_EQ(post("/api/shifts/approve",
                       {{"shift_ids", {id(at_day(d))}}, {"approval_type", "payroll"}}, owner)
                      .status,
                  200);
    // A this_and_future delete from day 1 would reach the approved shifts, so it is refused with
    // 409.
    auto refused = del("/api/shifts/" + id(at_day(1)), owner,
                       json{{"scope", "this_and_future"}, {"mode", "delete"}});
    EXPECT_EQ(refused.status, 409) << refused;
    auto last = zones::parse_date(day(4));
    // The error must name the last shift with activity, day 4, by its day of the month with spaces
    // around it, and by its 09:00 start.
    std::string day_of_month = std::to_string(static_cast<unsigned>(last->day()));
    EXPECT_NE(refused.error().find(" " + day_of_month + " "), std::string::npos)
        << "names the later shift: " << refused;
    EXPECT_NE(refused.error().find("09:00"), std::string::npos) << refused;
    EXPECT_EQ(now_of(at_day(2)).value("status", ""), "draft") << "a refused delete removes nothing";

    // Deleting from day 5, after the last shift with activity, is allowed. Day 4 survives as a
    // draft.
    auto ok = del("/api/shifts/" + id(at_day(5)), owner,
                  json{{"scope", "this_and_future"}, {"mode", "delete"}});
    ASSERT_EQ(ok.status, 204) << ok;
    EXPECT_EQ(get("/api/shifts/" + id(at_day(5)), owner).status, 404);
    EXPECT_EQ(now_of(at_day(4))["status"], "draft");

    // Reads the stored rule directly. COUNT=8 has been replaced by an UNTIL at the end of day 4 in
    // UTC.
    auto db = app().pool().acquire();
    auto st = db->prepare("SELECT rrule FROM shift_series WHERE id = ?1");
    st.bind_all(series_id);
    ASSERT_TRUE(st.step());
    auto capped = zones::parse_date(day(4));
    char until[32];
    std::snprintf(until, sizeof until, "UNTIL=%04d%02u%02uT235959Z",
                  static_cast<int>(capped->year()), static_cast<unsigned>(capped->month()),
                  static_cast<unsigned>(capped->day()));
    EXPECT_EQ(st.text(0), std::string("FREQ=DAILY;") + until);
    // Even when the window is regenerated from scratch, the removed tail stays removed.
    sql("UPDATE shift_series SET generated_through = ?1 WHERE id = ?2", day(4), series_id);
    app().ticker().run_once(app());
    EXPECT_EQ(get("/api/shifts/" + id(at_day(4)), owner).status, 200);
    json left = json::array();
    for (const auto& s : get("/api/shifts?from=" + day(-3) + "&to=" + day(10), owner).data)
        if (s["series_id"] == series_id) left.push_back(s);
    // Seven occurrences remain: day(-2) through day(4).
    EXPECT_EQ(left.size(), 7u);
}

TEST_F(ScopedSeriesTest, CancellingWithAScopeKeepsRecordsAndSkipsThePast) {
    // Without mode "delete" the scoped call cancels rather than removes, keeping each record with
    // its reason. The past occurrences stay drafts.
    auto r = del("/api/shifts/" + id(at_day(3)), owner,
                 json{{"scope", "all_in_series"}, {"reason", "Client moved"}});
    ASSERT_EQ(r.status, 204) << r;
    EXPECT_EQ(now_of(1)["status"], "draft");
    for (int d = 1; d <= 5; ++d) {
        auto s = now_of(at_day(d));
        EXPECT_EQ(s["status"], "cancelled") << d;
        EXPECT_EQ(s["cancellation_reason"], "Client moved") << d;
    }
}

TEST_F(ScopedSeriesTest, AssigningAcrossTheSeriesSkipsPastHeldAndCancelledOccurrences) {
    auto ana = make_staff(owner, "Ana Lopez");
    // Ana already holds day 4, and day 5 is cancelled before the series-wide assignment.
    ASSERT_EQ(
        post("/api/shifts/" + id(at_day(4)) + "/assignments", {{"staff_id", ana}}, owner).status,
        200);
    ASSERT_EQ(del("/api/shifts/" + id(at_day(5)), owner, json{{"scope", "this_only"}}).status, 204);
    // all_in_series skips the two past occurrences, the held day 4 and the cancelled day 5, and
    // assigns days 1–3.
    auto r = post("/api/shifts/" + id(at_day(2)) + "/assignments",
                  {{"staff_id", ana}, {"scope", "all_in_series"}}, owner);
    ASSERT_EQ(r.status, 200) << r;
    auto holds = [&](int index) {
        return !get("/api/shifts/" + id(index) + "/assignments", owner).data.empty();
    };
    EXPECT_FALSE(holds(0));
    EXPECT_FALSE(holds(1));
    for (int d = 1; d <= 4; ++d) EXPECT_TRUE(holds(at_day(d))) << d;
    EXPECT_FALSE(holds(at_day(5))) << "cancelled occurrences are left alone";
    // Exactly one assignment on day 4 shows that the held occurrence was not assigned twice.
    EXPECT_EQ(get("/api/shifts/" + id(at_day(4)) + "/assignments", owner).data.size(), 1u);

    // Removing from day 3 with this_and_future clears days 3 and 4 and keeps day 2.
    ASSERT_EQ(del("/api/shifts/" + id(at_day(3)) + "/assignments/" + ana + "?scope=this_and_future",
                  owner)
                  .status,
              204);
    EXPECT_TRUE(holds(at_day(2)));
    EXPECT_FALSE(holds(at_day(3)));
    EXPECT_FALSE(holds(at_day(4)));
}

TEST_F(ScopedSeriesTest, PublishingWithAScopeTouchesTheChosenDraftsOnly) {
    // Publishing from day 3 with this_and_future publishes days 3–5 and leaves day 2 a draft.
    ASSERT_EQ(
        post("/api/shifts/" + id(at_day(3)) + "/publish", {{"scope", "this_and_future"}}, owner)
            .status,
        204);
    EXPECT_EQ(now_of(at_day(2))["status"], "draft");
    for (int d = 3; d <= 5; ++d) EXPECT_EQ(now_of(at_day(d))["status"], "published") << d;
    ASSERT_EQ(post("/api/shifts/" + id(at_day(1)) + "/publish", json::object(), owner).status, 204);
    EXPECT_EQ(now_of(at_day(1))["status"], "published");
    EXPECT_EQ(now_of(at_day(2))["status"], "draft") << "no scope means this shift only";
}

}  // namespace
}  // namespace rotaly::testing
