#include "domain/availability.hpp"

#include <date/tz.h>

namespace rotaly::availability {

using std::chrono::seconds;

int day_of_week(date::year_month_day day) {
    // date::weekday counts Sunday as 0; the stored numbering starts at Monday.
    unsigned sunday_based = date::weekday{date::sys_days{day}}.c_encoding();
    return static_cast<int>((sunday_based + 6) % 7);
}

bool covers(const std::vector<Window>& windows, const date::time_zone* zone, zones::Instant start,
            zones::Instant end) {
    auto local_start = zones::instant_to_local(zone, start);
    auto midnight = date::floor<date::days>(local_start);
    seconds s = local_start - midnight;
    // Measured on the wall clock from the start day's midnight, so an overnight
    // shift ends past 24:00.
    seconds e = zones::instant_to_local(zone, end) - midnight;
    int dow = day_of_week(date::year_month_day{midnight});
    for (const auto& w : windows) {
        if (w.day_of_week != dow) continue;
        seconds ws = w.start_time;
        seconds we = w.end_time <= w.start_time ? w.end_time + seconds{86400} : w.end_time;
        if (ws <= s && we >= e) return true;
    }
    return false;
}

std::string status(const std::vector<Window>& windows, const date::time_zone* zone,
                   zones::Instant start, zones::Instant end) {
    if (windows.empty()) return "not_set";
    return covers(windows, zone, start, end) ? "available" : "unavailable";
}

}  // namespace rotaly::availability
