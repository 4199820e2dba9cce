// Dashboard layouts, the money figures, the reports: what counts, how it is priced and
// bucketed, who may ask, and what a bad request gets.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "shift_test_support.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::testing {
namespace {

// Fixture whose helpers write rows straight into the database through sql(), bypassing the API's
// own checks, so any status, past or future time, segment or series link can be set up and then
// read back through get() and put(). pay and bill always write for the owner's organisation;
// put_shift can target another one through of.
class InsightTest : public ShiftServiceTest {
  protected:
    // Stores a shift directly (any status, any time, past or future) and answers its id.
    std::string put_shift(const std::string& start, const std::string& end,
                          const std::string& status = "published",
                          const std::optional<std::string>& service_type = std::nullopt,
                          const std::optional<std::string>& client = std::nullopt,
                          const std::vector<std::string>& staff = {},
                          const std::optional<std::string>& location = std::nullopt,
                          const Member* of = nullptr) {
        auto id = new_id();
        // A null of means the owner's organisation; the assignment rows below reuse this org, so a
        // shift and its staff never belong to different organisations.
        const auto& org = of ? of->org_id : owner.org_id;
        // ?9 is bound once and fills both created_at and updated_at; the optional columns take
        // whatever the caller passed, nullopt included, which is how a shift without service type,
        // client or location is stored.
        sql("INSERT INTO shifts (id, org_id, start_at, end_at, status, service_type_id, "
            "client_id, location_id, created_at, updated_at) VALUES "
            "(?1,?2,?3,?4,?5,?6,?7,?8,?9,?9)",
            id, org, start, end, status, service_type, client, location, now_iso());
        // One assignment row per staff id; an empty list leaves the shift unstaffed, which the
        // unfilled-shift and variance reports depend on.
        for (const auto& s : staff)
            sql("INSERT INTO shift_assignments (id, org_id, shift_id, staff_id, created_at) "
                "VALUES (?1,?2,?3,?4,?5)",
                new_id(), org, id, s, now_iso());
        return id;
    }
    // A pay rate for one staff member on one skill, in force from the given date; a later row for
    // the same pair takes over for shifts whose rate date is on or after its date, as the pay-rise
    // cases show.
    void pay(const std::string& staff, const std::string& skill, double rate,
             const std::string& from) {
        sql("INSERT INTO pay_rates (id, org_id, staff_id, skill_id, rate, effective_date, "
            "created_at) VALUES (?1,?2,?3,?4,?5,?6,?7)",
            new_id(), owner.org_id, staff, skill, rate, from, now_iso());
    }
    // A nullopt client gives the service type's default billing rate; a client id gives that
    // client's own rate, which the costing cases expect to win over the default.
    void bill(const std::string& type, const std::optional<std::string>& client, double rate,
              const std::string& from) {
        sql("INSERT INTO billing_rates (id, org_id, service_type_id, client_id, rate, "
            "effective_date, created_at) VALUES (?1,?2,?3,?4,?5,?6,?7)",
            new_id(), owner.org_id, type, client, rate, from, now_iso());
    }
    // Values are pasted in verbatim, with no escaping, so the bad-range cases can send malformed
    // text as it stands.
    static std::string range(const std::string& from, const std::string& to) {
        return "?from=" + from + "&to=" + to;
    }
    // Rounds the total to cents so float noise cannot break EXPECT_DOUBLE_EQ: 0.1 + 0.2 is
    // 0.30000000000000004, times 100 rounds to 30, divided by 100 gives 0.3.
    static double sum(const json& list, const char* key) {
        double s = 0;
        for (const auto& x : list) s += x[key].get<double>();
        return std::round(s * 100) / 100;
    }
};

// One rule per row: a single shift on its own day, its revenue and cost as the time series
// and the summary report them.
TEST_F(InsightTest, costing_prices_each_shift_by_the_rules) {
    auto care = make_skill(owner, "Care");
    auto nursing = make_skill(owner, "Nursing");
    auto visit = make_service_type(owner, "Visit", std::nullopt, {care});
    auto nurse_visit = make_service_type(owner, "Nurse visit", std::nullopt, {nursing});
    auto both = make_service_type(owner, "Complex visit", std::nullopt, {care, nursing});
    auto admin = make_service_type(owner, "Admin");
    auto own_rate = make_client(owner, "Alder");
    auto plain = make_client(owner, "Birch");
    // Ann has only Care, Bob only Nursing, Cy no skill and Dee both, so each person drives a
    // different branch of the pay-rate choice.
    auto ann = make_staff(owner, "Ann", {care});
    auto bob = make_staff(owner, "Bob", {nursing});
    auto cy = make_staff(owner, "Cy");
    auto dee = make_staff(owner, "Dee", {care, nursing});
    // Only the last case uses this location, so its zone, not UTC, decides which pay rate is in
    // force.
    auto auckland = make_location(owner, "Harbour", "Pacific/Auckland");
    pay(ann, care, 20, "2030-01-01");
    pay(ann, care, 22, "2030-03-01");  // a pay rise
    pay(bob, nursing, 30, "2030-01-01");
    pay(dee, care, 20, "2030-01-01");
    pay(dee, nursing, 25, "2030-01-01");
    // Visit is billed 40 by default and 50 for Alder; Nurse visit 60 and Complex visit 70.
    bill(visit, std::nullopt, 40, "2030-01-01");
    bill(visit, own_rate, 50, "2030-01-01");
    bill(nurse_visit, std::nullopt, 60, "2030-01-01");
    bill(both, std::nullopt, 70, "2030-01-01");
    bill(admin, std::nullopt, 10, "2030-04-01");  // not yet in force

    // make receives 09:00 and 12:00 UTC on the case's day, and revenue and cost are what that day
    // alone must show; distinct days keep the cases from adding to each other.
    struct Case {
        const char* label;
        std::string day;
        std::function<void(const std::string& start, const std::string& end)> make;
        double revenue;
        double cost;
    };
    // Each shift lasts 3 hours, so every figure is 3 × rate: default Visit 120, Alder 150, Ann's
    // Care 60 before 1 March and 66 after, Bob's highest 30 gives 90, Dee's Nursing 25 beats her
    // Care 20 for 75, Ann plus Bob 60 + 90 = 150.
    std::vector<Case> cases = {
        {"default billing rate, pay for the required skill", "2030-02-04",
         [&](auto a, auto b) { put_shift(a, b, "published", visit, plain, {ann}); }, 120, 60},
        {"the client's own rate beats the default", "2030-02-05",
         [&](auto a, auto b) { put_shift(a, b, "published", visit, own_rate, {ann}); }, 150, 60},
        {"the rate in force on the start date", "2030-03-04",
         [&](auto a, auto b) { put_shift(a, b, "published", visit, plain, {ann}); }, 120, 66},
        {"no rate for the required skill: the person's highest overall", "2030-02-06",
         [&](auto a, auto b) { put_shift(a, b, "published", visit, plain, {bob}); }, 120, 90},
        {"several required skills match: the highest", "2030-02-07",
         [&](auto a, auto b) { put_shift(a, b, "published", both, plain, {dee}); }, 210, 75},
        {"no pay rate at all: 0", "2030-02-08",
         [&](auto a, auto b) { put_shift(a, b, "published", visit, plain, {cy}); }, 120, 0},
        {"no billing rate yet in force: 0", "2030-02-11",
         [&](auto a, auto b) { put_shift(a, b, "published", admin, plain, {ann}); }, 0, 60},
        {"no service type: no revenue", "2030-02-12",
         [&](auto a, auto b) { put_shift(a, b, "published", std::nullopt, plain, {ann}); }, 0, 60},
        {"two people: each is paid", "2030-02-13",
         [&](auto a, auto b) {
             put_shift(a, b, "published", visit, plain, {ann, bob});
         },
         120, 150},
        {"a draft counts", "2030-02-14",
         [&](auto a, auto b) { put_shift(a, b, "draft", visit, plain, {ann}); }, 120, 60},
        {"a cancelled shift counts nowhere", "2030-02-15",
         [&](auto a, auto b) { put_shift(a, b, "cancelled", visit, plain, {ann}); }, 0, 0},
        {"split: each segment priced with its own type", "2030-02-18",
         [&](auto a, auto b) {
             // Two segments share ?6 as the first one's end and the second one's start, so
             // together they cover the shift with no gap or overlap.
             auto id = put_shift(a, b, "published", visit, plain, {ann});
             // With a at 09:00 this gives 09:00–11:00 as Visit and 11:00–12:00 as Nurse visit.
             auto mid = at(instant(a) + std::chrono::hours{2});
             sql("INSERT INTO shift_segments (id, org_id, shift_id, service_type_id, start_at, "
                 "end_at) VALUES (?1,?2,?3,?4,?5,?6), (?7,?2,?3,?8,?6,?9)",
                 new_id(), owner.org_id, id, visit, a, mid, new_id(), nurse_visit, b);
         },
         // 2 h × 40 + 1 h × 60; Ann: 2 h × 20 on Care, 1 h × 20 (her highest) on Nursing
         140, 60},
        {"the rate date is the start's date in the shift's zone", "2030-02-28",
         [&](auto, auto) {
             // 12:00 UTC on 28 Feb is 01:00 on 1 March in Auckland: the pay rise applies.
             put_shift("2030-02-28T12:00:00.000Z", "2030-02-28T15:00:00.000Z", "published", visit,
                       plain, {ann}, auckland);
         },
         120, 66},
    };
    // The cases share one database; because each shift sits on its own day and the query covers
    // only that day, shifts left by earlier cases stay out of later readings.
    for (const auto& c : cases) {
        auto start = c.day + "T09:00:00.000Z";
        auto end = c.day + "T12:00:00.000Z";
        c.make(start, end);
        // Midnight to 23:59:59 UTC on the case's day, so the series holds a single day bucket.
        auto q = range(c.day + "T00:00:00.000Z", c.day + "T23:59:59.000Z");
        auto series = get("/api/financial/timeseries" + q + "&bucket=day", owner);
        ASSERT_EQ(series.status, 200) << c.label << " " << series;
        // Exactly one bucket even when nothing counts: the cancelled case still gets a day entry,
        // with 0 revenue and 0 cost.
        ASSERT_EQ(series.data.size(), 1u) << c.label << " " << series;
        EXPECT_DOUBLE_EQ(series.data[0]["revenue"].get<double>(), c.revenue) << c.label;
        EXPECT_DOUBLE_EQ(series.data[0]["cost"].get<double>(), c.cost) << c.label;
        auto summary = get("/api/financial/summary" + q, owner);
        ASSERT_EQ(summary.status, 200) << c.label << " " << summary;
        // The summary must agree with the series three ways; in the no-service-type case the shift
        // still has to land in some by_service row for its 60 of cost to add up there.
        EXPECT_DOUBLE_EQ(sum(summary.data["by_service"], "revenue"), c.revenue) << c.label;
        EXPECT_DOUBLE_EQ(sum(summary.data["by_service"], "cost"), c.cost) << c.label;
        EXPECT_DOUBLE_EQ(sum(summary.data["by_staff"], "cost"), c.cost) << c.label;
    }

    // Over the whole range the breakdowns add up to the series, largest first.
    auto q = range("2030-02-01T00:00:00.000Z", "2030-03-31T23:59:59.000Z");
    auto series = get("/api/financial/timeseries" + q + "&bucket=month", owner).data;
    auto summary = get("/api/financial/summary" + q, owner).data;
    ASSERT_EQ(series.size(), 2u) << series;
    // Over both months, after every case has added its shift, staff cost and service revenue must
    // still total what the month buckets total.
    EXPECT_DOUBLE_EQ(sum(summary["by_staff"], "cost"), sum(series, "cost"));
    EXPECT_DOUBLE_EQ(sum(summary["by_service"], "revenue"), sum(series, "revenue"));
    ASSERT_GE(summary["by_client"].size(), 2u);
    // Birch is on every shift except the one billed at Alder's own rate, so it has to come first
    // in a largest-first list.
    EXPECT_EQ(summary["by_client"][0]["name"], "Birch");
    // Staff rows must never rise in cost from one row to the next.
    for (std::size_t i = 1; i < summary["by_staff"].size(); ++i)
        EXPECT_GE(summary["by_staff"][i - 1]["cost"].get<double>(),
                  summary["by_staff"][i]["cost"].get<double>());
}

// Periods are the organisation's days, Monday weeks and months, on both sides of UTC and
// across a clock change; a shift belongs to the period of its start only.
TEST_F(InsightTest, buckets_follow_the_organisations_calendar) {
    // A single rate of 10 per hour, in force well before every case, so each bucket's revenue is
    // 10 × the hours of the shifts that start in it.
    auto visit = make_service_type(owner, "Visit");
    bill(visit, std::nullopt, 10, "2020-01-01");
    // Whole vectors of (bucket, revenue) pairs are compared, so a missing, extra or misordered
    // bucket fails the case as well.
    struct Case {
        const char* label;
        const char* zone;
        std::string from, to, bucket;
        std::vector<std::pair<std::string, std::string>> shifts;  // start, end (UTC)
        std::vector<std::pair<std::string, double>> expected;     // bucket, revenue
    };
    // New York's range runs from midnight EST on 9 March to 23:59:59 EDT on the 10th: the hour at
    // 23:30 local on the 9th gives that day 10, the half hour on the 10th gives 5. Auckland: 18:00
    // UTC on 6 April is 06:00 on the 7th at +12, so that day gets 2 h × 10 = 20.
    std::vector<Case> cases = {
        {"west of UTC: a late evening belongs to its local day",
         "America/New_York",
         "2030-03-09T05:00:00.000Z",
         "2030-03-11T03:59:59.000Z",
         "day",
         // 23:30 on 9 March local (EST); the clocks go forward on 10 March
         {{"2030-03-10T04:30:00.000Z", "2030-03-10T05:30:00.000Z"},
          {"2030-03-11T03:00:00.000Z", "2030-03-11T03:30:00.000Z"}},  // 23:00 EDT on the 10th
         {{"2030-03-09", 10}, {"2030-03-10", 5}}},
        {"east of UTC: an early morning belongs to its local day",
         "Pacific/Auckland",
         "2030-04-05T11:00:00.000Z",
         "2030-04-08T11:59:59.000Z",
         "day",
         // 06:00 on 7 April in Auckland after the clocks went back (NZST, +12)
         {{"2030-04-06T18:00:00.000Z", "2030-04-06T20:00:00.000Z"}},
         {{"2030-04-06", 0}, {"2030-04-07", 20}, {"2030-04-08", 0}}},
        {"a night shift counts once, in the week of its start",
         "UTC",
         "2030-06-02T00:00:00.000Z",
         "2030-06-16T23:59:59.000Z",
         "week",
         {{"2030-06-09T22:00:00.000Z", "2030-06-10T06:00:00.000Z"}},  // Sunday night
         {{"2030-05-27", 0}, {"2030-06-03", 80}, {"2030-06-10", 0}}},
        {"months: every month the range touches, empty ones as 0",
         "Europe/London",
         "2030-09-30T23:00:00.000Z",
         "2030-12-01T00:30:00.000Z",
         "month",
         {{"2030-10-31T23:30:00.000Z", "2030-11-01T00:30:00.000Z"}},  // after BST ends: Oct 31
         {{"2030-10-01", 10}, {"2030-11-01", 0}, {"2030-12-01", 0}}},
    };
    for (const auto& c : cases) {
        // Clears the previous case's shifts, since each case reads different ranges and a leftover
        // shift could fall into a later case's buckets.
        sql("DELETE FROM shifts WHERE org_id = ?1", owner.org_id);
        // The zone belongs to the organisation, so changing it moves the same UTC instants into
        // different local days.
        set_org_zone(c.zone);
        for (const auto& [a, b] : c.shifts) put_shift(a, b, "published", visit);
        // Week case: 2 June is a Sunday, so the first bucket is labelled by the Monday before, 27
        // May; the 8-hour night gives 80 to the week of 3 June, none to the week it ends in. Month
        // case: midnight BST on 1 October through 00:30 GMT on 1 December, so December appears at
        // 0, and 23:30 GMT on 31 October stays in October.
        auto r =
            get("/api/financial/timeseries" + range(c.from, c.to) + "&bucket=" + c.bucket, owner);
        ASSERT_EQ(r.status, 200) << c.label << " " << r;
        std::vector<std::pair<std::string, double>> got;
        // Each bucket is labelled by the local date its period starts on: the day, the Monday or
        // the first of the month.
        for (const auto& b : r.data)
            got.emplace_back(b["bucket"].get<std::string>(), b["revenue"].get<double>());
        EXPECT_EQ(got, c.expected) << c.label << " " << r;
    }
}

// A fortnight around New York's clock change, read whole, in parts and again after changes:
// every reading prices what the database holds at that moment, to the cent.
TEST_F(InsightTest, figures_agree_however_the_range_is_read_and_follow_every_change) {
    // New York's clocks go forward on Sunday 10 March, inside the week read below, so one of its
    // local days is 23 hours long.
    set_org_zone("America/New_York");
    auto care = make_skill(owner, "Care");
    auto nursing = make_skill(owner, "Nursing");
    auto visit = make_service_type(owner, "Visit", std::nullopt, {care});
    auto nurse_visit = make_service_type(owner, "Nurse visit", std::nullopt, {nursing});
    auto ann = make_staff(owner, "Ann", {care});
    pay(ann, care, 20, "2030-01-01");
    pay(ann, care, 22, "2030-03-12");  // a pay rise inside the range
    bill(visit, std::nullopt, 40, "2030-01-01");
    bill(nurse_visit, std::nullopt, 60, "2030-01-01");

    // Saturday 22:00 EST to Sunday 06:00 EDT: 7 hours across the clock change and midnight.
    put_shift("2030-03-10T03:00:00.000Z", "2030-03-10T10:00:00.000Z", "published", visit,
              std::nullopt, {ann});
    // Monday 09:00–12:00 EDT, split: 2 h Visit, 1 h Nurse visit (Ann's highest rate: 20).
    auto split = put_shift("2030-03-11T13:00:00.000Z", "2030-03-11T16:00:00.000Z", "published",
                           visit, std::nullopt, {ann});
    // The first segment ends at 15:00 UTC (?6) and the second runs from there to 16:00 (?9): 2 h ×
    // 40 + 1 h × 60 = 140 revenue, while Ann's 3 h at 20 cost 60.
    sql("INSERT INTO shift_segments (id, org_id, shift_id, service_type_id, start_at, end_at) "
        "VALUES (?1,?2,?3,?4,?5,?6), (?7,?2,?3,?8,?6,?9)",
        new_id(), owner.org_id, split, visit, "2030-03-11T13:00:00.000Z",
        "2030-03-11T15:00:00.000Z", new_id(), nurse_visit, "2030-03-11T16:00:00.000Z");
    // Monday 20:00 EDT, on the stroke of UTC midnight: still Monday's.
    put_shift("2030-03-12T00:00:00.000Z", "2030-03-12T02:00:00.000Z", "published", visit,
              std::nullopt, {ann});
    // Wednesday, after the pay rise.
    put_shift("2030-03-13T13:00:00.000Z", "2030-03-13T16:00:00.000Z", "published", visit,
              std::nullopt, {ann});
    // Thursday's shift is cancelled, so 14 March shows 0 in every reading.
    put_shift("2030-03-14T13:00:00.000Z", "2030-03-14T16:00:00.000Z", "cancelled", visit,
              std::nullopt, {ann});
    // The draft's id is kept so a later reading can cancel it; while it stands it adds 2 h × 40 =
    // 80 revenue and 2 h × 22 = 44 cost on Friday.
    auto draft = put_shift("2030-03-15T13:00:00.000Z", "2030-03-15T15:00:00.000Z", "draft", visit,
                           std::nullopt, {ann});

    using Days = std::vector<std::tuple<std::string, double, double>>;  // day, revenue, cost
    // Returns the day series as (day, revenue, cost) tuples for whole-vector comparison; it uses
    // EXPECT because gtest's ASSERT macros only work in functions that return void.
    auto by_day = [&](const std::string& from, const std::string& to) {
        auto r = get("/api/financial/timeseries" + range(from, to) + "&bucket=day", owner);
        EXPECT_EQ(r.status, 200) << r;
        Days got;
        for (const auto& b : r.data)
            got.emplace_back(b["bucket"].get<std::string>(), b["revenue"].get<double>(),
                             b["cost"].get<double>());
        return got;
    };
    const std::string from = "2030-03-09T05:00:00.000Z";  // Saturday 9 March, 00:00 EST
    const std::string to = "2030-03-16T03:59:59.000Z";    // Friday 15 March, 23:59:59 EDT
    // change runs on top of every earlier reading's change; evening_cost is what Monday evening's
    // 2-hour shift costs after it.
    struct Reading {
        const char* label;
        std::function<void()> change;
        Days whole;
        double evening_cost;  // Monday evening's shift
    };
    // As stored: Saturday's 7 h give 7 × 40 = 280 and 7 × 20 = 140; Monday has 140 from the split
    // and 80 from the evening, costing 60 + 40 = 100; Wednesday has 3 × 40 = 120 and 3 × 22 = 66.
    // The evening's rate date is Monday, local time, which is before the rise, so it costs 2 × 20
    // = 40.
    std::vector<Reading> readings = {
        {"as stored",
         [] {},
         {{"2030-03-09", 280, 140},
          {"2030-03-10", 0, 0},
          {"2030-03-11", 220, 100},
          {"2030-03-12", 0, 0},
          {"2030-03-13", 120, 66},
          {"2030-03-14", 0, 0},
          {"2030-03-15", 80, 44}},
         40},
        {"the pay rise moved back before the range",
         [&] { sql("UPDATE pay_rates SET effective_date = '2030-03-01' WHERE rate = 22"); },
         {{"2030-03-09", 280, 154},
          {"2030-03-10", 0, 0},
          {"2030-03-11", 220, 110},
          {"2030-03-12", 0, 0},
          {"2030-03-13", 120, 66},
          {"2030-03-14", 0, 0},
          {"2030-03-15", 80, 44}},
         44},
        {"the draft cancelled and the split shift unassigned",
         [&] {
             // The rise already sits on 1 March from the reading before, so Saturday stays at 154;
             // cancelling the draft clears Friday's 80 and 44.
             sql("UPDATE shifts SET status = 'cancelled' WHERE id = ?1", draft);
             // Without an assignment the split shift keeps its 140 of revenue but costs nothing,
             // so Monday's cost is only the evening's 2 × 22 = 44.
             sql("DELETE FROM shift_assignments WHERE shift_id = ?1", split);
         },
         {{"2030-03-09", 280, 154},
          {"2030-03-10", 0, 0},
          {"2030-03-11", 220, 44},
          {"2030-03-12", 0, 0},
          {"2030-03-13", 120, 66},
          {"2030-03-14", 0, 0},
          {"2030-03-15", 0, 0}},
         44},
        {"a new billing rate from Wednesday",
         [&] { bill(visit, std::nullopt, 50, "2030-03-13"); },
         {{"2030-03-09", 280, 154},
          {"2030-03-10", 0, 0},
          {"2030-03-11", 220, 44},
          {"2030-03-12", 0, 0},
          {"2030-03-13", 150, 66},
          {"2030-03-14", 0, 0},
          {"2030-03-15", 0, 0}},
         44},
    };
    for (const auto& reading : readings) {
        // Changes accumulate. The second reading moves the rise to 1 March, so every shift is
        // priced at 22: Saturday 154, Monday 66 + 44 = 110. The fourth gives Wednesday 3 × 50 =
        // 150 and leaves earlier days at 40.
        reading.change();
        // The whole week, read again after each change, must match what the database now holds; no
        // figure read before the change may show through.
        EXPECT_EQ(by_day(from, to), reading.whole) << reading.label;
        // A part read after the whole: Tuesday in UTC holds only Monday evening's shift.
        EXPECT_EQ(by_day("2030-03-12T00:00:00.000Z", "2030-03-12T23:59:59.000Z"),
                  (Days{{"2030-03-11", 80, reading.evening_cost}, {"2030-03-12", 0, 0}}))
            << reading.label;
        // Weeks from Monday, and the summary's breakdowns, add up to the days.
        auto weeks = get("/api/financial/timeseries" + range(from, to) + "&bucket=week", owner);
        ASSERT_EQ(weeks.status, 200) << weeks;
        // Saturday 9 to Friday 15 March spans the Monday weeks of 4 and 11 March, and the first of
        // them holds only Saturday's 280.
        ASSERT_EQ(weeks.data.size(), 2u) << weeks;
        // The stated days' totals; as stored these are 280 + 220 + 120 + 80 = 700 revenue and 140
        // + 100 + 66 + 44 = 350 cost.
        double days_revenue = 0, days_cost = 0;
        for (const auto& [day, revenue, cost] : reading.whole) {
            days_revenue += revenue;
            days_cost += cost;
        }
        EXPECT_DOUBLE_EQ(sum(weeks.data, "revenue"), days_revenue) << reading.label;
        EXPECT_DOUBLE_EQ(sum(weeks.data, "cost"), days_cost) << reading.label;
        EXPECT_DOUBLE_EQ(weeks.data[0]["revenue"].get<double>(), 280) << reading.label;
        auto summary = get("/api/financial/summary" + range(from, to), owner);
        // The summary over the same range must reach these totals as well, revenue by service and
        // cost by staff.
        EXPECT_DOUBLE_EQ(sum(summary.data["by_service"], "revenue"), days_revenue) << reading.label;
        EXPECT_DOUBLE_EQ(sum(summary.data["by_staff"], "cost"), days_cost) << reading.label;
    }
}

// Layouts are kept per user and stored exactly as sent; a refused write must leave the stored
// layout untouched.
TEST_F(InsightTest, dashboard_layout_is_each_users_own_and_stored_as_sent) {
    auto scheduler = add_user(owner, "scheduler", "s@acme.test");
    // A user who has never saved a layout reads an empty array, not null or an error.
    EXPECT_EQ(get("/api/dashboard", scheduler).data["layout"], json::array());

    // Unknown types and money widgets a scheduler cannot see are kept, in order.
    json layout = json::array({
        {{"i", "w9"}, {"type", "sch_upcoming"}, {"x", 8}, {"y", 11}, {"w", 4}, {"h", 8}},
        {{"i", "w1"}, {"type", "fin_revenue"}, {"x", 0}, {"y", 0}, {"w", 3}, {"h", 3}},
        {{"i", "gone-1"}, {"type", "retired_widget"}, {"x", 11}, {"y", 40}, {"w", 1}, {"h", 1}},
    });
    auto saved = put("/api/dashboard", layout, scheduler);
    // Success is 204 with no body; only the following GET shows what was stored.
    ASSERT_EQ(saved.status, 204) << saved;
    EXPECT_EQ(get("/api/dashboard", scheduler).data["layout"], layout);
    // The scheduler's save must not reach any other user's layout.
    EXPECT_EQ(get("/api/dashboard", owner).data["layout"], json::array()) << "per user";

    // Starts from a valid item and applies changes: a null value removes that key and any other
    // value replaces it, so each bad body differs from a valid one in a single field.
    auto item = [](json changes) {
        json i = {{"i", "a"}, {"type", "sch_total"}, {"x", 0}, {"y", 0}, {"w", 3}, {"h", 3}};
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (it->is_null())
                i.erase(it.key());
            else
                i[it.key()] = *it;
        }
        return i;
    };
    json hundred_and_one = json::array();
    // Every item is valid and has its own i, so the number of items is the only thing that can get
    // this body refused.
    for (int n = 0; n < 101; ++n) hundred_and_one.push_back(item({{"i", "w" + std::to_string(n)}}));
    struct Bad {
        const char* label;
        json body;
    };
    // Each case changes one thing in an otherwise valid body. Refused here: x of 12 or -1, x as
    // text, y of 1.5 or -1, w of 0 or 13, h of 0. The layout stored above shows that x 0 to 11 and
    // w 1 to 4 pass.
    std::vector<Bad> bad = {
        {"an object, not a list", json{{"layout", json::array()}}},
        {"an item that is not an object", json::array({"w1"})},
        {"missing i", json::array({item({{"i", nullptr}})})},
        {"empty i", json::array({item({{"i", ""}})})},
        {"i used twice", json::array({item({}), item({{"x", 3}})})},
        {"missing type", json::array({item({{"type", nullptr}})})},
        {"x of 12", json::array({item({{"x", 12}})})},
        {"negative x", json::array({item({{"x", -1}})})},
        {"x as text", json::array({item({{"x", "1"}})})},
        {"fractional y", json::array({item({{"y", 1.5}})})},
        {"negative y", json::array({item({{"y", -1}})})},
        {"w of 0", json::array({item({{"w", 0}})})},
        {"w of 13", json::array({item({{"w", 13}})})},
        {"h of 0", json::array({item({{"h", 0}})})},
        {"101 items", hundred_and_one},
    };
    // Each refusal needs a non-empty error and must leave the earlier three-item layout in place,
    // so validation has to finish before anything is written.
    for (const auto& b : bad) {
        auto r = put("/api/dashboard", b.body, scheduler);
        EXPECT_EQ(r.status, 400) << b.label << " " << r;
        EXPECT_FALSE(r.error().empty()) << b.label;
        EXPECT_EQ(get("/api/dashboard", scheduler).data["layout"], layout)
            << b.label << ": nothing stored";
    }
    // Truncated JSON goes through raw() with a hand-made bearer header, since put() takes a parsed
    // json value; it must get 400 as well.
    auto garbled =
        raw("PUT", "/api/dashboard", "[{\"i\":", {{"Authorization", "Bearer " + scheduler.token}});
    EXPECT_EQ(garbled.status, 400) << garbled;

