#pragma once
// Automatic no-show flags and missed shifts, run on the minute tick.
//
// For organisations that flag missed shifts automatically: a published shift whose end
// lies the grace period in the past (and at most 7 days back) flags every assigned person
// with no clock activity on it and tells the managers; the shift itself becomes "missed"
// when nobody on it clocked in at all. Shifts nobody was assigned to are left alone.

#include "store/db.hpp"

namespace rotaly::missed {

// Answers the number of new flags.
int mark_all(store::Connection& db);

}  // namespace rotaly::missed
