/*
 * Turns the eligibility judgements for one shift into a ranked candidate list. People already
 * assigned or on time off are dropped, and each remaining person's score and facts are copied
 * over. The list is ordered best score first, and eligibility errors are passed straight back.
 */
#include "domain/recommend_staff.hpp"

#include <algorithm>

#include "domain/eligibility.hpp"

namespace rotaly::recommend {

Result<std::vector<Candidate>> for_shift(store::Connection& db, const Member& who,
                                         const std::string& shift_id) {
    auto judged = eligibility::for_shift(db, who.org_id, shift_id);
    if (!judged) return judged.error();
    std::vector<Candidate> out;
    for (auto& e : judged.value()) {
        // Dropping people here means they never appear, even with a high score.
        if (e.assigned || e.on_time_off) continue;
        Candidate c;
        c.staff_id = e.staff_id;
        c.full_name = e.full_name;
        c.score = e.score;
        c.has_conflict = e.has_conflict;
        c.has_pay_rate = e.has_pay_rate;
        c.required_skill_count = e.required_skill_count;
        c.matching_skill_count = e.matching_skill_count;
        c.missing_skills = std::move(e.missing_skills);
        c.availability_status = e.availability_status;
        c.would_exceed_weekly_limit = e.would_exceed_weekly_limit;
        c.approaching_overtime = e.approaching_overtime;
        c.hours_this_week = e.hours_this_week;
        out.push_back(std::move(c));
    }
    // Equal scores are ordered by full name ascending, by plain string comparison. Identical names
    // keep their eligibility order because the sort is stable.
    std::stable_sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.full_name < b.full_name;
    });
    return out;
}

}  // namespace rotaly::recommend