    // An empty list is a valid layout.
    EXPECT_EQ(put("/api/dashboard", json::array(), scheduler).status, 204);
    // Saving an empty list replaces the three stored items rather than being ignored.
    EXPECT_EQ(get("/api/dashboard", scheduler).data["layout"], json::array());
}

// Owners and managers may read every path; schedulers get 403 on the money paths and 200 on the
// reports; a request without a token gets 401.
TEST_F(InsightTest, who_may_read_what) {
    auto manager = add_user(owner, "manager", "m@acme.test");
    auto scheduler = add_user(owner, "scheduler", "s@acme.test");
    auto office = add_user(owner, "office_user", "o@acme.test");
    auto q = range("2030-06-01T00:00:00.000Z", "2030-06-30T23:59:59.000Z");
    struct Case {
        std::string path;
        bool money;
    };
    std::vector<Case> paths = {
        {"/api/financial/summary" + q, true},
        {"/api/financial/timeseries" + q + "&bucket=day", true},
        {"/api/financial/margin" + q, true},
        {"/api/reports/staff-hours" + q, false},
        {"/api/reports/client-visits" + q, false},
        {"/api/reports/unfilled-shifts" + q, false},
        {"/api/reports/shift-roster" + q, false},
        {"/api/reports/shift-variance" + q, false},
    };
    for (const auto& p : paths) {
        EXPECT_EQ(get(p.path, owner).status, 200) << p.path;
        EXPECT_EQ(get(p.path, manager).status, 200) << p.path;
        EXPECT_EQ(get(p.path, scheduler).status, p.money ? 403 : 200) << p.path;
        // An empty token string stands for an unauthenticated request.
        EXPECT_EQ(get(p.path, "").status, 401) << p.path;
    }
    // reports.view is read on every request: taking it away refuses at once.
    for (const auto* role : {"scheduler", "office_user"}) {
        // The owner revokes reports.view for each role through the permissions API; each call must
        // succeed with 200.
        auto r = put("/api/permissions/roles",
                     {{"role", role}, {"permission", "reports.view"}, {"granted", false}}, owner);
        ASSERT_EQ(r.status, 200) << r;
    }
    // Only the report paths are checked again, as the money paths already refuse schedulers; the
    // revoke must take effect on the very next request, with the same tokens.
    for (const auto& p : paths)
        if (!p.money) {
            EXPECT_EQ(get(p.path, scheduler).status, 403) << p.path;
            EXPECT_EQ(get(p.path, office).status, 403) << p.path;
        }
}

