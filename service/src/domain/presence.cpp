/*
 * Decides who is on the clock from each person's latest clock event at or before the current time.
 * The single-person check and the whole-organisation set share one rule, so they cannot disagree.
 */
#include "domain/presence.hpp"

#include "store/people_store.hpp"
#include "util/time.hpp"

namespace rotaly::presence {

bool on_the_clock(const std::optional<std::string>& latest_event_type) {
    if (!latest_event_type) return false;
    const auto& t = *latest_event_type;
    // A missing event, a clock-out or any other type counts as off the clock.
    return t == "clock_in" || t == "break_start" || t == "break_end";
}

bool clocked_in_now(store::Connection& db, const std::string& org_id, const std::string& staff_id) {
    return on_the_clock(store::people::latest_clock_event(db, org_id, staff_id, now_iso()));
}

std::set<std::string> clocked_in_staff(store::Connection& db, const std::string& org_id) {
    std::set<std::string> out;
    for (const auto& [staff_id, type] : store::people::latest_clock_events(db, org_id, now_iso()))
        if (on_the_clock(type)) out.insert(staff_id);
    return out;
}

}  // namespace rotaly::presence
