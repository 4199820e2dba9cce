/*
 * Implements the zone conversions and the text forms of instants, dates and times of day on top of
 * the date/tz library. Zone lookup turns unknown names into nullptr instead of an exception, and
 * zone_or_utc falls back from location to organisation to UTC, so callers always hold a zone.
 * Local-to-instant conversion takes the first sys_info for every kind of local time, and the date
 * and midnight helpers are built on it. Instants are parsed by a fast fixed-format reader first
 * and the general parser second, and both paths, like now(), keep whole seconds only.
 */
#include "domain/timezone_math.hpp"

#include <date/tz.h>

#include <charconv>
#include <cstdio>

#include "util/time.hpp"

namespace rotaly::zones {

namespace {

// Accepts only ASCII digits in exactly [pos, pos+len), so signs, spaces and short text are refused
// before from_chars runs; read_int("2025-03", 5, 2, m) sets m to 3.
bool read_int(std::string_view text, std::size_t pos, std::size_t len, int& out) {
    if (pos + len > text.size()) return false;
    for (std::size_t i = pos; i < pos + len; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    auto res = std::from_chars(text.data() + pos, text.data() + pos + len, out);
    return res.ec == std::errc{};
}

}  // namespace

// An empty name is refused before lookup; locate_zone throws for a name it does not know, and that
// is turned into nullptr.
const date::time_zone* find_zone(std::string_view name) {
    if (name.empty()) return nullptr;
    try {
        return date::locate_zone(name);
    } catch (const std::exception&) {
        return nullptr;
    }
}

const date::time_zone* zone_or_utc(std::string_view location_zone, std::string_view org_zone) {
    if (auto* z = find_zone(location_zone)) return z;
    if (auto* z = find_zone(org_zone)) return z;
    return date::locate_zone("UTC");
}

Instant local_to_instant(const date::time_zone* zone, LocalTime local) {
    // For unique, ambiguous and nonexistent times alike, the first sys_info is
    // the one in force before any transition around this local time: it gives
    // the earlier instant of an ambiguous time and the pre-gap offset of a
    // nonexistent one (see the header).
    auto info = zone->get_info(local);
    // For 09:00 local in a zone at UTC+01:00, subtracting the one-hour offset gives 08:00 UTC.
    return Instant{local.time_since_epoch()} - info.first.offset;
}

LocalTime instant_to_local(const date::time_zone* zone, Instant instant) {
    return zone->to_local(instant);
}

date::year_month_day local_date_of(const date::time_zone* zone, Instant instant) {
    // Flooring to whole days gives the local calendar date, also for instants before 1970.
    return date::year_month_day{date::floor<date::days>(instant_to_local(zone, instant))};
}

Instant start_of_local_day(const date::time_zone* zone, date::year_month_day day) {
    // A midnight that falls inside a gap follows the same pre-gap rule as any other local time.
    return local_to_instant(zone, LocalTime{date::local_days{day}});
}

std::string format_instant(Instant instant) {
    return rotaly::format_instant(std::chrono::time_point_cast<std::chrono::milliseconds>(instant));
}

namespace {

// The form the service writes, "2025-03-01T09:00:00.000Z" (or without the fraction), read
// directly: the general parser is far slower, and previews read every upcoming shift.
std::optional<Instant> parse_stored_form(std::string_view t) {
    // Only the stored form's two lengths pass, 20 without a fraction and 24 with a three-digit
    // one; anything else returns nothing so the general parser is tried.
    if (t.size() != 20 && t.size() != 24) return std::nullopt;
    if (t.size() == 24 && t[19] != '.') return std::nullopt;
    if (t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' ||
        t.back() != 'Z')
        return std::nullopt;
    auto digits = [&](std::size_t at, std::size_t n, int& out) {
        out = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (t[i] < '0' || t[i] > '9') return false;
            out = out * 10 + (t[i] - '0');
        }
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, frac = 0;
    if (!digits(0, 4, y) || !digits(5, 2, mo) || !digits(8, 2, d) || !digits(11, 2, h) ||
        !digits(14, 2, mi) || !digits(17, 2, se) || (t.size() == 24 && !digits(20, 3, frac)))
        return std::nullopt;
    // Hour, minute and second ranges are checked here, so a second of 60 is refused, and ymd.ok()
    // below refuses impossible dates such as 2025-02-30.
    if (h > 23 || mi > 59 || se > 59) return std::nullopt;
    date::year_month_day ymd{date::year{y}, date::month{static_cast<unsigned>(mo)},
                             date::day{static_cast<unsigned>(d)}};
    if (!ymd.ok()) return std::nullopt;
    // The fraction was only checked to be digits; it is dropped, matching the whole-second floor
    // of the general path.
    return Instant{date::sys_days{ymd} + std::chrono::hours{h} + std::chrono::minutes{mi} +
                   std::chrono::seconds{se}};
}

}  // namespace

std::optional<Instant> parse_instant(std::string_view text) {
    if (auto fast = parse_stored_form(text)) return fast;
    auto parsed = rotaly::parse_instant(text);
    if (!parsed) return std::nullopt;
    // Shift times are kept to the second; fractions are dropped.
    return std::chrono::floor<std::chrono::seconds>(*parsed);
}

Instant now() {
    return std::chrono::floor<std::chrono::seconds>(rotaly::now());
}

std::string format_date(date::year_month_day day) {
    // The buffer fits the ten characters of a four-digit year with two-digit month and day, such
    // as 2025-03-01.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return buf;
}

std::optional<date::year_month_day> parse_date(std::string_view text) {
    int y = 0, m = 0, d = 0;
    // Only the exact YYYY-MM-DD shape is read; month and day ranges are left to ymd.ok(), so
    // 2025-13-01 is refused there.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !read_int(text, 0, 4, y) ||
        !read_int(text, 5, 2, m) || !read_int(text, 8, 2, d))
        return std::nullopt;
    date::year_month_day ymd{date::year{y}, date::month{static_cast<unsigned>(m)},
                             date::day{static_cast<unsigned>(d)}};
    if (!ymd.ok()) return std::nullopt;
    return ymd;
}

std::optional<std::chrono::seconds> parse_time_of_day(std::string_view text) {
    int hh = 0, mm = 0, ss = 0;
    // Five characters mean HH:MM and eight mean HH:MM:SS; 24:00 passes the shape but fails the
    // range check.
    if (text.size() != 5 && text.size() != 8) return std::nullopt;
    if (!read_int(text, 0, 2, hh) || text[2] != ':' || !read_int(text, 3, 2, mm))
        return std::nullopt;
    if (text.size() == 8 && (text[5] != ':' || !read_int(text, 6, 2, ss))) return std::nullopt;
    if (hh > 23 || mm > 59 || ss > 59) return std::nullopt;
    return std::chrono::hours{hh} + std::chrono::minutes{mm} + std::chrono::seconds{ss};
}

std::string format_time_of_day(std::chrono::seconds since_midnight) {
    // The value is wrapped into one day, negatives included: -60 becomes 86340, shown as 23:59:00,
    // and 90000 becomes 3600, shown as 01:00:00.
    auto s = static_cast<int>(((since_midnight.count() % 86400) + 86400) % 86400);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
    return buf;
}

}  // namespace rotaly::zones