// Every case must get 400 with a message on each of the four paths, so range checks come before
// any other work.
TEST_F(InsightTest, bad_ranges_are_refused) {
    struct Case {
        const char* label;
        std::string query;
    };
    // reversed puts to one day before from; over two years runs from 1 January 2030 to 5 January
    // 2032, which is 734 days.
    std::vector<Case> cases = {
        {"no range", ""},
        {"no to", "?from=2030-06-01T00:00:00.000Z"},
        {"no from", "?to=2030-06-01T00:00:00.000Z"},
        {"garbled from", "?from=yesterday&to=2030-06-01T00:00:00.000Z"},
        {"garbled to", "?from=2030-06-01T00:00:00.000Z&to=2030-13-45T00:00:00Z"},
        {"reversed", "?from=2030-06-02T00:00:00.000Z&to=2030-06-01T00:00:00.000Z"},
        {"over two years", "?from=2030-01-01T00:00:00.000Z&to=2032-01-05T00:00:00.000Z"},
    };
    for (const auto* path : {"/api/financial/summary", "/api/financial/margin",
                             "/api/reports/staff-hours", "/api/reports/shift-variance"})
        for (const auto& c : cases) {
            auto r = get(std::string(path) + c.query, owner);
            EXPECT_EQ(r.status, 400) << path << " " << c.label << " " << r;
            EXPECT_FALSE(r.error().empty()) << path << " " << c.label;
        }
    auto q = range("2030-06-01T00:00:00.000Z", "2030-06-30T23:59:59.000Z");
    // bucket is required: with day, week and month accepted elsewhere, an absent value, year and
    // the upper-case DAY all get 400.
    for (const auto* bucket : {"", "&bucket=year", "&bucket=DAY"}) {
        auto r = get("/api/financial/timeseries" + q + bucket, owner);
        EXPECT_EQ(r.status, 400) << bucket << " " << r;
    }
}

