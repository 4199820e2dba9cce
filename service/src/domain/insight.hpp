#pragma once
// Figures of recorded work over a range: money (through the costing module), the reports,
// and their rules of what counts.
//
// A shift belongs to a range, and to a period, by its start; cancelled shifts count nowhere.
// Periods are days, weeks from Monday and months of the organisation's zone.

#include <optional>
#include <string>
#include <vector>

#include "domain/insight_facts.hpp"
#include "domain/timezone_math.hpp"
#include "store/db.hpp"
#include "util/result.hpp"

namespace rotaly::insight {

// [from, to], both instants; `to` is the last instant counted (the UI sends 23:59:59).
struct Range {
    zones::Instant from;
    zones::Instant to;
};
// The longest range a figure covers.
inline constexpr int kMaxRangeDays = 2 * 366;
// Both ends required, readable, in order, and no longer than kMaxRangeDays.
Result<Range> parse_range(const std::optional<std::string>& from,
                          const std::optional<std::string>& to);

enum class Period { day, week, month };
Result<Period> parse_period(const std::optional<std::string>& text);

struct MoneyLine {
    std::string name;
    double revenue = 0;
    double cost = 0;
};
struct Summary {
    std::vector<MoneyLine> by_service;  // revenue and cost, largest revenue first
    std::vector<MoneyLine> by_client;   // revenue, largest first
    std::vector<MoneyLine> by_staff;    // cost, largest first
};
Summary summary(store::Connection& db, const std::string& org_id, Memory& memory,
                const Range& range);

struct BucketTotals {
    std::string bucket;  // the period's first date, yyyy-MM-dd
    double revenue = 0;
    double cost = 0;
};
// Every period the range touches, in order, empty ones as 0.
std::vector<BucketTotals> timeseries(store::Connection& db, const std::string& org_id,
                                     Memory& memory, const Range& range, Period period);

// Revenue, cost and margin per client, or per visit of one client.
struct ClientMargin {
    std::optional<std::string> client_id;  // none: shifts without a client
    std::string client_name;
    std::int64_t visit_count = 0;
    double hours = 0;
    double revenue = 0;
    double cost = 0;
    double margin = 0;
};
struct VisitMargin {
    std::string shift_id;
    std::string start_at;
    std::string end_at;
    std::optional<std::string> service_type_name;
    std::optional<std::string> staff_names;
    double hours = 0;
    double revenue = 0;
    double cost = 0;
    double margin = 0;
};
// Lowest margin first (losses lead).
std::vector<ClientMargin> margin_by_client(store::Connection& db, const std::string& org_id,
                                           Memory& memory, const Range& range);
// The visits of one client of the organisation (not_found for another organisation's).
Result<std::vector<VisitMargin>> margin_of_client(store::Connection& db, const std::string& org_id,
                                                  Memory& memory, const Range& range,
                                                  const std::string& client_id);

// The reports.
struct HoursLine {
    std::string name;
    std::int64_t shift_count = 0;
    double total_hours = 0;
};
std::vector<HoursLine> staff_hours(store::Connection& db, const std::string& org_id, Memory& memory,
                                   const Range& range);
std::vector<HoursLine> client_visits(store::Connection& db, const std::string& org_id,
                                     Memory& memory, const Range& range);

struct UnfilledLine {
    std::string start_at;
    std::string end_at;
    std::int64_t min_staff = 1;
    std::int64_t assigned_count = 0;
};
std::vector<UnfilledLine> unfilled(store::Connection& db, const std::string& org_id, Memory& memory,
                                   const Range& range);

struct RosterLine {
    std::string start_at;
    std::string end_at;
    std::string status;
    std::optional<std::string> client_name;
    std::optional<std::string> service_type_name;
    std::optional<std::string> location_name;
    std::optional<std::string> staff_names;
};
std::vector<RosterLine> roster(store::Connection& db, const std::string& org_id, Memory& memory,
                               const Range& range);

struct VarianceLine {
    std::string start_at;
    std::string end_at;
    std::optional<std::string> actual_start_at;
    std::optional<std::string> actual_end_at;
    std::optional<std::string> client_name;
    std::optional<std::string> staff_names;
    double scheduled_hours = 0;
};
// Staffed, non-draft shifts that have started by `now` or carry a clock-in.
std::vector<VarianceLine> variance(store::Connection& db, const std::string& org_id, Memory& memory,
                                   const Range& range, zones::Instant now);

}  // namespace rotaly::insight
