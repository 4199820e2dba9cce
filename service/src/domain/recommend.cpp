#include "domain/recommend.hpp"

#include "domain/policy.hpp"

namespace rotaly::recommend {

Outcome score(const Facts& f) {
    Outcome out;
    if (f.has_availability_records) out.score += f.availability_covers ? 35 : -25;

    // Skill factors only apply when the work requires skills: with nothing
    // required every candidate is equal on skills and nobody gains or loses.
    if (f.required_skill_count > 0) {
        int missing = f.required_skill_count - f.matching_skill_count;
        if (missing <= 0) {
            out.score += 35;
        } else {
            // Whole points, rounded down: 2 of 4 gives 17.
            out.score += 35 * f.matching_skill_count / f.required_skill_count;
            out.score -= 15 * missing;
        }
        if (!f.has_pay_rate) out.score -= 100;
    }

    if (f.has_conflict) out.score -= 200;

    switch (policy::weekly_load(f.weekly_hours_limit, f.hours_this_week + f.shift_hours)) {
        case policy::WeeklyLoad::over:
            out.would_exceed_weekly_limit = true;
            out.score -= 60;
            break;
        case policy::WeeklyLoad::approaching:
            out.approaching_overtime = true;
            out.score -= 25;
            break;
        case policy::WeeklyLoad::within:
            break;
    }
    return out;
}

}  // namespace rotaly::recommend
