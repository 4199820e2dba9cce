// Weekly availability windows of staff members and how a shift is read
// against them.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "domain/timezone_math.hpp"

namespace rotaly::availability {

// One weekly window: day 0 is Monday, 6 is Sunday; times are wall-clock in
// the shift's zone. An end at or before the start runs past midnight.
struct Window {
    int day_of_week = 0;
    std::chrono::seconds start_time{0};
    std::chrono::seconds end_time{0};
};

// 0 = Monday … 6 = Sunday.
int day_of_week(date::year_month_day day);

// True when one window on the shift's local start day spans the whole shift,
// start to end, as read on the wall clock of `zone`.
bool covers(const std::vector<Window>& windows, const date::time_zone* zone, zones::Instant start,
            zones::Instant end);

// "available", "unavailable", or "not_set" when the person has no windows.
std::string status(const std::vector<Window>& windows, const date::time_zone* zone,
                   zones::Instant start, zones::Instant end);

}  // namespace rotaly::availability
