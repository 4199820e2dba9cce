/*
 * Copies one week's shifts into another week as drafts, inside a single transaction. Both weeks
 * are bounded by local midnights in the organisation's zone. Each shift's times are moved in its
 * location's zone, so wall-clock times survive daylight-saving changes. Series shifts and
 * cancelled shifts are left out, and a copy matching non-cancelled work already in the target week
 * is skipped. Segments move the same way as their shift. On request, assignments are copied for
 * staff who are active, not on time off and free of overlaps, and the Outcome counts each result.
 */
#include "domain/copy_week.hpp"

#include <date/tz.h>

#include "domain/shifts.hpp"
#include "domain/timezone_math.hpp"
#include "store/shift_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::copy_week {

namespace {

// Throws a Failure rather than returning a Result, so one unreadable stored time aborts the whole
// run and tx.commit is never reached.
zones::Instant instant_of(const std::string& text) {
    auto t = zones::parse_instant(text);
    if (!t) throw Failure(invalid("Stored shift time is unreadable: " + text));
    return *t;
}

// Adds the days to the local wall-clock time and converts back. A 09:00 start before a clock
// change stays 09:00 after it, where adding to the instant would move it by an hour.
zones::Instant move_days(const date::time_zone* zone, zones::Instant t, date::days by) {
    return zones::local_to_instant(zone, zones::instant_to_local(zone, t) + by);
}

// Notes, status, break minutes and pickup flag are not compared. Two shifts differing only in
// those count as the same work.
bool same_work(const store::ShiftRow& a, const store::ShiftRow& b) {
    return a.start_at == b.start_at && a.end_at == b.end_at && a.location_id == b.location_id &&
           a.service_type_id == b.service_type_id && a.client_id == b.client_id;
}

}  // namespace

Result<Outcome> run(store::Connection& db, const Member& who, const Request& r) {
    auto org_zone = zones::zone_or_utc("", store::shift_people::org_zone(db, who.org_id));
    // A signed day count: a target seven days after the source gives 7, a target seven days before
    // gives -7. Equal starts are refused because the week would be copied onto itself.
    auto by = date::sys_days{r.target_week_start} - date::sys_days{r.source_week_start};
    if (by.count() == 0) return invalid("The target week must differ from the source week");

    auto week = [&](date::year_month_day start) {
        return std::pair{
            zones::format_instant(zones::start_of_local_day(org_zone, start)),
            zones::format_instant(zones::start_of_local_day(
                org_zone, date::year_month_day{date::sys_days{start} + date::days{7}}))};
    };
    auto [src_from, src_to] = week(r.source_week_start);
    auto [dst_from, dst_to] = week(r.target_week_start);

    Outcome out;
    store::Transaction tx(db, who.org_id);
    // Read once and grown with each insert below, so two identical source shifts produce only one
    // copy.
    auto existing = store::shifts::starting_between(db, who.org_id, dst_from, dst_to);
    for (const auto& src : store::shifts::starting_between(db, who.org_id, src_from, src_to)) {
        if (src.series_id || src.status == "cancelled") continue;
        auto zone = shifts::zone_for(db, who.org_id, src.location_id);
        store::ShiftRow copy;
        copy.id = new_id();
        copy.org_id = who.org_id;
        copy.start_at = zones::format_instant(move_days(zone, instant_of(src.start_at), by));
        copy.end_at = zones::format_instant(move_days(zone, instant_of(src.end_at), by));
        copy.status = "draft";
        copy.client_id = src.client_id;
        copy.service_type_id = src.service_type_id;
        copy.location_id = src.location_id;
        copy.notes = src.notes;
        copy.break_minutes = src.break_minutes;
        copy.open_for_pickup = src.open_for_pickup;
        copy.created_at = copy.updated_at = now_iso();
        bool duplicate = false;
        for (const auto& e : existing)
            if (e.status != "cancelled" && same_work(e, copy)) duplicate = true;
        if (duplicate) {
            ++out.duplicates_skipped;
            continue;
        }
        store::shifts::insert(db, copy);
        existing.push_back(copy);
        ++out.shifts_created;
        out.created_ids.push_back(copy.id);

        // A split keeps its wall-clock boundaries on the new day.
        auto segs = store::segments::of_shift(db, who.org_id, src.id);
        for (auto& g : segs) {
            g.start_at = zones::format_instant(move_days(zone, instant_of(g.start_at), by));
            g.end_at = zones::format_instant(move_days(zone, instant_of(g.end_at), by));
        }
        if (!segs.empty()) store::segments::replace(db, who.org_id, copy.id, segs);

        // Without copy_assignments the copy stays unstaffed; segments have already been moved by
        // this point.
        if (!r.copy_assignments) continue;
        // Time off is checked on the copy's start date in the organisation's zone, not the
        // location's.
        auto day = zones::format_date(zones::local_date_of(org_zone, instant_of(copy.start_at)));
        for (const auto& a : store::assignments::of_shift(db, who.org_id, src.id)) {
            auto person = store::shift_people::staff(db, who.org_id, a.staff_id);
            // has_overlap is given copy.id so the new shift is not counted against itself.
            bool usable = person && person->active &&
                          !store::shift_people::on_time_off(db, who.org_id, a.staff_id, day) &&
                          !store::assignments::has_overlap(db, who.org_id, a.staff_id,
                                                           copy.start_at, copy.end_at, copy.id);
            if (!usable) {
                ++out.assignments_skipped;
                continue;
            }
            // A copy with someone on it is no longer open for pickup.
            if (store::assignments::add(db, who.org_id, copy.id, a.staff_id)) {
                ++out.assignments_copied;
                // Only the first successful add clears the flag and rewrites the row; later adds
                // see it already false.
                if (copy.open_for_pickup) {
                    copy.open_for_pickup = false;
                    store::shifts::update(db, copy);
                }
            }
        }
    }
    tx.commit();
    return out;
}

}  // namespace rotaly::copy_week
