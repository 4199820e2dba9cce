#pragma once
// Who is on the clock: one rule, read by the staff summary and the who's-in board.

#include <optional>
#include <set>
#include <string>

#include "store/db.hpp"

namespace rotaly::presence {

// True when a person whose latest clock event (at or before now) has this type is clocked
// in: after a clock-in or either end of a break, until the clock-out.
bool on_the_clock(const std::optional<std::string>& latest_event_type);

// The person is clocked in now.
bool clocked_in_now(store::Connection& db, const std::string& org_id, const std::string& staff_id);
// Every person of the organisation clocked in now.
std::set<std::string> clocked_in_staff(store::Connection& db, const std::string& org_id);

}  // namespace rotaly::presence