// The reports list this organisation's shifts by their start, leave cancelled ones out and
// read unfilled against the series' minimum.
TEST_F(InsightTest, reports_count_what_they_say) {
    // A second organisation: its shift on 3 June, created below, must not reach any of the owner's
    // reports.
    auto other = register_org("Other Co", "owner@other.test");
    auto ann = make_staff(owner, "Ann");
    auto bob = make_staff(owner, "Bob");
    auto client = make_client(owner, "Alder");
    auto visit = make_service_type(owner, "Visit");
    auto loc = make_location(owner, "Depot");
    // A daily series that needs two staff per occurrence; the shift on 7 June is linked to it
    // below, so the unfilled report reads that shift's minimum from the series.
    auto series = new_id();
    sql("INSERT INTO shift_series (id, org_id, rrule, anchor_date, start_time, end_time, "
        "min_staff, created_at, updated_at) VALUES (?1,?2,'FREQ=DAILY','2030-06-01','09:00:00',"
        "'12:00:00',2,?3,?3)",
        series, owner.org_id, now_iso());

    put_shift("2030-06-03T09:00:00.000Z", "2030-06-03T12:00:00.000Z", "published", visit, client,
              {ann, bob}, loc);
    put_shift("2030-06-04T09:00:00.000Z", "2030-06-04T11:30:00.000Z", "draft", std::nullopt, client,
              {ann});
    put_shift("2030-06-05T09:00:00.000Z", "2030-06-05T17:00:00.000Z", "cancelled", visit, client,
              {ann});
    put_shift("2030-06-06T09:00:00.000Z", "2030-06-06T10:00:00.000Z", "published");  // unfilled
    // Bob alone on an occurrence of the two-person series: one assigned against a minimum of two.
    auto occurrence = put_shift("2030-06-07T09:00:00.000Z", "2030-06-07T12:00:00.000Z", "published",
                                visit, std::nullopt, {bob});
    // series_id and occurrence_date are set afterwards because put_shift has no parameters for
    // them.
    sql("UPDATE shifts SET series_id = ?1, occurrence_date = '2030-06-07' WHERE id = ?2", series,
        occurrence);
    put_shift("2030-06-08T09:00:00.000Z", "2030-06-08T12:00:00.000Z",
              "draft");  // draft: not unfilled
    put_shift("2030-05-31T23:00:00.000Z", "2030-06-01T03:00:00.000Z", "published", visit, client,
              {ann});  // starts before the range
    put_shift("2030-06-03T09:00:00.000Z", "2030-06-03T12:00:00.000Z", "published", std::nullopt,
              std::nullopt, {}, std::nullopt, &other);

    auto q = range("2030-06-01T00:00:00.000Z", "2030-06-30T23:59:59.000Z");
    // Ann: 3 h on 3 June plus 2.5 h on the draft of the 4th, 5.5 over 2 shifts. Bob: 3 h on the
    // 3rd and 3 h on the 7th, 6.0. The cancelled 8 h on the 5th and the shift starting 31 May
    // count for neither.
    auto hours = get("/api/reports/staff-hours" + q, owner);
    ASSERT_EQ(hours.status, 200) << hours;
    EXPECT_EQ(hours.data, json::parse(R"([
        {"full_name":"Ann","shift_count":2,"total_hours":5.5},
        {"full_name":"Bob","shift_count":2,"total_hours":6.0}])"));

    // Alder has 3 + 2.5 hours; its cancelled visit and the one starting on 31 May are left out.
    auto visits = get("/api/reports/client-visits" + q, owner);
    EXPECT_EQ(visits.data, json::parse(R"([
        {"client_name":"Alder","shift_count":2,"total_hours":5.5}])"));

    // Listed are published shifts staffed below their minimum. The 6 June shift, outside any
    // series, is read with a minimum of 1; the series occurrence uses its 2. The 3 June shift
    // meets its minimum and the drafts are not listed.
    auto unfilled = get("/api/reports/unfilled-shifts" + q, owner);
    EXPECT_EQ(unfilled.data, json::parse(R"([
        {"start_at":"2030-06-06T09:00:00.000Z","end_at":"2030-06-06T10:00:00.000Z","min_staff":1,"assigned_count":0},
        {"start_at":"2030-06-07T09:00:00.000Z","end_at":"2030-06-07T12:00:00.000Z","min_staff":2,"assigned_count":1}])"));

    auto roster = get("/api/reports/shift-roster" + q, owner);
    // Five rows in start order, for 3, 4, 6, 7 and 8 June; the cancelled shift, the one starting
    // 31 May and the other organisation's are absent.
    ASSERT_EQ(roster.data.size(), 5u) << roster;
    // staff_names joins the assigned names with a comma and a space; client, service type and
    // location come back as names.
    EXPECT_EQ(roster.data[0], json::parse(R"({"start_at":"2030-06-03T09:00:00.000Z",
        "end_at":"2030-06-03T12:00:00.000Z","status":"published","client_name":"Alder",
        "service_type_name":"Visit","location_name":"Depot","staff_names":"Ann, Bob"})"));
    EXPECT_EQ(roster.data[1]["status"], "draft");
    // Row 2 is the unstaffed 6 June shift: staff_names is null, not an empty string.
    EXPECT_EQ(roster.data[2]["staff_names"], nullptr);
}

