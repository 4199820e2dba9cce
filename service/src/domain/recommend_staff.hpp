#pragma once
// Ranks the organisation's active staff for one shift (the scores of recommend.hpp from
// the stored facts: availability, skills, pay rates, other shifts, weekly hours).

#include <string>
#include <vector>

#include "domain/member.hpp"
#include "store/db.hpp"
#include "util/result.hpp"

namespace rotaly::recommend {

struct Candidate {
    std::string staff_id;
    std::string full_name;
    int score = 0;
    bool has_conflict = false;
    bool has_pay_rate = false;
    int required_skill_count = 0;
    int matching_skill_count = 0;
    std::vector<std::string> missing_skills;
    std::string availability_status;
    bool would_exceed_weekly_limit = false;
    bool approaching_overtime = false;
    double hours_this_week = 0;
};

// Every active staff member not already on the shift and not on approved time off that
// day, best score first (ties by name).
Result<std::vector<Candidate>> for_shift(store::Connection& db, const Member& who,
                                         const std::string& shift_id);

}  // namespace rotaly::recommend
