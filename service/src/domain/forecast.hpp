#pragma once
// Demand forecasts from the organisation's own history: plain averages over a lookback of
// whole weeks before the forecast's first day, in the organisation's zone, without
// seasonality. History is the worked schedule: shifts that are neither drafts nor cancelled.
// Demand is measured in assigned people and their hours (staffing) or visits and their hours
// (clients), and what is rostered or booked is measured the same way (drafts included: they
// are booked, only not yet released), so the gap compares like with like.
//
// Staffing: for each day of the range and each location, the average over the lookback's
// same weekdays on which the location already had a shift in its history.
// Clients: each client's visits and hours per week averaged over the lookback weeks in which
// the client had a visit, scaled to the range's length in weeks; the trend compares the
// recent half of the lookback with the older half (beyond ±15 %).
// Backtest: the last four complete weeks (Monday to Sunday) before today, each forecast from
// the history before it only.

#include <optional>
#include <string>
#include <vector>

#include "domain/insight.hpp"

namespace rotaly::forecast {

inline constexpr int kDefaultWeeks = 8;
inline constexpr int kMinConfidentWeeks = 3;
inline constexpr int kBacktestWeeks = 4;

// `weeks` absent: the default; otherwise a whole number 1–52.
Result<int> parse_weeks(const std::optional<std::string>& text);

struct BacktestWeek {
    std::string week_start;  // yyyy-MM-dd, a Monday
    double forecast = 0;
    double actual = 0;
};
struct Backtest {
    std::vector<BacktestWeek> weeks;
    double mean_abs_error = 0;
    std::optional<double> mean_abs_pct_error;  // none when no week had any actual demand
};

struct StaffingRow {
    std::string day;  // yyyy-MM-dd
    std::optional<std::string> location_name;
    double forecast_staff = 0;
    std::int64_t rostered_staff = 0;
    double forecast_hours = 0;
    double rostered_hours = 0;
    int sample_weeks = 0;
};
struct Staffing {
    int lookback_weeks = kDefaultWeeks;
    std::vector<StaffingRow> rows;  // by day, then location name; none without history
    Backtest backtest;              // staff-hours per week
};
Staffing staffing(store::Connection& db, const std::string& org_id, insight::Memory& memory,
                  const insight::Range& range, int weeks, zones::Instant now);

struct ClientRow {
    std::string client_name;
    double avg_visits_per_week = 0;
    double avg_hours_per_week = 0;
    double forecast_visits = 0;
    std::int64_t scheduled_visits = 0;
    double forecast_hours = 0;
    double scheduled_hours = 0;
    std::string trend = "flat";  // "up", "down", "flat"
    int sample_weeks = 0;
};
struct ClientVolume {
    int lookback_weeks = kDefaultWeeks;
    double horizon_weeks = 0;
    std::vector<ClientRow> rows;  // by client name; none without history
    Backtest backtest;            // visits per week
};
ClientVolume client_volume(store::Connection& db, const std::string& org_id,
                           insight::Memory& memory, const insight::Range& range, int weeks,
                           zones::Instant now);

}  // namespace rotaly::forecast
