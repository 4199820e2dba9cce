// Ranking of staff members for one shift.
//
// Scores start at 100 and move by the factors of the recommendation table:
// availability, skills, pay rate, conflicts and weekly hours.
#pragma once

#include <string>
#include <vector>

namespace rotaly::recommend {

struct Facts {
    bool has_availability_records = false;
    bool availability_covers = false;
    int required_skill_count = 0;
    int matching_skill_count = 0;
    bool has_pay_rate = false;  // a pay rate for one of the required skills
    bool has_conflict = false;
    double hours_this_week = 0;  // scheduled hours already in the shift's week
    double shift_hours = 0;
    double weekly_hours_limit = 40;
};

struct Outcome {
    int score = 100;
    bool would_exceed_weekly_limit = false;
    bool approaching_overtime = false;
};

Outcome score(const Facts& facts);

}  // namespace rotaly::recommend
