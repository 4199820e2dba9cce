/*
 * For each organisation that flags automatically, finds released shifts that ended between the
 * lookback limit and the grace cutoff. It flags each assigned person without clock activity,
 * audits the flag, notifies managers, and marks the shift missed when nobody on it was active,
 * each shift in its own transaction. A second pass, over every organisation, settles in-progress
 * shifts whose end has passed. Only new flags from the first pass are counted in the result.
 */
#include "domain/missed.hpp"

#include <algorithm>

#include "domain/attendance.hpp"
#include "domain/audit.hpp"
#include "domain/notifications.hpp"
#include "domain/policy.hpp"
#include "domain/shifts.hpp"
#include "store/attendance_store.hpp"
#include "store/shift_store.hpp"

namespace rotaly::missed {

namespace att = store::attendance;

int mark_all(store::Connection& db) {
    int flagged = 0;
    auto now = zones::now();
    for (const auto& [org_id, row] : store::shift_policy::auto_flagging(db)) {
        auto pol = shifts::load_policy(db, org_id);
        // Example: with a grace of 30 minutes at 10:00, only shifts that ended by 09:30 qualify;
        // the window starts 7 days back, or later when the policy's flag start is more recent.
        auto latest_end = now - std::chrono::minutes{pol.no_show_grace_after_end_minutes};
        auto earliest_end = now - std::chrono::hours{24 * 7};
        if (pol.no_show_flag_since && *pol.no_show_flag_since > earliest_end)
            earliest_end = *pol.no_show_flag_since;
        // Every released shift, per person: a colleague's clock-in makes the shift
        // "in_progress" or "completed" yet says nothing about the absent person.
        auto candidates = att::released_ended_between(
            db, org_id, zones::format_instant(earliest_end), zones::format_instant(latest_end));
        for (const auto& shift_id : candidates) {
            store::Transaction tx(db, org_id);
            // Re-read inside the transaction because the status may have changed since the
            // candidates were listed; drafts and cancelled shifts are skipped here.
            auto shift = store::shifts::find(db, org_id, shift_id);
            if (!shift || shift->status == "draft" || shift->status == "cancelled") continue;
            auto end = zones::parse_instant(shift->end_at);
            // A shift whose end does not parse is skipped, and the policy has the last word on
            // whether it is due.
            if (!end || !policy::due_for_missed(pol, *end, now)) continue;
            auto people = store::assignments::of_shift(db, org_id, shift->id);
            if (people.empty()) continue;
            auto active = store::shift_clock::staff_with_activity(db, org_id, shift->id);
            bool removed_any = att::shift_had_removals(db, org_id, shift->id);
            bool changed = false;
            for (const auto& a : people) {
                if (std::find(active.begin(), active.end(), a.staff_id) != active.end()) continue;
                // A manager removed this flag once: the tick never raises it again.
                if (att::was_removed(db, org_id, shift->id, a.staff_id)) continue;
                // Only a flag that the store reports as made is counted, audited and announced to
                // managers.
                if (!store::no_shows::flag(db, org_id, shift->id, a.staff_id, "auto", std::nullopt,
                                           std::nullopt))
                    continue;
                changed = true;
                ++flagged;
                // The audit entry has a null actor and holds the flag as read back after it was
                // made.
                if (auto f = att::flag_of(db, org_id, shift->id, a.staff_id))
                    audit::record(db, org_id, nullptr, "no_show_flagged", "no_show_flags", f->id,
                                  nullptr, attendance::flag_json(*f));
                notifications::notify_roles(db, org_id, "manager", "Missed shift",
                                            a.staff_name.value_or("A staff member") +
                                                " did not clock in for the shift of " +
                                                shifts::describe(db, *shift) +
                                                ". It is waiting for review in Attendance.");
            }
            // The shift itself is missed only when nobody clocked in, and never marked again
            // after a manager removed a flag of it.
            if (changed && active.empty() && !removed_any && shift->status == "published") {
                shift->status = "missed";
                store::shifts::update(db, *shift);
            }
            tx.commit();
        }
    }
    // Shifts that ended with nobody clocked in any more are completed.
    for (const auto& [org_id, row] : store::shift_policy::all_orgs(db)) {
        (void)row;
        // Unlike the first pass, this one runs for every organisation, whether or not it flags
        // automatically.
        for (const auto& id : att::in_progress_ended(db, org_id, zones::format_instant(now))) {
            store::Transaction tx(db, org_id);
            attendance::settle(db, org_id, id);
            tx.commit();
        }
    }
    return flagged;
}

}  // namespace rotaly::missed
