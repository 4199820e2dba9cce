/*
 * Forecasts staffing per location and day, and visit volume per client, from the organisation's
 * own shift history, and backtests each forecast over recent whole weeks. span_of turns the
 * requested range and lookback into the local days to read. load reads the shifts starting in that
 * window through the insight memory and gives each one a local day in the organisation's zone.
 * staffing and client_volume then average that history into rows. Each backtest week forecasts
 * from the weeks before its own Monday and is compared with what was worked that week, and finish
 * rounds the weeks and scores them.
 */
#include "domain/forecast.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "domain/shifts.hpp"
#include "store/insight_store.hpp"

namespace rotaly::forecast {

namespace {

using Day = date::sys_days;

// Rounds to cents by scaling, e.g. 1.236 becomes round(123.6) / 100 = 1.24.
double round2(double v) {
    return std::round(v * 100.0) / 100.0;
}

// One shift as the forecasts see it.
struct Work {
    Day day;  // the start's date in the organisation's zone
    std::string location;
    std::optional<std::string> client_id;
    bool worked = false;  // history: neither draft nor cancelled
    std::int64_t people = 0;
    double hours = 0;  // the shift's length
};

struct History {
    const date::time_zone* zone = nullptr;
    std::vector<Work> shifts;  // not cancelled
    std::shared_ptr<const store::insight::Names> names;
};

// Reads the shifts counted between the local midnights of first and last_exclusive; any shift
// whose times do not parse, or that starts before the first day's midnight, is skipped.
History load(store::Connection& db, const std::string& org_id, insight::Memory& memory, Day first,
             Day last_exclusive) {
    History h;
    h.zone = shifts::zone_for(db, org_id, std::nullopt);
    auto from = zones::start_of_local_day(h.zone, date::year_month_day{first});
    auto to = zones::start_of_local_day(h.zone, date::year_month_day{last_exclusive});
    // What the forecasts count of a shift: when, where, for whom, its status and how many
    // hold it; not its people, segments or prices.
    auto view =
        memory.counted_in(db, org_id, zones::format_instant(from), zones::format_instant(to));
    h.names = view.names;
    h.shifts.reserve(view.shifts.size());
    // Each local day's first instant: a shift's day is the last one starting at or before it.
    std::vector<zones::Instant> day_starts;
    for (Day d = first; d < last_exclusive; d += date::days{1})
        day_starts.push_back(zones::start_of_local_day(h.zone, date::year_month_day{d}));
    for (const auto* c : view.shifts) {
        const auto& s = *c;
        auto a = zones::parse_instant(s.start_at);
        auto b = zones::parse_instant(s.end_at);
        if (!a || !b) continue;
        Work x;
        // upper_bound finds the first day start after the shift's start, so the one before it is
        // the shift's day; e.g. with starts [D0, D1, D2] and a shift starting between D1 and D2,
        // at is index 2 and the day is first + 1.
        auto at = std::upper_bound(day_starts.begin(), day_starts.end(), *a);
        // A start before the first local midnight belongs to no day in the window and is dropped.
        if (at == day_starts.begin()) continue;
        x.day = first + date::days{at - day_starts.begin() - 1};
        x.location = s.location_id.value_or("");
        x.client_id = s.client_id;
        x.worked = s.status != "draft";
        x.people = s.people;
        // Length in hours, e.g. a shift of 8 hours 30 minutes gives 8.5.
        x.hours = std::chrono::duration<double>(*b - *a).count() / 3600.0;
        h.shifts.push_back(x);
    }
    return h;
}

// Weekday subtraction wraps modulo 7, so a Sunday steps back 6 days and a Monday steps back 0.
Day monday_of(Day d) {
    return d - (date::weekday{d} - date::Monday);
}

// Each week's forecast and actual are rounded to cents before the error is measured. Mean absolute
// error averages over all weeks. The percentage error skips weeks with no actual and is left at
// its default when every week is skipped. E.g. forecast 10 against actual 8 is an error of 2 and
// 25%.
Backtest finish(std::vector<BacktestWeek> weeks) {
    Backtest b;
    double abs_sum = 0, pct_sum = 0;
    int pct_n = 0;
    for (auto& w : weeks) {
        w.forecast = round2(w.forecast);
        w.actual = round2(w.actual);
        double err = std::abs(w.forecast - w.actual);
        abs_sum += err;
        if (w.actual > 0) {
            pct_sum += err / w.actual * 100.0;
            ++pct_n;
        }
    }
    if (!weeks.empty()) b.mean_abs_error = round2(abs_sum / static_cast<double>(weeks.size()));
    if (pct_n) b.mean_abs_pct_error = round2(pct_sum / pct_n);
    b.weeks = std::move(weeks);
    return b;
}

// Staff and staff-hours per (location, day) of the worked history.
struct StaffingHistory {
    // (location, day) maps to (people summed, shift hours times people summed).
    std::map<std::pair<std::string, Day>, std::pair<double, double>> by_day;
    std::map<std::string, Day> first_day;  // per location
};

struct Estimate {
    double staff = 0;
    double hours = 0;
    int samples = 0;
};

// The average of the weekday of `day` over the `weeks` weeks before `anchor`, counting only
// dates on or after the location's first worked day.
Estimate estimate(const StaffingHistory& h, const std::string& location, Day day, Day anchor,
                  int weeks) {
    Estimate e;
    auto first = h.first_day.find(location);
    // A location with no known first worked day gives a zero estimate with no samples.
    if (first == h.first_day.end()) return e;
    auto wd = date::weekday{day};
    // The window spans weeks × 7 days, so each weekday occurs exactly `weeks` times. Qualifying
    // days with no worked shifts still count as samples with zero, e.g. with weeks 4, Mondays with
    // 3, 0, 5 and 4 staff average 3.
    for (Day d = anchor - date::days{7 * weeks}; d < anchor; d += date::days{1}) {
        if (date::weekday{d} != wd || d < first->second) continue;
        ++e.samples;
        auto it = h.by_day.find({location, d});
        if (it != h.by_day.end()) {
            e.staff += it->second.first;
            e.hours += it->second.second;
        }
    }
    if (e.samples) {
        e.staff /= e.samples;
        e.hours /= e.samples;
    }
    return e;
}

// Visits and hours per lookback week of one client.
struct ClientWeeks {
    std::vector<double> visits;
    std::vector<double> hours;
};

// Buckets each client's worked shifts in [anchor − 7·weeks, anchor) by week index, oldest first;
// only clients with at least one such shift appear. E.g. with weeks 4, a shift 10 days after the
// start lands in bucket 1.
std::map<std::string, ClientWeeks> client_weeks(const History& h, Day anchor, int weeks) {
    std::map<std::string, ClientWeeks> out;
    Day start = anchor - date::days{7 * weeks};
    for (const auto& w : h.shifts) {
        if (!w.worked || !w.client_id || w.day < start || w.day >= anchor) continue;
        auto& c = out[*w.client_id];
        if (c.visits.empty()) {
            c.visits.assign(weeks, 0);
            c.hours.assign(weeks, 0);
        }
        auto k = (w.day - start).count() / 7;
        c.visits[k] += 1;
        c.hours[k] += w.hours;
    }
    return out;
}

struct ClientAverage {
    double visits = 0;
    double hours = 0;
    int samples = 0;
};

// Averages only the weeks that had a visit, so empty weeks do not pull the average down; e.g.
// visits [0, 2, 4, 0] give 3 a week over 2 samples.
ClientAverage average(const ClientWeeks& c) {
    ClientAverage a;
    for (std::size_t k = 0; k < c.visits.size(); ++k)
        if (c.visits[k] > 0) {
            ++a.samples;
            a.visits += c.visits[k];
            a.hours += c.hours[k];
        }
    if (a.samples) {
        a.visits /= a.samples;
        a.hours /= a.samples;
    }
    return a;
}

// Compares the oldest half of the weeks with the newest half, leaving out the middle week when the
// count is odd; a change of more than 15% either way is up or down. E.g. 10 older visits and 12
// recent visits is +20%, which is up. A single week of lookback is always flat.
std::string trend_of(const ClientWeeks& c) {
    auto n = c.visits.size();
    auto half = n / 2;
    if (half == 0) return "flat";
    double older = 0, recent = 0;
    for (std::size_t k = 0; k < half; ++k) older += c.visits[k];
    for (std::size_t k = n - half; k < n; ++k) recent += c.visits[k];
    // With no older visits, any recent visit counts as up, and the division by zero below is never
    // reached.
    if (older == 0) return recent > 0 ? "up" : "flat";
    double change = (recent - older) / older;
    if (change > 0.15) return "up";
    if (change < -0.15) return "down";
    return "flat";
}

struct Span {
    Day first;                  // the range's first local day
    Day last;                   // its last local day
    std::vector<Day> backtest;  // Mondays of the backtest weeks, oldest first
    Day load_from;
    Day load_to;  // exclusive
};

// The backtest weeks are the kBacktestWeeks whole weeks before the current one, oldest first. The
// read starts `weeks` weeks before whichever comes first, the range or the oldest backtest week,
// so both get a full lookback. It ends at whichever is later, the day after the range or this
// Monday.
Span span_of(store::Connection& db, const std::string& org_id, const insight::Range& range,
             int weeks, zones::Instant now) {
    const auto* zone = shifts::zone_for(db, org_id, std::nullopt);
    Span s;
    s.first = Day{zones::local_date_of(zone, range.from)};
    s.last = Day{zones::local_date_of(zone, range.to)};
    auto this_monday = monday_of(Day{zones::local_date_of(zone, now)});
    for (int k = kBacktestWeeks; k >= 1; --k) s.backtest.push_back(this_monday - date::days{7 * k});
    s.load_from = std::min(s.first, s.backtest.front()) - date::days{7 * weeks};
    s.load_to = std::max(s.last + date::days{1}, this_monday);
    return s;
}

}  // namespace

// Absent text gives the default; otherwise the whole string must parse as an integer from 1 to 52,
// so "4x", "" and "0" are rejected.
Result<int> parse_weeks(const std::optional<std::string>& text) {
    if (!text) return kDefaultWeeks;
    int v = 0;
    auto [p, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
    if (ec != std::errc{} || p != text->data() + text->size() || v < 1 || v > 52)
        return invalid("weeks must be a whole number from 1 to 52");
    return v;
}

Staffing staffing(store::Connection& db, const std::string& org_id, insight::Memory& memory,
                  const insight::Range& range, int weeks, zones::Instant now) {
    auto span = span_of(db, org_id, range, weeks, now);
    auto h = load(db, org_id, memory, span.load_from, span.load_to);
    StaffingHistory sh;
    for (const auto& w : h.shifts) {
        if (!w.worked) continue;
        // Staff sums the people on the day's shifts, and hours weight each shift's length by its
        // people; e.g. two 8-hour shifts with 2 and 1 people give 3 staff and 24 hours.
        auto& v = sh.by_day[{w.location, w.day}];
        v.first += static_cast<double>(w.people);
        v.second += w.hours * static_cast<double>(w.people);
    }
    // Where the history of each location begins (its first worked shift ever), among shifts
    // starting before the end of what was read.
    auto before = zones::format_instant(
        zones::start_of_local_day(h.zone, date::year_month_day{span.load_to}));
    // Starts at or after the read window's end are excluded by comparing the stored start text
    // with the formatted bound.
    for (const auto& [loc, start] : *memory.first_worked_start(db, org_id))
        if (auto t = zones::parse_instant(start); t && start < before)
            sh.first_day[loc] = Day{zones::local_date_of(h.zone, *t)};

    Staffing out;
    out.lookback_weeks = weeks;
    // Rostered: what is on the schedule for each day and location (drafts included).
    std::map<std::pair<std::string, Day>, std::pair<std::int64_t, double>> rostered;
    for (const auto& w : h.shifts)
        if (w.day >= span.first && w.day <= span.last) {
            auto& r = rostered[{w.location, w.day}];
            r.first += w.people;
            r.second += w.hours * static_cast<double>(w.people);
        }
    // Set when some worked day falls in the lookback before the range; without one, no forecast
    // rows are produced, though the backtest still runs.
    bool any_history = false;
    for (const auto& [key, v] : sh.by_day)
        if (key.second >= span.first - date::days{7 * weeks} && key.second < span.first)
            any_history = true;
    // The forecast covers locations with history before the range plus any with something rostered
    // in it, so a new location with rostered shifts still gets rows, with a zero forecast.
    std::set<std::string> locations;
    for (const auto& [loc, day] : sh.first_day)
        if (day < span.first) locations.insert(loc);
    for (const auto& [key, v] : rostered) locations.insert(key.first);

    if (any_history) {
        for (Day d = span.first; d <= span.last; d += date::days{1}) {
            for (const auto& loc : locations) {
                auto e = estimate(sh, loc, d, span.first, weeks);
                auto r = rostered.find({loc, d});
                StaffingRow row;
                row.day = zones::format_date(date::year_month_day{d});
                // The empty key, for shifts with no location, leaves location_name unset.
                if (!loc.empty()) {
                    auto n = h.names->locations.find(loc);
                    row.location_name =
                        n == h.names->locations.end() ? std::optional<std::string>{} : n->second;
                }
                row.forecast_staff = round2(e.staff);
                row.forecast_hours = round2(e.hours);
                row.sample_weeks = e.samples;
                if (r != rostered.end()) {
                    row.rostered_staff = r->second.first;
                    row.rostered_hours = round2(r->second.second);
                }
                out.rows.push_back(std::move(row));
            }
        }
        // Rows are built by day, then by location id; this re-sorts each day by the displayed
        // name, with unnamed locations first.
        std::stable_sort(out.rows.begin(), out.rows.end(),
                         [](const StaffingRow& a, const StaffingRow& b) {
                             if (a.day != b.day) return a.day < b.day;
                             return a.location_name.value_or("") < b.location_name.value_or("");
                         });
    }

    std::vector<BacktestWeek> bt;
    // Each backtest week forecasts every day from the `weeks` weeks before its own Monday, only
    // for locations whose history began before that Monday. The actual sums worked staff-hours
    // across all locations for that day.
    for (Day monday : span.backtest) {
        BacktestWeek w;
        w.week_start = zones::format_date(date::year_month_day{monday});
        for (Day d = monday; d < monday + date::days{7}; d += date::days{1}) {
            for (const auto& [loc, first] : sh.first_day)
                if (first < monday) w.forecast += estimate(sh, loc, d, monday, weeks).hours;
            for (const auto& [key, v] : sh.by_day)
                if (key.second == d) w.actual += v.second;
        }
        bt.push_back(w);
    }
    out.backtest = finish(std::move(bt));
    return out;
}

ClientVolume client_volume(store::Connection& db, const std::string& org_id,
                           insight::Memory& memory, const insight::Range& range, int weeks,
                           zones::Instant now) {
    auto span = span_of(db, org_id, range, weeks, now);
    auto h = load(db, org_id, memory, span.load_from, span.load_to);
    ClientVolume out;
    out.lookback_weeks = weeks;
    // The range includes its last second, so a range from the start of a Monday to the last second
    // of the following Sunday gives exactly 1 week.
    out.horizon_weeks = round2(
        std::chrono::duration<double>(range.to - range.from + std::chrono::seconds{1}).count() /
        (7 * 86400.0));

    // Client history comes from the `weeks` weeks just before the range's first day.
    auto history = client_weeks(h, span.first, weeks);
    std::map<std::string, std::pair<std::int64_t, double>> booked;
    // Booked counts drafts too, since worked is not checked here.
    for (const auto& w : h.shifts)
        if (w.client_id && w.day >= span.first && w.day <= span.last) {
            auto& b = booked[*w.client_id];
            b.first += 1;
            b.second += w.hours;
        }
    // Without any client history in the lookback no rows are produced, even for clients booked in
    // the range.
    if (!history.empty()) {
        std::set<std::string> clients;
        for (const auto& [id, c] : history) clients.insert(id);
        for (const auto& [id, b] : booked) clients.insert(id);
        for (const auto& id : clients) {
            auto name = h.names->clients.find(id);
            // Clients missing from the name map are left out of the rows.
            if (name == h.names->clients.end()) continue;
            ClientRow row;
            row.client_name = name->second;
            if (auto c = history.find(id); c != history.end()) {
                auto a = average(c->second);
                row.avg_visits_per_week = round2(a.visits);
                row.avg_hours_per_week = round2(a.hours);
                // The forecast scales the weekly average by the horizon, e.g. 3 visits a week over
                // 2.5 weeks forecasts 7.5.
                row.forecast_visits = round2(a.visits * out.horizon_weeks);
                row.forecast_hours = round2(a.hours * out.horizon_weeks);
                row.sample_weeks = a.samples;
                row.trend = trend_of(c->second);
            }
            if (auto b = booked.find(id); b != booked.end()) {
                row.scheduled_visits = b->second.first;
                row.scheduled_hours = round2(b->second.second);
            }
            out.rows.push_back(std::move(row));
        }
        std::stable_sort(
            out.rows.begin(), out.rows.end(),
            [](const ClientRow& a, const ClientRow& b) { return a.client_name < b.client_name; });
    }

    std::vector<BacktestWeek> bt;
    for (Day monday : span.backtest) {
        BacktestWeek w;
        w.week_start = zones::format_date(date::year_month_day{monday});
        // The backtest counts visits only. The forecast sums each client's average weekly visits
        // from the weeks before that Monday, and the actual counts worked client shifts whose day
        // falls in that week.
        for (const auto& [id, c] : client_weeks(h, monday, weeks)) w.forecast += average(c).visits;
        for (const auto& x : h.shifts)
            if (x.worked && x.client_id && x.day >= monday && x.day < monday + date::days{7})
                w.actual += 1;
        bt.push_back(w);
    }
    out.backtest = finish(std::move(bt));
    return out;
}

}  // namespace rotaly::forecast
