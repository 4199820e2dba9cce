#include "domain/insight.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "domain/costing.hpp"
#include "domain/shifts.hpp"
#include "store/insight_store.hpp"

namespace rotaly::insight {

namespace {

// Gives instants in the stored text form, so bounds built here can be compared with stored start
// strings.
std::string text_of(zones::Instant t) {
    return zones::format_instant(t);
}

// The exclusive end bound for stored start instants.
std::string end_bound(const Range& r) {
    // Range.to is the last instant counted, so one second past it is the first instant excluded: a
    // `to` of 23:59:59 becomes 00:00:00 of the next day.
    return text_of(r.to + std::chrono::seconds{1});
}

// Hours as a fraction, for example 09:00 to 13:30 gives 4.5. It returns 0 when either text fails
// to parse, and a negative number when b is before a.
double hours_between(const std::string& a, const std::string& b) {
    auto x = zones::parse_instant(a);
    auto y = zones::parse_instant(b);
    if (!x || !y) return 0;
    return std::chrono::duration<double>(*y - *x).count() / 3600.0;
}

// Rounds to two decimal places, so 4.567 becomes 4.57.
double round2(double v) {
    return std::round(v * 100.0) / 100.0;
}

std::optional<std::string> name_in(const std::map<std::string, std::string>& names,
                                   const std::optional<std::string>& id) {
    if (!id) return std::nullopt;
    auto it = names.find(*id);
    if (it == names.end()) return std::nullopt;
    return it->second;
}

// None for an empty list; otherwise the full names in the order given, joined by ", ".
std::optional<std::string> joined_names(const std::vector<store::insight::Worker>& people) {
    if (people.empty()) return std::nullopt;
    std::string out;
    for (const auto& p : people) {
        if (!out.empty()) out += ", ";
        out += p.full_name;
    }
    return out;
}

// The range's shifts, by start: `from` to one second past `to`.
RangeView read(store::Connection& db, const std::string& org_id, Memory& memory, const Range& r) {
    // The view's shift pointers point into the day lists held in the view itself, so a pointer
    // must not be used once the view is gone.
    return memory.starting_in(db, org_id, text_of(r.from), end_bound(r));
}

// Lines by key, in first-seen order until sorted.
struct Lines {
    // Maps each key to its position in lines.
    std::map<std::string, std::size_t> index;
    std::vector<MoneyLine> lines;
    // The first call for a key appends a zeroed line under the given name, and later calls return
    // that same line, keeping the first name.
    MoneyLine& at(const std::string& key, const std::string& name) {
        auto [it, fresh] = index.emplace(key, lines.size());
        if (fresh) lines.push_back({name, 0, 0});
        return lines[it->second];
    }
};

// Rounds both money fields before sorting, so ties are judged on rounded values. Lines go in
// descending order of the chosen field, then by ascending name.
void sort_desc(std::vector<MoneyLine>& lines, double MoneyLine::*by) {
    for (auto& l : lines) {
        l.revenue = costing::cents(l.revenue);
        l.cost = costing::cents(l.cost);
    }
    std::stable_sort(lines.begin(), lines.end(), [by](const MoneyLine& a, const MoneyLine& b) {
        if (a.*by != b.*by) return a.*by > b.*by;
        return a.name < b.name;
    });
}

// A week starts on Monday. The weekday difference is taken modulo 7, so a Sunday goes back 6 days
// and a Thursday, 2025-03-06, goes back 3 to 2025-03-03.
date::year_month_day period_start(date::year_month_day day, Period p) {
    switch (p) {
        case Period::day:
            return day;
        case Period::week: {
            date::sys_days d{day};
            auto since_monday = (date::weekday{d} - date::Monday).count();
            return date::year_month_day{d - date::days{since_monday}};
        }
        case Period::month:
            return day.year() / day.month() / date::day{1};
    }
    // Reached only for a value outside the enum; the day is returned unchanged.
    return day;
}

// A month is stepped from its first day, so adding a month never makes an invalid date such as 31
// February.
date::year_month_day next_period(date::year_month_day start, Period p) {
    switch (p) {
        case Period::day:
            return date::year_month_day{date::sys_days{start} + date::days{1}};
        case Period::week:
            return date::year_month_day{date::sys_days{start} + date::days{7}};
        case Period::month:
            return date::year_month_day{start.year() / start.month() / date::day{1} +
                                        date::months{1}};
    }
    return start;
}

}  // namespace

// from equal to to is allowed and makes a range of a single instant. The length limit is a
// duration of kMaxRangeDays days of 24 hours.
Result<Range> parse_range(const std::optional<std::string>& from,
                          const std::optional<std::string>& to) {
    if (!from || !to) return invalid("from and to are required");
    auto a = zones::parse_instant(*from);
    if (!a) return invalid("from must be an instant such as 2025-03-01T00:00:00.000Z");
    auto b = zones::parse_instant(*to);
    if (!b) return invalid("to must be an instant such as 2025-03-31T23:59:59.000Z");
    if (*b < *a) return invalid("to must not be before from");
    if (*b - *a > date::days{kMaxRangeDays})
        return invalid("The range is too long: ask for at most two years at a time");
    return Range{*a, *b};
}

// The match is exact and case-sensitive.
Result<Period> parse_period(const std::optional<std::string>& text) {
    if (!text) return invalid("bucket is required: day, week or month");
    if (*text == "day") return Period::day;
    if (*text == "week") return Period::week;
    if (*text == "month") return Period::month;
    return invalid("bucket must be day, week or month");
}

// Only priced shifts count. Each portion's cost is the sum of all its pay entries.
Summary summary(store::Connection& db, const std::string& org_id, Memory& memory,
                const Range& range) {
    auto view = read(db, org_id, memory, range);
    Lines services, clients, staff;
    const auto& names = *view.names;
    for (const auto* s : view.shifts) {
        if (!s->priced) continue;
        for (const auto& p : s->portions) {
            auto name = name_in(names.service_types, p.service_type_id).value_or("Unspecified");
            // Portions without a service type share the key "", so they all merge into one line
            // named Unspecified.
            auto& line = services.at(p.service_type_id.value_or(""), name);
            line.revenue += p.revenue;
            for (const auto& [id, pay] : p.pay) line.cost += pay;
        }
        // Only clients that have a name get a line, and only revenue is added, so client cost
        // stays 0.
        if (auto name = name_in(names.clients, s->work.shift.client_id))
            clients.at(*s->work.shift.client_id, *name).revenue += s->revenue;
        // Every person on a priced shift gets a line, even with zero pay; the line takes only the
        // pay entries under that person's staff id.
        for (const auto& person : s->people) {
            auto& line = staff.at(person.staff_id, person.full_name);
            for (const auto& p : s->portions)
                for (const auto& [id, pay] : p.pay)
                    if (id == person.staff_id) line.cost += pay;
        }
    }
    Summary out;
    out.by_service = std::move(services.lines);
    out.by_client = std::move(clients.lines);
    out.by_staff = std::move(staff.lines);
    sort_desc(out.by_service, &MoneyLine::revenue);
    sort_desc(out.by_client, &MoneyLine::revenue);
    sort_desc(out.by_staff, &MoneyLine::cost);
    return out;
}

std::vector<BucketTotals> timeseries(store::Connection& db, const std::string& org_id,
                                     Memory& memory, const Range& range, Period period) {
    const auto* zone = shifts::zone_for(db, org_id, std::nullopt);
    // Both ends are turned into local dates of the zone and snapped to their period's start. With
    // weeks, a Wednesday `from` becomes that week's Monday.
    auto first = period_start(zones::local_date_of(zone, range.from), period);
    auto last = period_start(zones::local_date_of(zone, range.to), period);
    std::vector<BucketTotals> out;
    // Each period's first instant: a shift falls in the last period starting at or before
    // its start, the period of its start's local date.
    std::vector<zones::Instant> starts;
    // The loop includes last, so the period holding `to` gets a bucket even when nothing falls in
    // it.
    for (auto d = first; date::sys_days{d} <= date::sys_days{last}; d = next_period(d, period)) {
        starts.push_back(zones::start_of_local_day(zone, d));
        out.push_back({zones::format_date(d), 0, 0});
    }
    auto view = read(db, org_id, memory, range);
    for (const auto* s : view.shifts) {
        if (!s->priced) continue;
        // upper_bound finds the first period starting after the shift, so the one before it is the
        // shift's period.
        auto it = std::upper_bound(starts.begin(), starts.end(), s->start);
        // A shift that starts before the first period's first instant is left out.
        if (it == starts.begin()) continue;
        auto& b = out[static_cast<std::size_t>(it - starts.begin() - 1)];
        b.revenue += s->revenue;
        b.cost += s->cost;
    }
    for (auto& b : out) {
        b.revenue = costing::cents(b.revenue);
        b.cost = costing::cents(b.cost);
    }
    return out;
}

// Only priced shifts count.
std::vector<ClientMargin> margin_by_client(store::Connection& db, const std::string& org_id,
                                           Memory& memory, const Range& range) {
    auto view = read(db, org_id, memory, range);
    std::map<std::string, ClientMargin> by;
    for (const auto* s : view.shifts) {
        if (!s->priced) continue;
        const auto& client = s->work.shift.client_id;
        auto name = name_in(view.names->clients, client);
        // Shifts with no client, and shifts whose client id has no name, share the key "". They
        // merge into one "No client" line whose client_id stays none.
        auto key = name ? *client : std::string();
        auto [it, fresh] = by.try_emplace(key);
        auto& m = it->second;
        if (fresh) {
            if (name) m.client_id = client;
            m.client_name = name.value_or("No client");
        }
        m.visit_count += 1;
        m.hours += hours_between(s->work.shift.start_at, s->work.shift.end_at);
        m.revenue += s->revenue;
        m.cost += s->cost;
    }
    std::vector<ClientMargin> out;
    for (auto& [key, m] : by) {
        m.hours = round2(m.hours);
        m.revenue = costing::cents(m.revenue);
        m.cost = costing::cents(m.cost);
        // Margin is taken from the revenue and cost already rounded, so the three shown figures
        // agree.
        m.margin = costing::cents(m.revenue - m.cost);
        out.push_back(std::move(m));
    }
    // Lowest margin first; equal margins go by client name.
    std::stable_sort(out.begin(), out.end(), [](const ClientMargin& a, const ClientMargin& b) {
        if (a.margin != b.margin) return a.margin < b.margin;
        return a.client_name < b.client_name;
    });
    return out;
}

Result<std::vector<VisitMargin>> margin_of_client(store::Connection& db, const std::string& org_id,
                                                  Memory& memory, const Range& range,
                                                  const std::string& client_id) {
    // This check runs before any reading, so an unknown id, or one that belongs to another
    // organisation, gets not_found and not an empty list.
    if (!store::shift_people::client_exists(db, org_id, client_id))
        return not_found("No such client");
    auto view = read(db, org_id, memory, range);
    std::vector<VisitMargin> out;
    for (const auto* s : view.shifts) {
        const auto& shift = s->work.shift;
        // Only priced visits of this client are kept, in the view's order.
        if (!s->priced || shift.client_id != client_id) continue;
        VisitMargin v;
        v.shift_id = shift.id;
        v.start_at = shift.start_at;
        v.end_at = shift.end_at;
        v.service_type_name = name_in(view.names->service_types, shift.service_type_id);
        v.staff_names = joined_names(s->people);
        v.hours = round2(hours_between(shift.start_at, shift.end_at));
        v.revenue = costing::cents(s->revenue);
        v.cost = costing::cents(s->cost);
        v.margin = costing::cents(v.revenue - v.cost);
        out.push_back(std::move(v));
    }
    return out;
}

// Drafts and unpriced shifts count here; only cancelled shifts are skipped.
std::vector<HoursLine> staff_hours(store::Connection& db, const std::string& org_id, Memory& memory,
                                   const Range& range) {
    auto view = read(db, org_id, memory, range);
    std::map<std::string, HoursLine> by;
    for (const auto* s : view.shifts) {
        const auto& w = s->work;
        if (w.shift.status == "cancelled") continue;
        double h = hours_between(w.shift.start_at, w.shift.end_at);
        // Each assigned person is credited with the full length of the shift.
        for (const auto& p : s->people) {
            // Lines are keyed by staff id, so two people with the same name stay apart. The name
            // is overwritten with the latest one seen.
            auto& line = by[p.staff_id];
            line.name = p.full_name;
            line.shift_count += 1;
            line.total_hours += h;
        }
    }
    std::vector<HoursLine> out;
    for (auto& [id, l] : by) {
        l.total_hours = round2(l.total_hours);
        out.push_back(std::move(l));
    }
    // The sort is stable over the map's id order, so equal names stay in staff id order.
    std::stable_sort(out.begin(), out.end(),
                     [](const HoursLine& a, const HoursLine& b) { return a.name < b.name; });
    return out;
}

std::vector<HoursLine> client_visits(store::Connection& db, const std::string& org_id,
                                     Memory& memory, const Range& range) {
    auto view = read(db, org_id, memory, range);
    std::map<std::string, HoursLine> by;
    for (const auto* s : view.shifts) {
        const auto& w = s->work;
        if (w.shift.status == "cancelled") continue;
        auto name = name_in(view.names->clients, w.shift.client_id);
        // Shifts without a named client are left out of this report.
        if (!name) continue;
        auto& line = by[*w.shift.client_id];
        line.name = *name;
        line.shift_count += 1;
        line.total_hours += hours_between(w.shift.start_at, w.shift.end_at);
    }
    std::vector<HoursLine> out;
    for (auto& [id, l] : by) {
        l.total_hours = round2(l.total_hours);
        out.push_back(std::move(l));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const HoursLine& a, const HoursLine& b) { return a.name < b.name; });
    return out;
}

