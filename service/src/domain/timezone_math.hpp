// Conversions between UTC instants and wall-clock times in IANA zones.
//
// Shifts are stored as UTC instants but planned on the wall clock of their
// zone, so every conversion of a planned time goes through here. The rule for
// wall-clock times that do not map to exactly one instant follows RFC 5545
// (and Python's fold=0):
//   - a time inside a spring-forward gap is read with the offset in force
//     before the gap, so 02:30 on a New York spring-forward day becomes
//     03:30 EDT (the shift keeps its length and lands just after the gap);
//   - a time that occurs twice at fall-back is the first (earlier) of the two.
#pragma once

#include <date/date.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace date {
class time_zone;
}

namespace rotaly::zones {

using Instant = std::chrono::sys_seconds;
using LocalTime = date::local_seconds;

// nullptr when the name is not a zone of the system's tz database.
const date::time_zone* find_zone(std::string_view name);

// The zone for a shift: the location's zone when set and valid, else the
// organisation's, else UTC.
const date::time_zone* zone_or_utc(std::string_view location_zone, std::string_view org_zone);

Instant local_to_instant(const date::time_zone* zone, LocalTime local);
LocalTime instant_to_local(const date::time_zone* zone, Instant instant);

date::year_month_day local_date_of(const date::time_zone* zone, Instant instant);
// Midnight at the start of a local calendar day, as an instant.
Instant start_of_local_day(const date::time_zone* zone, date::year_month_day day);

// The shared instant text form (util/time.hpp), at whole seconds.
std::string format_instant(Instant instant);
std::optional<Instant> parse_instant(std::string_view text);
// The service's clock (which tests may move), at whole seconds.
Instant now();

std::string format_date(date::year_month_day day);
std::optional<date::year_month_day> parse_date(std::string_view text);

// "HH:MM" or "HH:MM:SS" (00:00:00 to 23:59:59) as seconds after midnight.
std::optional<std::chrono::seconds> parse_time_of_day(std::string_view text);
std::string format_time_of_day(std::chrono::seconds since_midnight);

}  // namespace rotaly::zones
