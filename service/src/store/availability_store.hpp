#pragma once
// SQL of weekly availability windows (day 0 = Monday; HH:MM:SS wall-clock times).

#include <string>
#include <vector>

#include "store/db.hpp"

namespace rotaly::store::availability {

struct WindowRow {
    int day_of_week = 0;
    std::string start_time;
    std::string end_time;
};

std::vector<WindowRow> of_staff(Connection& db, const std::string& org_id,
                                const std::string& staff_id);
// Replaces every window of the person.
void replace(Connection& db, const std::string& org_id, const std::string& staff_id,
             const std::vector<WindowRow>& windows);

}  // namespace rotaly::store::availability