std::vector<UnfilledLine> unfilled(store::Connection& db, const std::string& org_id, Memory& memory,
                                   const Range& range) {
    auto view = read(db, org_id, memory, range);
    std::vector<UnfilledLine> out;
    for (const auto* s : view.shifts) {
        const auto& w = s->work;
        // Only published shifts count; drafts are never reported as unfilled.
        if (w.shift.status != "published") continue;
        // The assigned count is the number of people on the shift, compared against its min_staff.
        std::int64_t assigned = std::ssize(s->people);
        if (assigned >= w.min_staff) continue;
        out.push_back({w.shift.start_at, w.shift.end_at, w.min_staff, assigned});
    }
    return out;
}

std::vector<RosterLine> roster(store::Connection& db, const std::string& org_id, Memory& memory,
                               const Range& range) {
    auto view = read(db, org_id, memory, range);
    const auto& names = *view.names;
    std::vector<RosterLine> out;
    out.reserve(view.shifts.size());
    for (const auto* s : view.shifts) {
        const auto& w = s->work;
        // Every shift that is not cancelled is listed, drafts included, in the view's order.
        if (w.shift.status == "cancelled") continue;
        out.push_back({w.shift.start_at, w.shift.end_at, w.shift.status,
                       name_in(names.clients, w.shift.client_id),
                       name_in(names.service_types, w.shift.service_type_id),
                       name_in(names.locations, w.shift.location_id), joined_names(s->people)});
    }
    return out;
}