// The variance report: staffed shifts that have begun, with the earliest clock-in and the
// latest clock-out (null without them).
TEST_F(InsightTest, variance_reads_the_worked_window) {
    auto ann = make_staff(owner, "Ann");
    auto bob = make_staff(owner, "Bob");
    // base is midnight UTC three days ago, so shifts at t(9) through t(48) have all started, while
    // t(24 * 30) lies about four weeks ahead.
    auto base = std::chrono::floor<date::days>(now()) - date::days{3};
    auto t = [&](int hours, int minutes = 0) {
        return at(base + std::chrono::hours{hours} + std::chrono::minutes{minutes});
    };
    // occurred_at is also written as created_at (?6).
    auto clock = [&](const std::string& shift, const std::string& staff, const char* type,
                     const std::string& when) {
        sql("INSERT INTO clock_events (id, org_id, shift_id, staff_id, event_type, occurred_at, "
            "created_at) VALUES (?1,?2,?3,?4,?5,?6,?6)",
            new_id(), owner.org_id, shift, staff, type, when);
    };
    // Clock-ins at 09:05 and 08:55 and clock-outs at 17:30 and 17:10: the report must take the
    // earliest in, 08:55, and the latest out, 17:30, and ignore Ann's break_start.
    auto worked = put_shift(t(9), t(17), "completed", std::nullopt, std::nullopt, {ann, bob});
    clock(worked, ann, "clock_in", t(9, 5));
    clock(worked, bob, "clock_in", t(8, 55));
    clock(worked, ann, "break_start", t(12));
    clock(worked, ann, "clock_out", t(17, 30));
    clock(worked, bob, "clock_out", t(17, 10));
    // Clocked in but never out, so its actual_end_at must stay null.
    auto open = put_shift(t(30), t(34), "in_progress", std::nullopt, std::nullopt, {ann});
    clock(open, ann, "clock_in", t(30, 2));
    put_shift(t(40), t(44), "missed", std::nullopt, std::nullopt, {bob});  // no clock-in
    put_shift(t(45), t(46), "published");                                  // nobody on it
    put_shift(t(47), t(48), "draft", std::nullopt, std::nullopt, {bob});   // a draft
    put_shift(t(24 * 30), t(24 * 30 + 4), "published", std::nullopt, std::nullopt, {ann});  // ahead

    // The range runs 40 days from base and so covers the future shift; its absence, together with
    // that of the unstaffed and the draft shifts, shows a row needs a shift that has started, has
    // staff and is not a draft.
    auto r =
        get("/api/reports/shift-variance" + range(at(base), at(base + std::chrono::hours{24 * 40})),
            owner);
    ASSERT_EQ(r.status, 200) << r;
    // Three rows in start order: the completed, the in-progress and the missed shift.
    ASSERT_EQ(r.data.size(), 3u) << r;
    EXPECT_EQ(r.data[0]["actual_start_at"], t(8, 55));
    EXPECT_EQ(r.data[0]["actual_end_at"], t(17, 30));
    EXPECT_EQ(r.data[0]["staff_names"], "Ann, Bob");
    // scheduled_hours comes from the planned times, 17 − 9 = 8, not from the clock events.
    EXPECT_DOUBLE_EQ(r.data[0]["scheduled_hours"].get<double>(), 8.0);
    EXPECT_EQ(r.data[1]["actual_start_at"], t(30, 2));
    EXPECT_EQ(r.data[1]["actual_end_at"], nullptr);
    EXPECT_EQ(r.data[2]["actual_start_at"], nullptr);
    EXPECT_EQ(r.data[2]["actual_end_at"], nullptr);
}

