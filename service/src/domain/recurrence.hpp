// Recurrence rules of shift series (a subset of RFC 5545 RRULE).
//
// A series is expanded at the level of local calendar dates in the shift's
// zone; the time of day is applied afterwards (see series.h), so a 09:00 shift
// stays 09:00 across daylight-saving changes. libical does the expansion.
//
// UNTIL is read as a local calendar date: the interface sends the chosen last
// day as "YYYYMMDDT235959Z", and the person means "up to and including that
// day where the shift happens", whatever the zone. COUNT counts occurrences
// from the series' first date.
#pragma once

#include <date/date.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rotaly::recurrence {

struct Rule {
    std::string freq;                           // "DAILY", "WEEKLY" or "MONTHLY"
    std::string expansion;                      // the rule text libical expands (no UNTIL)
    std::optional<date::year_month_day> until;  // last local date, inclusive
    std::optional<int> count;
};

// The rule, or a message a person can act on.
std::variant<Rule, std::string> parse_rule(std::string_view text);

// Local dates on which the rule has an occurrence, for a series whose first
// possible date is `anchor` (the first occurrence is the first date on or
// after the anchor that the rule selects). Only dates in [from, through] are
// returned, in order.
std::vector<date::year_month_day> occurrence_dates(const Rule& rule, date::year_month_day anchor,
                                                   date::year_month_day from,
                                                   date::year_month_day through);

// The rule text with its end moved so that no occurrence falls after
// `last_date`: COUNT is dropped and UNTIL set (or lowered) to that date. Used
// when the tail of a series is removed, so the rolling top-up never brings the
// removed occurrences back.
std::string cap_rule(std::string_view text, date::year_month_day last_date);

}  // namespace rotaly::recurrence