std::vector<VarianceLine> variance(store::Connection& db, const std::string& org_id, Memory& memory,
                                   const Range& range, zones::Instant now) {
    auto view = read(db, org_id, memory, range);
    // Clock windows for the same bounds, looked up below by shift id.
    auto windows =
        store::insight::worked_windows(db, org_id, text_of(range.from), end_bound(range));
    std::vector<VarianceLine> out;
    for (const auto* fact : view.shifts) {
        const auto& s = fact->work.shift;
        // Cancelled shifts, drafts and shifts with nobody assigned are skipped.
        if (s.status == "cancelled" || s.status == "draft") continue;
        if (fact->people.empty()) continue;
        auto win = windows.find(s.id);
        bool clocked = win != windows.end() && win->second.first_in;
        auto start = zones::parse_instant(s.start_at);
        // Without a clock-in, a shift is listed only if its start parses and is not after now. A
        // shift with a clock-in is listed even if it starts later.
        if (!clocked && (!start || *start > now)) continue;
        VarianceLine v;
        v.start_at = s.start_at;
        v.end_at = s.end_at;
        if (clocked) {
            // The window's first clock-in and last clock-out are copied as they are.
            v.actual_start_at = win->second.first_in;
            v.actual_end_at = win->second.last_out;
        }
        v.client_name = name_in(view.names->clients, s.client_id);
        v.staff_names = joined_names(fact->people);
        v.scheduled_hours = round2(hours_between(s.start_at, s.end_at));
        out.push_back(std::move(v));
    }
    return out;
}

}  // namespace rotaly::insight