// Margin per client adds up to the summary; a client's visits are its own organisation's.
TEST_F(InsightTest, margin_by_client_and_visit) {
    auto other = register_org("Other Co", "owner@other.test");
    auto foreign = make_client(other, "Foreign");
    auto care = make_skill(owner, "Care");
    auto visit = make_service_type(owner, "Visit", std::nullopt, {care});
    auto alder = make_client(owner, "Alder");
    auto birch = make_client(owner, "Birch");
    auto ann = make_staff(owner, "Ann", {care});
    pay(ann, care, 30, "2030-01-01");
    bill(visit, std::nullopt, 40, "2030-01-01");
    // Ann costs 30 per hour, so Birch's 2 hours bring 2 × 20 = 40 against 2 × 30 = 60.
    bill(visit, birch, 20, "2030-01-01");  // served at a loss
    put_shift("2030-06-03T09:00:00.000Z", "2030-06-03T12:00:00.000Z", "published", visit, alder,
              {ann});
    auto loss = put_shift("2030-06-04T09:00:00.000Z", "2030-06-04T11:00:00.000Z", "published",
                          visit, birch, {ann});
    put_shift("2030-06-05T09:00:00.000Z", "2030-06-05T10:00:00.000Z", "published", visit,
              std::nullopt, {ann});

    auto q = range("2030-06-01T00:00:00.000Z", "2030-06-30T23:59:59.000Z");
    // Rows come in ascending margin: Birch 40 − 60 = −20, the clientless hour 40 − 30 = 10, Alder
    // 120 − 90 = 30.
    auto r = get("/api/financial/margin" + q, owner);
    ASSERT_EQ(r.status, 200) << r;
    ASSERT_EQ(r.data.size(), 3u) << r;
    EXPECT_EQ(r.data[0]["client_name"], "Birch");
    EXPECT_DOUBLE_EQ(r.data[0]["margin"].get<double>(), -20);
    EXPECT_EQ(r.data[1]["client_id"], nullptr) << "shifts without a client form one row";
    EXPECT_EQ(r.data[2]["client_name"], "Alder");
    EXPECT_DOUBLE_EQ(r.data[2]["revenue"].get<double>(), 120);
    EXPECT_DOUBLE_EQ(r.data[2]["cost"].get<double>(), 90);
    // The per-client rows must add up to the month series over the same range, the clientless row
    // included.
    auto series = get("/api/financial/timeseries" + q + "&bucket=month", owner).data;
    EXPECT_DOUBLE_EQ(sum(r.data, "revenue"), sum(series, "revenue"));
    EXPECT_DOUBLE_EQ(sum(r.data, "cost"), sum(series, "cost"));

    // With client_id the answer is one row per shift of that client, carrying its staff, hours and
    // margin.
    auto visits = get("/api/financial/margin" + q + "&client_id=" + birch, owner);
    ASSERT_EQ(visits.status, 200) << visits;
    ASSERT_EQ(visits.data.size(), 1u);
    EXPECT_EQ(visits.data[0]["shift_id"], loss);
    EXPECT_EQ(visits.data[0]["staff_names"], "Ann");
    EXPECT_DOUBLE_EQ(visits.data[0]["hours"].get<double>(), 2);
    EXPECT_DOUBLE_EQ(visits.data[0]["margin"].get<double>(), -20);

    // Another organisation's client gets the same 404 as an id that exists nowhere.
    EXPECT_EQ(get("/api/financial/margin" + q + "&client_id=" + foreign, owner).status, 404);
    EXPECT_EQ(get("/api/financial/margin" + q + "&client_id=nonsense", owner).status, 404);
}

// Forecasts over hand-made histories, placed relative to this week (the organisation is on
// UTC): `week(k)` is the Monday k weeks before this one.
class ForecastTest : public InsightTest {
  protected:
    // Subtracting weekdays in date gives the days since Monday as 0 to 6, so on a Sunday this
    // steps back six days; a negative k gives Mondays ahead, with week(-1) being next Monday.
    zones::Instant week(int k) {
        auto today = std::chrono::floor<date::days>(now());
        auto monday = today - (date::weekday{today} - date::Monday);
        return zones::Instant{monday - date::days{7 * k}};
    }
    // n one-hour visits in week k (0 = this week), spread over the weekdays.
    void visits(const std::string& client, int k, int n, const std::string& status = "completed",
                const std::vector<std::string>& staff = {}) {
        for (int j = 0; j < n; ++j) {
            // Visit j falls on weekday j % 5 at hour 8 + j / 5: six visits fill Monday to Friday
            // at 08:00 and put a second one on Monday at 09:00, so none overlap.
            auto start = week(k) + date::days{j % 5} + std::chrono::hours{8 + j / 5};
            put_shift(at(start), at(start + std::chrono::hours{1}), status, std::nullopt, client,
                      staff);
        }
    }
    // From this Monday 00:00 to one second before the Monday that many weeks ahead;
    // this_week_range(4) is a four-week horizon.
    std::string this_week_range(int weeks) {
        return range(at(week(0)), at(week(-weeks) - std::chrono::seconds{1}));
    }
};

TEST_F(ForecastTest, client_volume_averages_the_weeks_a_client_occurs) {
    auto rising = make_client(owner, "Rising");
    auto edge = make_client(owner, "Edge");
    auto falling = make_client(owner, "Falling");
    auto thin = make_client(owner, "Thin");
    // Weeks 5 to 8 are the older half of the eight-week lookback and weeks 1 to 4 the recent half;
    // the halves are compared for the trend.
    for (int k = 5; k <= 8; ++k) {
        visits(rising, k, 2);
        visits(edge, k, 5);
        visits(falling, k, 4);
    }
    for (int k = 1; k <= 4; ++k) {
        visits(rising, k, 4);
        visits(edge, k, k == 1 ? 5 : 6);  // 23 against 20: exactly 15 % is still steady
        visits(falling, k, 1);
    }
    visits(falling, 2, 3, "cancelled");  // counts nowhere
    visits(falling, 3, 3, "draft");      // a draft in the past is no history
    visits(thin, 2, 1);
    visits(thin, 1, 1);
    visits(rising, 0, 3, "draft");  // booked in the range
    visits(rising, -1, 1, "published");

    // Four weeks ahead from this Monday, with the lookback left at its default.
    auto r = get("/api/forecast/client-volume" + this_week_range(4), owner);
    ASSERT_EQ(r.status, 200) << r;
    EXPECT_EQ(r.data["lookback_weeks"], 8);
    EXPECT_EQ(r.data["min_confident_weeks"], 3);
    EXPECT_DOUBLE_EQ(r.data["horizon_weeks"].get<double>(), 4.0);
    struct Expect {
        const char* name;
        double avg_visits, forecast_visits;
        int scheduled;
        const char* trend;
        int sample_weeks;
    };
    // Edge: (20 + 23) / 8 = 5.375, shown as 5.38, and 5.375 × 4 = 21.5. Falling: (16 + 4) / 8 =
    // 2.5, and 10. Rising: (8 + 16) / 8 = 3, and 12, with 3 drafts this week and 1 next week
    // scheduled. Thin averages its 2 visits over its own 2 weeks to get 1. Rows are expected in
    // name order.
    std::vector<Expect> expected = {
        {"Edge", 5.38, 21.5, 0, "flat", 8},
        {"Falling", 2.5, 10, 0, "down", 8},
        {"Rising", 3, 12, 4, "up", 8},
        {"Thin", 1, 4, 0, "up", 2},
    };
    ASSERT_EQ(r.data["rows"].size(), expected.size()) << r;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& row = r.data["rows"][i];
        const auto& e = expected[i];
        EXPECT_EQ(row["client_name"], e.name);
        EXPECT_DOUBLE_EQ(row["avg_visits_per_week"].get<double>(), e.avg_visits) << e.name;
        // Each visit lasts one hour, so hours per week equal visits per week.
        EXPECT_DOUBLE_EQ(row["avg_hours_per_week"].get<double>(), e.avg_visits) << e.name;
        EXPECT_DOUBLE_EQ(row["forecast_visits"].get<double>(), e.forecast_visits) << e.name;
        EXPECT_DOUBLE_EQ(row["forecast_hours"].get<double>(), e.forecast_visits) << e.name;
        EXPECT_EQ(row["scheduled_visits"], e.scheduled) << e.name;
        EXPECT_EQ(row["trend"], e.trend) << e.name;
        EXPECT_EQ(row["sample_weeks"], e.sample_weeks) << e.name;
    }

    // A shorter lookback sees only the recent weeks.
    auto short_look = get("/api/forecast/client-volume" + this_week_range(4) + "&weeks=2", owner);
    ASSERT_EQ(short_look.status, 200) << short_look;
    EXPECT_EQ(short_look.data["lookback_weeks"], 2);
    // rows[2] is Rising, whose last two weeks had 4 visits each.
    EXPECT_DOUBLE_EQ(short_look.data["rows"][2]["avg_visits_per_week"].get<double>(), 4);
}

