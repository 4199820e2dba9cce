#pragma once
// Repeating series: creation, generation of occurrences over a rolling 90-day window,
// and the minute top-up that keeps endless series from running out.
//
// Occurrences are planned on local dates in the series' zone (its location's, else the
// organisation's) and given their times of day there, so a 09:00 shift stays 09:00 across
// daylight-saving changes. A start time inside a spring-forward gap lands just after the gap
// and a time that occurs twice at fall-back is the first one (see timezone_math.hpp).

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "domain/member.hpp"
#include "domain/segments.hpp"
#include "domain/shift_events.hpp"
#include "store/db.hpp"
#include "store/series_store.hpp"
#include "util/result.hpp"

namespace rotaly::series {

// Days ahead of today that a series is generated to.
constexpr int kWindowDays = 90;

struct NewSeries {
    std::string rrule;
    std::chrono::seconds start_time{0};
    std::chrono::seconds end_time{0};
    std::int64_t min_staff = 1;
    std::optional<std::string> client_id;
    std::optional<std::string> service_type_id;
    std::optional<std::string> location_id;
    std::optional<std::string> notes;
    std::optional<std::int64_t> break_minutes;
    bool publish = false;
    std::vector<segments::TimesOfDay> segments;
    // First date the rule may select; today in the organisation's zone when absent.
    std::optional<date::year_month_day> start_date;
};

struct Created {
    std::string series_id;
    std::string job_id;
};

// Validates and stores the series and a running job for its first generation. The caller
// hands the job to the job runner.
Result<Created> create(store::Connection& db, const Member& who, const NewSeries& input);

// Generates the occurrences of rule dates after the series' generation mark up to
// `through` (a local date), and moves the mark. Answers the number of shifts created.
int generate(store::Connection& db, store::SeriesRow& series, date::year_month_day through);
// The same inside a transaction the caller holds (demo seeding). With `events`, each
// published occurrence records its event there.
int generate_rows(store::Connection& db, store::SeriesRow& series, date::year_month_day through,
                  shift_events::Batch* events = nullptr);

// Today + the window in the series' organisation zone.
date::year_month_day window_end(store::Connection& db, const std::string& org_id);

// How long an instance holds a job it runs before another may take it over.
inline constexpr std::chrono::minutes kJobLease{2};

// Runs a series job to its end for the service instance `owner`: generation, job status, and
// the notification to the person who created it. Does nothing when another instance holds
// the job. Throws only when the database fails.
void run_job(store::Connection& db, const std::string& job_id, const std::string& owner);

// The minute task: finishes jobs whose instance stopped (a restart, a crash) and tops up
// every series whose window has moved on.
void top_up_all(store::Connection& db, const std::string& owner);

// Expands a rule the way series do, for cross-checks: the UTC start and end of each
// occurrence between the anchor and `through`.
std::vector<std::pair<std::string, std::string>> expand(
    const std::string& rrule, const std::string& zone, const std::string& anchor,
    const std::string& start_time, const std::string& end_time, const std::string& through);

}  // namespace rotaly::series
