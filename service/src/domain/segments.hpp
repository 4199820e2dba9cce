// Split shifts: the contiguous service portions of one shift.
//
// A shift has no segments, or two or more that cover its window exactly, in
// time order, with no gaps or overlaps. Each segment carries its own service
// type, under which it is paid and billed.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "domain/timezone_math.hpp"

namespace rotaly::segments {

struct Span {
    std::string service_type_id;
    zones::Instant start;
    zones::Instant end;
};

// Time-of-day form used by series: wall-clock times in the shift's zone.
struct TimesOfDay {
    std::string service_type_id;
    std::chrono::seconds start_time;
    std::chrono::seconds end_time;
};

// nullopt when the segments are acceptable for the window, else the reason.
std::optional<std::string> validate(const std::vector<Span>& spans, zones::Instant shift_start,
                                    zones::Instant shift_end);

// Checks the time-of-day form against a series' start and end times: the same
// chain rule as above, measured forward on the clock (an end at or before
// its start runs into the next day).
std::optional<std::string> validate_times(const std::vector<TimesOfDay>& rows,
                                          std::chrono::seconds start_time,
                                          std::chrono::seconds end_time);

// The instant form of time-of-day segments for one occurrence starting on
// `day` in `zone`: each boundary not later on the clock than the previous one
// moves to the next day.
std::vector<Span> for_occurrence(const std::vector<TimesOfDay>& rows, const date::time_zone* zone,
                                 date::year_month_day day);

// The time-of-day form of instant segments, read on the wall clock of `zone`
// (used when an edit of one occurrence is carried to the rest of its series).
std::vector<TimesOfDay> to_times_of_day(const std::vector<Span>& spans,
                                        const date::time_zone* zone);

}  // namespace rotaly::segments