TEST_F(ForecastTest, backtest_predicts_each_week_from_the_weeks_before_it) {
    auto client = make_client(owner, "Alder");
    // Alder has 2 visits a week in weeks 5 to 12 and 4 a week in weeks 1 to 4.
    for (int k = 5; k <= 12; ++k) visits(client, k, 2);
    for (int k = 1; k <= 4; ++k) visits(client, k, 4);
    auto r = get("/api/forecast/client-volume" + this_week_range(4), owner);
    ASSERT_EQ(r.status, 200) << r;
    const auto& b = r.data["backtest"];
    // Four backtest weeks, oldest first: week 4 down to week 1.
    ASSERT_EQ(b["weeks"].size(), 4u) << b;
    // Each week forecast from the 8 before it: 2, then 2.25, 2.5, 2.75 against 4 each time.
    std::vector<double> forecasts = {2, 2.25, 2.5, 2.75};
    for (int i = 0; i < 4; ++i) {
        // week_start is the date of the Monday of week(4 − i).
        EXPECT_EQ(b["weeks"][i]["week_start"],
                  zones::format_date(date::year_month_day{date::floor<date::days>(week(4 - i))}));
        EXPECT_DOUBLE_EQ(b["weeks"][i]["forecast"].get<double>(), forecasts[i]) << i;
        EXPECT_DOUBLE_EQ(b["weeks"][i]["actual"].get<double>(), 4) << i;
    }
    // Absolute errors 2, 1.75, 1.5 and 1.25 average 1.625, shown as 1.63; as percentages of 4 they
    // are 50, 43.75, 37.5 and 31.25, which average 40.625, shown as 40.63.
    EXPECT_DOUBLE_EQ(b["mean_abs_error"].get<double>(), 1.63);
    EXPECT_DOUBLE_EQ(b["mean_abs_pct_error"].get<double>(), 40.63);
}

TEST_F(ForecastTest, staffing_averages_each_weekday_per_location) {
    auto depot = make_location(owner, "Depot");
    auto fresh = make_location(owner, "Fresh");
    auto ann = make_staff(owner, "Ann");
    auto bob = make_staff(owner, "Bob");
    // A 4-hour shift starting 09:00 UTC on day (0 = Monday) of week k at a location.
    auto on = [&](int k, int day, const std::string& loc, std::vector<std::string> staff,
                  const std::string& status = "completed") {
        auto start = week(k) + date::days{day} + std::chrono::hours{9};
        put_shift(at(start), at(start + std::chrono::hours{4}), status, std::nullopt, std::nullopt,
                  staff, loc);
    };
    for (int k = 1; k <= 8; ++k) on(k, 1, depot, {ann, bob});  // Tuesdays: 2 people, 4 h each
    // An extra cancelled Tuesday in week 2 must leave Depot's Tuesday at 2 staff × 4 h = 8
    // staff-hours for each of the 8 weeks.
    on(2, 1, depot, {ann}, "cancelled");
    on(2, 3, fresh, {ann});  // Fresh opened two weeks ago, on a Thursday
    on(1, 3, fresh, {ann, bob});
    on(0, 1, depot, {ann}, "draft");  // rostered this Tuesday

    // A one-week horizon: one row per day for each of the two locations.
    auto r = get("/api/forecast/staffing" + this_week_range(1), owner);
    ASSERT_EQ(r.status, 200) << r;
    const auto& rows = r.data["rows"];
    ASSERT_EQ(rows.size(), 14u) << "7 days × 2 locations: " << r;
    // Looks up the row for one weekday of this week at one location; ADD_FAILURE records a miss
    // without aborting, and an empty json is returned.
    auto row = [&](int day, const char* loc) {
        auto want = zones::format_date(
            date::year_month_day{date::floor<date::days>(week(0)) + date::days{day}});
        for (const auto& x : rows)
            if (x["day"] == want && x["location_name"] == loc) return x;
        ADD_FAILURE() << "no row for day " << day << " at " << loc;
        return json();
    };
    auto tue = row(1, "Depot");
    EXPECT_DOUBLE_EQ(tue["forecast_staff"].get<double>(), 2);
    EXPECT_DOUBLE_EQ(tue["forecast_hours"].get<double>(), 8);
    // The rostered figures come from this week's Tuesday draft: Ann alone, 4 hours.
    EXPECT_EQ(tue["rostered_staff"], 1);
    EXPECT_DOUBLE_EQ(tue["rostered_hours"].get<double>(), 4);
    EXPECT_EQ(tue["sample_weeks"], 8);
    // Depot has no Wednesday history, so its Wednesday forecast is 0.
    EXPECT_DOUBLE_EQ(row(2, "Depot")["forecast_staff"].get<double>(), 0);
    auto thu = row(3, "Fresh");
    // Fresh's Thursdays had 1 and then 2 staff across its 2 weeks: (1 + 2) / 2 = 1.5.
    EXPECT_DOUBLE_EQ(thu["forecast_staff"].get<double>(), 1.5);
    EXPECT_EQ(thu["sample_weeks"], 2) << "history starts at the location's first shift";
    // Since Fresh's first shift, on a Thursday two weeks back, only last week's Monday has passed,
    // so there is one sample week.
    EXPECT_EQ(row(0, "Fresh")["sample_weeks"], 1);
}

// A forecast counts the same whether a money figure priced its days first, part of them, or
// none, and the next change is counted afresh.
TEST_F(ForecastTest, staffing_follows_every_change_however_its_days_were_read_before) {
    auto depot = make_location(owner, "Depot");
    auto ann = make_staff(owner, "Ann");
    auto bob = make_staff(owner, "Bob");
    std::vector<std::string> tuesdays;  // 1 to 8 weeks back, 09:00–13:00
    for (int k = 1; k <= 8; ++k) {
        auto start = week(k) + date::days{1} + std::chrono::hours{9};
        tuesdays.push_back(put_shift(at(start), at(start + std::chrono::hours{4}), "completed",
                                     std::nullopt, std::nullopt, {ann}, depot));
    }
    // The forecast reads from 12 weeks back (8 before the oldest backtest week) to next Monday.
    auto price = [&](int from_week, int to_week) {
        // Reads a day series from week from_week up to just before week to_week and keeps only its
        // status, so all it does for the test is have the money figures read those days before the
        // forecast does.
        auto r = get("/api/financial/timeseries" +
                         range(at(week(from_week)), at(week(to_week) - std::chrono::seconds{1})) +
                         "&bucket=day",
                     owner);
        ASSERT_EQ(r.status, 200) << r;
    };
    // staff and hours are this Tuesday's forecast at Depot; worked lists the four backtest weeks'
    // actual staff-hours.
    struct Reading {
        const char* label;
        std::function<void()> change;
        std::function<void()> read_before;
        double staff, hours;         // this Tuesday's forecast
        std::vector<double> worked;  // the backtest weeks' staff-hours, oldest first
    };
    // Ann alone gives 1 staff and 4 h; with Bob, 2 and 8. Cancelling two Tuesdays leaves 6 of 8 at
    // 2: 12 / 8 = 1.5 and 48 / 8 = 6. One more back to draft gives 10 / 8 = 1.25 and 40 / 8 = 5.
    // Ann off a fourth gives 9 / 8 = 1.125, shown as 1.13, and 36 / 8 = 4.5.
    std::vector<Reading> readings = {
        {"as stored, nothing priced", [] {}, [] {}, 1, 4, {4, 4, 4, 4}},
        {"Bob joins every Tuesday, all priced first",
         [&] {
             for (const auto& id : tuesdays)
                 sql("INSERT INTO shift_assignments (id, org_id, shift_id, staff_id, created_at) "
                     "VALUES (?1,?2,?3,?4,?5)",
                     new_id(), owner.org_id, id, bob, now_iso());
         },
         [&] { price(12, -1); },
         2,
         8,
         {8, 8, 8, 8}},
        {"the last two Tuesdays cancelled, the older half priced first",
         [&] {
             // tuesdays[0] and [1] are the shifts one and two weeks back, the two newest backtest
             // weeks, so worked becomes 8, 8, 0, 0.
             sql("UPDATE shifts SET status = 'cancelled' WHERE id IN (?1, ?2)", tuesdays[0],
                 tuesdays[1]);
         },
         [&] { price(12, 6); },
         1.5,
         6,
         {8, 8, 0, 0}},
        {"a Tuesday back to draft, the recent half priced first",
         [&] { sql("UPDATE shifts SET status = 'draft' WHERE id = ?1", tuesdays[2]); },
         [&] { price(6, -1); },
         1.25,
         5,
         {8, 0, 0, 0}},
        {"Ann off one Tuesday, nothing priced",
         [&] {
             // tuesdays[3] is four weeks back, the oldest backtest week; with Bob alone on it, it
             // counts 4 staff-hours.
             sql("DELETE FROM shift_assignments WHERE shift_id = ?1 AND staff_id = ?2", tuesdays[3],
                 ann);
         },
         [] {},
         1.13,
         4.5,
         {4, 0, 0, 0}},
    };
    // This week's Tuesday, formatted the way the rows' day field is compared.
    auto tuesday =
        zones::format_date(date::year_month_day{date::floor<date::days>(week(0)) + date::days{1}});
    // Changes accumulate, each one applied to the state the previous reading left.
    for (const auto& reading : readings) {
        reading.change();
        reading.read_before();
        // The forecast is read twice after each change, and both reads must give the same figures.
        for (const char* pass : {"first read", "read again"}) {
            auto r = get("/api/forecast/staffing" + this_week_range(1), owner);
            ASSERT_EQ(r.status, 200) << r;
            json row;
            // Depot is the only location here, so the one row dated this Tuesday is its row.
            for (const auto& x : r.data["rows"])
                if (x["day"] == tuesday) row = x;
            ASSERT_FALSE(row.is_null()) << reading.label << ": " << r;
            EXPECT_DOUBLE_EQ(row["forecast_staff"].get<double>(), reading.staff)
                << reading.label << ", " << pass;
            EXPECT_DOUBLE_EQ(row["forecast_hours"].get<double>(), reading.hours)
                << reading.label << ", " << pass;
            std::vector<double> worked;
            for (const auto& w : r.data["backtest"]["weeks"])
                worked.push_back(w["actual"].get<double>());
            EXPECT_EQ(worked, reading.worked) << reading.label << ", " << pass;
        }
    }
}

