/*
 * Supplies the service clock, shifted by an atomic offset that tests may set, and converts
 * instants to and from UTC ISO-8601 text with the date library, which also checks zone names.
 */
#include "util/time.hpp"

#include <date/date.h>
#include <date/tz.h>

#include <atomic>
#include <cstdio>
#include <sstream>

namespace rotaly {

namespace {
std::atomic<std::int64_t> g_offset_ms{0};
}

Instant now() {
    auto t = std::chrono::time_point_cast<std::chrono::milliseconds>(Clock::now());
    // The offset is atomic, so a test may change it while other threads call now().
    return t + std::chrono::milliseconds(g_offset_ms.load());
}

void set_clock_offset_for_tests(std::chrono::milliseconds offset) {
    g_offset_ms.store(offset.count());
}

std::string format_instant(Instant t) {
    // With millisecond precision, %T prints three decimals, as in 09:00:00.000.
    return date::format("%FT%TZ", t);
}

std::optional<Instant> parse_instant(std::string_view text) {
    std::string s(text);
    // Normalise "Z" to "+00:00" so one pattern with an offset reads every form.
    if (!s.empty() && (s.back() == 'Z' || s.back() == 'z')) {
        s.pop_back();
        s += "+00:00";
    }
    // The first pattern needs seconds, with an optional fraction; the second takes only hours and
    // minutes. Each must use up all the text, so trailing characters fail.
    for (const char* fmt : {"%FT%T%Ez", "%FT%R%Ez"}) {
        std::istringstream in(s);
        date::sys_time<std::chrono::milliseconds> tp;
        in >> date::parse(fmt, tp);
        if (!in.fail() && in.peek() == std::char_traits<char>::eof()) return Instant(tp);
    }
    return std::nullopt;
}

std::int64_t unix_seconds(Instant t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

bool is_known_timezone(const std::string& name) {
    if (name.empty()) return false;
    try {
        // locate_zone throws for an unknown name; that is caught below as false.
        return date::locate_zone(name) != nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace rotaly
