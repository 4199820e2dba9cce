#pragma once
// Copying the manually created shifts of one week into another as drafts.

#include <date/date.h>

#include <string>
#include <vector>

#include "domain/member.hpp"
#include "store/db.hpp"
#include "util/result.hpp"

namespace rotaly::copy_week {

struct Request {
    date::year_month_day source_week_start;
    date::year_month_day target_week_start;
    bool copy_assignments = false;
};

struct Outcome {
    int shifts_created = 0;
    int duplicates_skipped = 0;
    int assignments_copied = 0;
    int assignments_skipped = 0;
    std::vector<std::string> created_ids;  // the new shifts, in the order made
};

// The source week is the seven local days from its start in the organisation's zone. Each
// copy keeps its wall-clock times in the shift's own zone, moved by the distance between
// the two week starts (seven days when copying the previous week).
Result<Outcome> run(store::Connection& db, const Member& who, const Request& request);

}  // namespace rotaly::copy_week
