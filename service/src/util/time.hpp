#pragma once
// Instants travel and are stored as UTC ISO-8601 text with milliseconds and a Z
// (2025-03-01T09:00:00.000Z), which also sorts correctly as text.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace rotaly {

using Clock = std::chrono::system_clock;
using Instant = std::chrono::time_point<Clock, std::chrono::milliseconds>;

// The current time. Tests may move it (see set_clock_offset_for_tests).
Instant now();
// Shifts now() by the offset; for tests of expiry only.
void set_clock_offset_for_tests(std::chrono::milliseconds offset);

std::string format_instant(Instant t);
inline std::string now_iso() {
    return format_instant(now());
}
// Accepts YYYY-MM-DDTHH:MM[:SS[.fff]] followed by Z or +HH:MM / -HH:MM.
std::optional<Instant> parse_instant(std::string_view text);
// Seconds since the Unix epoch.
std::int64_t unix_seconds(Instant t);

// True when the name is a zone of the system's IANA database.
bool is_known_timezone(const std::string& name);

}  // namespace rotaly
