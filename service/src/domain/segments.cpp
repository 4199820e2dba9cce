/*
 * Checks and converts split-shift segments between wall-clock times of day and instants. validate
 * and validate_times apply the same chain rule to each form. for_occurrence turns a series' times
 * of day into instants for one occurrence day, and to_times_of_day reads instants back on a zone's
 * clock.
 */
#include "domain/segments.hpp"

#include <date/tz.h>

namespace rotaly::segments {

namespace {

using std::chrono::seconds;

constexpr seconds kDay{86400};

// Clock distance from one time of day to another, wrapping past midnight: 22:00 to 02:00 gives
// -20h + 24h = 4h, and equal times give a full 24h.
seconds forward(seconds from, seconds to) {
    auto d = to - from;
    return d <= seconds{0} ? d + kDay : d;
}

seconds time_of_day(const date::time_zone* zone, zones::Instant instant) {
    auto local = zones::instant_to_local(zone, instant);
    // Seconds since local midnight; a local 22:00 gives 79200.
    return local - date::floor<date::days>(local);
}

}  // namespace

std::optional<std::string> validate(const std::vector<Span>& spans, zones::Instant shift_start,
                                    zones::Instant shift_end) {
    if (spans.empty()) return std::nullopt;
    // A single segment is refused; an empty list means the shift is not split.
    if (spans.size() < 2) return std::string("A split shift needs two or more segments");
    for (const auto& s : spans) {
        if (s.service_type_id.empty())
            return std::string("Choose a service type for every segment");
        if (s.end <= s.start) return std::string("Each segment must end after it starts");
    }
    // Both ends must meet the shift's window exactly, and each segment must start where the
    // previous one ends.
    bool chained = spans.front().start == shift_start && spans.back().end == shift_end;
    for (std::size_t i = 1; chained && i < spans.size(); ++i)
        chained = spans[i].start == spans[i - 1].end;
    if (!chained) return std::string("Segment times must split the shift with no gaps or overlaps");
    return std::nullopt;
}

std::optional<std::string> validate_times(const std::vector<TimesOfDay>& rows, seconds start_time,
                                          seconds end_time) {
    if (rows.empty()) return std::nullopt;
    if (rows.size() < 2) return std::string("A split shift needs two or more segments");
    seconds total{0};
    bool chained = rows.front().start_time == start_time && rows.back().end_time == end_time;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].service_type_id.empty())
            return std::string("Choose a service type for every segment");
        if (i > 0 && rows[i].start_time != rows[i - 1].end_time) chained = false;
        // For a 22:00–06:00 shift with rows 22:00–02:00 and 02:00–06:00, the sum is 4h + 4h = 8h,
        // which matches forward(22:00, 06:00).
        total += forward(rows[i].start_time, rows[i].end_time);
    }
    // A zero-length row counts as a whole day forward, so it fails the length test.
    if (!chained || total != forward(start_time, end_time))
        return std::string("Segment times must split the shift with no gaps or overlaps");
    return std::nullopt;
}

std::vector<Span> for_occurrence(const std::vector<TimesOfDay>& rows, const date::time_zone* zone,
                                 date::year_month_day day) {
    std::vector<Span> out;
    if (rows.empty()) return out;
    date::local_days base{day};
    int offset = 0;
    seconds previous = rows.front().start_time;
    // offset counts the days crossed. With rows 22:00–02:00 and 02:00–06:00, the first span runs
    // from 22:00 on the day to 02:00 the next day, and the second from 02:00 to 06:00 that next
    // day.
    auto boundary = [&](seconds t, bool first) {
        if (!first && t <= previous) ++offset;
        previous = t;
        return zones::local_to_instant(zone, zones::LocalTime{base + date::days{offset}} + t);
    };
    auto start = boundary(rows.front().start_time, true);
    for (const auto& r : rows) {
        auto end = boundary(r.end_time, false);
        out.push_back({r.service_type_id, start, end});
        // Each segment begins where the previous one ended, so the spans chain by construction.
        start = end;
    }
    return out;
}

std::vector<TimesOfDay> to_times_of_day(const std::vector<Span>& spans,
                                        const date::time_zone* zone) {
    std::vector<TimesOfDay> out;
    for (const auto& s : spans)
        out.push_back({s.service_type_id, time_of_day(zone, s.start), time_of_day(zone, s.end)});
    return out;
}

}  // namespace rotaly::segments