TEST_F(ForecastTest, no_history_gives_no_rows_and_bad_weeks_are_refused) {
    for (const auto* path : {"/api/forecast/staffing", "/api/forecast/client-volume"}) {
        auto r = get(std::string(path) + this_week_range(4), owner);
        ASSERT_EQ(r.status, 200) << r;
        EXPECT_EQ(r.data["rows"], json::array()) << path;
        // With no history the backtest's percentage error is null rather than 0.
        EXPECT_EQ(r.data["backtest"]["mean_abs_pct_error"], nullptr) << path;
        // weeks must be a whole number from 1 to 52: 0, 53, -1, text and 2.5 all get 400, while an
        // empty value is treated as if the parameter were absent.
        for (const auto* weeks : {"0", "53", "-1", "four", "2.5", ""}) {
            auto bad = get(std::string(path) + this_week_range(4) + "&weeks=" + weeks, owner);
            EXPECT_EQ(bad.status, std::string(weeks).empty() ? 200 : 400) << path << " " << weeks;
        }
        EXPECT_EQ(get(std::string(path) + this_week_range(4) + "&weeks=52", owner).status, 200);
    }
}

// The demo organisation shows every figure filled: months of worked history, a client at a
// loss, demand rising and falling, unfilled shifts ahead, the manager's own layout and an
// audit trail by people and the service.
TEST_F(ServiceTest, demo_fills_the_insight_screens) {
    // seed_demo gives an organisation with users in several roles, used here as manager, scheduler
    // and owner.
    auto demo = seed_demo();
    auto now = zones::now();
    auto today = std::chrono::floor<date::days>(now);
    auto at = [](auto t) { return zones::format_instant(zones::Instant{t}); };
    // The history range covers the 17 weeks before today's midnight, 119 days.
    auto history = "?from=" + at(today - date::days{7 * 17}) + "&to=" + at(today);

    auto series = get("/api/financial/timeseries" + history + "&bucket=week", demo.manager);
    ASSERT_EQ(series.status, 200) << series;
    // At least 17 week buckets, since a range that does not start on a Monday also touches a part
    // week; each one must show revenue and cost above 0.
    ASSERT_GE(series.data.size(), 17u);
    for (const auto& b : series.data) {
        EXPECT_GT(b["revenue"].get<double>(), 0) << b;
        EXPECT_GT(b["cost"].get<double>(), 0) << b;
    }
    auto margin = get("/api/financial/margin" + history, demo.manager);
    ASSERT_EQ(margin.status, 200) << margin;
    ASSERT_FALSE(margin.data.empty());
    // The first margin row, the lowest margin, must be a demo client served at a loss.
    EXPECT_EQ(margin.data[0]["client_name"], "Priory Lodge Care Home");
    EXPECT_LT(margin.data[0]["margin"].get<double>(), 0);

    auto variance = get("/api/reports/shift-variance" + history, demo.manager);
    ASSERT_EQ(variance.status, 200);
    // A row without a clock-in counts as none and one with only a clock-in as open; for the rest,
    // worked and planned lengths are compared, with 10 minutes of slack either way.
    int open = 0, none = 0, long_ones = 0, short_ones = 0;
    for (const auto& v : variance.data) {
        if (v["actual_start_at"].is_null()) {
            ++none;
            continue;
        }
        if (v["actual_end_at"].is_null()) {
            ++open;
            continue;
        }
        auto worked = *zones::parse_instant(v["actual_end_at"].get<std::string>()) -
                      *zones::parse_instant(v["actual_start_at"].get<std::string>());
        auto planned = *zones::parse_instant(v["end_at"].get<std::string>()) -
                       *zones::parse_instant(v["start_at"].get<std::string>());
        if (worked - planned > std::chrono::minutes{10}) ++long_ones;
        if (planned - worked > std::chrono::minutes{10}) ++short_ones;
    }
    EXPECT_GT(open, 0);
    EXPECT_GT(none, 0);
    EXPECT_GT(long_ones, 0);
    EXPECT_GT(short_ones, 0);

    // From now to 28 days after today's midnight, read as the scheduler, who may see reports and
    // forecasts.
    auto ahead = "?from=" + at(now) + "&to=" + at(today + date::days{28});
    auto unfilled = get("/api/reports/unfilled-shifts" + ahead, demo.scheduler);
    ASSERT_EQ(unfilled.status, 200);
    EXPECT_FALSE(unfilled.data.empty());
    auto demand = get("/api/forecast/client-volume" + ahead, demo.scheduler);
    ASSERT_EQ(demand.status, 200) << demand;
    std::set<std::string> trends;
    bool thin = false;
    for (const auto& r : demand.data["rows"]) {
        trends.insert(r["trend"].get<std::string>());
        // One or two sample weeks is below the 3 the forecast needs for confidence, so the demo
        // must include a client with little history.
        if (r["sample_weeks"].get<int>() > 0 && r["sample_weeks"].get<int>() < 3) thin = true;
    }
    EXPECT_TRUE(trends.count("up") && trends.count("down")) << demand.data;
    EXPECT_TRUE(thin) << demand.data;
    auto staffing = get("/api/forecast/staffing" + ahead, demo.scheduler);
    ASSERT_EQ(staffing.status, 200);
    EXPECT_FALSE(staffing.data["rows"].empty());

    auto layout = get("/api/dashboard", demo.manager);
    EXPECT_GE(layout.data["layout"].size(), 5u) << layout;
    // The owner has no saved layout, so the demo's layout belongs to the manager alone.
    EXPECT_EQ(get("/api/dashboard", demo.owner).data["layout"], json::array());

    auto log = get("/api/audit-log", demo.owner);
    ASSERT_EQ(log.status, 200);
    std::set<std::string> actors;
    // A null actor_name is collected as an empty string, standing for entries made by the service
    // rather than by a person.
    for (const auto& e : log.data)
        actors.insert(e["actor_name"].is_null() ? "" : e["actor_name"].get<std::string>());
    EXPECT_TRUE(actors.count("Priya Shah") && actors.count("Marcus Reid") && actors.count(""))
        << log.data;
}

}  // namespace
}  // namespace rotaly::testing
