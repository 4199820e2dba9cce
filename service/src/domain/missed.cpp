#include "domain/missed.hpp"

#include <algorithm>

#include "domain/notifications.hpp"
#include "domain/policy.hpp"
#include "domain/shifts.hpp"
#include "store/shift_store.hpp"

namespace rotaly::missed {

int mark_all(store::Connection& db) {
    int flagged = 0;
    auto now = zones::now();
    for (const auto& [org_id, row] : store::shift_policy::auto_flagging(db)) {
        auto pol = shifts::load_policy(db, org_id);
        auto latest_end = now - std::chrono::minutes{pol.no_show_grace_after_end_minutes};
        auto earliest_end = now - std::chrono::hours{24 * 7};
        if (pol.no_show_flag_since && *pol.no_show_flag_since > earliest_end)
            earliest_end = *pol.no_show_flag_since;
        auto candidates = store::shifts::published_ended_between(
            db, org_id, zones::format_instant(earliest_end), zones::format_instant(latest_end));
        for (auto& shift : candidates) {
            auto end = zones::parse_instant(shift.end_at);
            if (!end || !policy::due_for_missed(pol, *end, now)) continue;
            auto people = store::assignments::of_shift(db, org_id, shift.id);
            if (people.empty()) continue;
            auto active = store::shift_clock::staff_with_activity(db, org_id, shift.id);
            store::Transaction tx(db, org_id);
            for (const auto& a : people) {
                if (std::find(active.begin(), active.end(), a.staff_id) != active.end()) continue;
                if (!store::no_shows::flag(db, org_id, shift.id, a.staff_id, "auto", std::nullopt,
                                           std::nullopt))
                    continue;
                ++flagged;
                notifications::notify_roles(db, org_id, "manager", "Missed shift",
                                            a.staff_name.value_or("A staff member") +
                                                " did not clock in for the shift of " +
                                                shifts::describe(db, shift) +
                                                ". It is waiting for review in Attendance.");
            }
            if (active.empty()) {
                shift.status = "missed";
                store::shifts::update(db, shift);
            }
            tx.commit();
        }
    }
    return flagged;
}

}  // namespace rotaly::missed
