#pragma once
// The shift export: CSV text with one row per staff member per segment (a shift that is
// not split is one segment; an unstaffed shift gives one row with no staff), priced with
// the pay and billing rates in force on the shift's start date.

#include <string>
#include <vector>

#include "domain/member.hpp"
#include "store/db.hpp"
#include "util/result.hpp"

namespace rotaly::export_shifts {

Result<std::string> csv(store::Connection& db, const Member& who,
                        const std::vector<std::string>& shift_ids);

}  // namespace rotaly::export_shifts
