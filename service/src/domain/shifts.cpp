/*
 * Carries out the shift actions: create, edit, cancel or delete, publish, staff and unstaff,
 * approve, open for pickup and flag a no-show, each within the caller's organisation. A scoped
 * action goes through targets, which yields the acted-on shift and then the future occurrences of
 * its series. Each action then skips any occurrence that is locked, has the wrong status or falls
 * inside the policy cutoff; the acted-on shift is gated once, before the loop. Writes happen
 * inside one store::Transaction, and shift events are gathered in a shift_events::Batch and queued
 * just before commit. Times are handled as wall-clock values in the zone of the shift's location,
 * or else the organisation's, so edits and segment splits keep their local time of day across
 * daylight-saving changes.
 */
#include "domain/shifts.hpp"

#include <date/tz.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "domain/attendance.hpp"
#include "domain/audit.hpp"
#include "domain/recurrence.hpp"
#include "domain/requests.hpp"
#include "domain/shift_events.hpp"
#include "store/attendance_store.hpp"
#include "store/series_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::shifts {

namespace {

using std::chrono::hours;
using std::chrono::seconds;
using store::ShiftRow;

// A stored time is expected to parse. A row that does not parse throws a Failure carrying an
// invalid status instead of returning one, so callers here need no check of their own.
zones::Instant instant_of(const std::string& text) {
    auto t = zones::parse_instant(text);
    if (!t) throw Failure(invalid("Stored shift time is unreadable: " + text));
    return *t;
}

// Cancelled and completed shifts take no staffing changes or pickup offers. In assign, a locked
// acted-on shift is refused, while locked occurrences are only skipped.
bool is_locked(const ShiftRow& s) {
    return s.status == "cancelled" || s.status == "completed";
}

// Any of these conditions makes a shift undeletable under remove with delete_permanently. Because
// of short-circuiting, the clock-event query runs only when every field check is false.
bool has_business_activity(store::Connection& db, const ShiftRow& s) {
    return s.status == "in_progress" || s.status == "completed" || s.payroll_approved ||
           s.billing_approved || store::shifts::has_clock_events(db, s.org_id, s.id);
}

// The shift acted on first, then the occurrences of its series the scope reaches: never
// past ones (start at or before now), and for "this_and_future" only those from the
// acted-on shift's start on.
std::vector<ShiftRow> targets(store::Connection& db, const ShiftRow& acted, Scope scope) {
    // The acted-on shift leads the list and is included even if it has already started; callers
    // tell it from the others by id.
    std::vector<ShiftRow> out{acted};
    if (scope == Scope::this_only || !acted.series_id) return out;
    // Start times are compared as formatted text: now is formatted the same way as the stored
    // start_at.
    auto now = zones::format_instant(zones::now());
    for (auto& s : store::shifts::of_series(db, acted.org_id, *acted.series_id)) {
        // The acted-on shift is already in out, and occurrences that have already started are left
        // alone whatever the scope.
        if (s.id == acted.id || s.start_at <= now) continue;
        // For example, acting on a Wednesday occurrence with this_and_future keeps the next
        // Wednesday but drops an earlier future Monday; all_in_series keeps both.
        if (scope == Scope::this_and_future && s.start_at < acted.start_at) continue;
        out.push_back(std::move(s));
    }
    return out;
}

// Wall-clock offset of `t` from `origin` as read in `zone` (keeps 09:00 at 09:00).
seconds local_offset(const date::time_zone* zone, zones::Instant origin, zones::Instant t) {
    // Both instants are turned into local time before subtracting, so the result is the wall-clock
    // difference. For example, 00:00 to 04:00 on a night when clocks jump forward at 02:00 reads
    // four hours, though only three hours elapse.
    return zones::instant_to_local(zone, t) - zones::instant_to_local(zone, origin);
}

zones::Instant shift_local(const date::time_zone* zone, zones::Instant origin, seconds offset) {
    // Inverse of local_offset: adds the offset to origin's local time and converts back. How a
    // local time skipped or repeated by daylight saving is resolved is left to local_to_instant.
    return zones::local_to_instant(zone, zones::instant_to_local(zone, origin) + offset);
}

// The leading fields of each row are left empty; replace is given the organisation and shift ids
// alongside the rows.
std::vector<store::SegmentRow> to_rows(const std::vector<segments::Span>& spans) {
    std::vector<store::SegmentRow> rows;
    for (const auto& s : spans)
        rows.push_back({"", "", s.service_type_id, zones::format_instant(s.start),
                        zones::format_instant(s.end)});
    return rows;
}

// Throws through instant_of if a stored segment time cannot be parsed.
std::vector<segments::Span> to_spans(const std::vector<store::SegmentRow>& rows) {
    std::vector<segments::Span> spans;
    for (const auto& r : rows)
        spans.push_back({r.service_type_id, instant_of(r.start_at), instant_of(r.end_at)});
    return spans;
}

// Segments as wall-clock offsets from the shift's start, so they can be laid on another
// occurrence or a moved window.
struct SegmentPattern {
    std::string service_type_id;
    // Offset of the segment's start from the shift's start, measured on the wall clock of the zone
    // the pattern was taken in; end_offset is measured the same way.
    seconds start_offset;
    seconds end_offset;
};

// With lay, this moves a split as a whole. For example, segments 09:00–12:00 and 12:00–17:00 on a
// shift starting 09:00 become offsets 0–3h and 3–8h.
std::vector<SegmentPattern> pattern_of(const std::vector<segments::Span>& spans,
                                       const date::time_zone* zone, zones::Instant shift_start) {
    std::vector<SegmentPattern> out;
    for (const auto& s : spans)
        out.push_back({s.service_type_id, local_offset(zone, shift_start, s.start),
                       local_offset(zone, shift_start, s.end)});
    return out;
}

// Places each entry relative to shift_start in zone. Applying pattern_of and then lay with a later
// start reproduces the same local times of day on the new date.
std::vector<segments::Span> lay(const std::vector<SegmentPattern>& pattern,
                                const date::time_zone* zone, zones::Instant shift_start) {
    std::vector<segments::Span> out;
    for (const auto& p : pattern)
        out.push_back({p.service_type_id, shift_local(zone, shift_start, p.start_offset),
                       shift_local(zone, shift_start, p.end_offset)});
    return out;
}

// Measures the gate's cutoff from the shift's start to now and turns a refusal into an invalid
// Status. It is used on the acted-on shift, where a refusal stops the whole action.
Status check_cutoff(const policy::ShiftPolicy& p, policy::Gate gate, const ShiftRow& s) {
    if (auto refusal = policy::check_cutoff(p, gate, instant_of(s.start_at), zones::now()))
        return invalid(*refusal);
    return ok();
}

// The same test, answered as a bool. It is used on other occurrences, which are skipped rather
// than refusing the action.
bool inside_cutoff(const policy::ShiftPolicy& p, policy::Gate gate, const ShiftRow& s) {
    return policy::check_cutoff(p, gate, instant_of(s.start_at), zones::now()).has_value();
}

// Pads to two digits for describe: 9 becomes "09" and 14 stays "14".
std::string two(unsigned v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

}  // namespace

std::optional<Scope> parse_scope(const std::string& text) {
    if (text == "this_only") return Scope::this_only;
    if (text == "this_and_future") return Scope::this_and_future;
    if (text == "all_in_series") return Scope::all_in_series;
    return std::nullopt;
}

const date::time_zone* zone_for(store::Connection& db, const std::string& org_id,
                                const std::optional<std::string>& location_id) {
    // Without a location an empty zone name is passed, so zone_or_utc is left with the
    // organisation's zone as its alternative.
    std::string location_zone =
        location_id ? store::shift_people::location_zone(db, org_id, *location_id) : "";
    return zones::zone_or_utc(location_zone, store::shift_people::org_zone(db, org_id));
}

policy::ShiftPolicy load_policy(store::Connection& db, const std::string& org_id) {
    auto row = store::shift_policy::of_org(db, org_id);
    policy::ShiftPolicy p;
    // Copies the organisation's stored policy row field by field, narrowing each minute count to
    // int.
    p.cancel_cutoff_minutes = static_cast<int>(row.cancel_cutoff_minutes);
    p.edit_cutoff_minutes = static_cast<int>(row.edit_cutoff_minutes);
    p.reassign_cutoff_minutes = static_cast<int>(row.reassign_cutoff_minutes);
    p.open_shift_auto_approve = row.open_shift_auto_approve;
    p.no_show_auto_flag = row.no_show_auto_flag;
    p.no_show_grace_after_end_minutes = static_cast<int>(row.no_show_grace_after_end_minutes);
    p.late_threshold_minutes = static_cast<int>(row.late_threshold_minutes);
    // The optional returned by parse_instant is assigned as it is, so an unreadable stored value
    // yields no no_show_flag_since rather than an error.
    if (row.no_show_flag_since)
        p.no_show_flag_since = zones::parse_instant(*row.no_show_flag_since);
    return p;
}

// Runs the checks in order and returns the first failure. A request with both a bad window and an
// unknown client therefore reports only the window.
Status check_fields(store::Connection& db, const std::string& org_id, const ShiftFields& f) {
    if (f.end == f.start) return invalid("End time must be after the start time.");
    if (f.end < f.start) return invalid("end_at must be after start_at");
    // Length is the elapsed time between the two instants, not the wall-clock span, so a night
    // crossing a daylight-saving change is measured in real hours.
    if (f.end - f.start > hours{store::kMaxShiftHours})
        return invalid("A shift cannot be longer than 24 hours");
    if (f.break_minutes && *f.break_minutes < 0) return invalid("break_minutes must be 0 or more");
    // Another organisation's record (or none at all) is not found, as everywhere else: the
    // answer must not tell an id of theirs from an id that does not exist.
    if (f.client_id && !store::shift_people::client_exists(db, org_id, *f.client_id))
        return not_found("client_id names no client of this organisation");
    if (f.service_type_id &&
        !store::shift_people::service_type_exists(db, org_id, *f.service_type_id))
        return not_found("service_type_id names no service type of this organisation");
    if (f.location_id && !store::shift_people::location_exists(db, org_id, *f.location_id))
        return not_found("location_id names no location of this organisation");
    if (f.segments) {
        // A segment with an empty service_type_id skips the lookup; segments::validate then judges
        // every segment against the shift's window.
        for (const auto& s : *f.segments)
            if (!s.service_type_id.empty() &&
                !store::shift_people::service_type_exists(db, org_id, s.service_type_id))
                return not_found("A segment names no service type of this organisation");
        if (auto problem = segments::validate(*f.segments, f.start, f.end))
            return invalid(*problem);
    }
    return ok();
}

Result<ShiftRow> create(store::Connection& db, const Member& who, const NewShift& input) {
    // Validation runs before the transaction opens, so a refused shift writes nothing.
    if (auto st = check_fields(db, who.org_id, input.fields); !st) return st.error();
    store::Transaction tx(db, who.org_id);
    ShiftRow s;
    s.id = new_id();
    s.org_id = who.org_id;
    s.start_at = zones::format_instant(input.fields.start);
    s.end_at = zones::format_instant(input.fields.end);
    s.status = input.publish ? "published" : "draft";
    s.client_id = input.fields.client_id;
    s.service_type_id = input.fields.service_type_id;
    s.location_id = input.fields.location_id;
    s.notes = input.fields.notes;
    s.break_minutes = input.fields.break_minutes;
    s.open_for_pickup = input.open_for_pickup;
    s.created_at = s.updated_at = now_iso();
    store::shifts::insert(db, s);
    // Segments are written only when a non-empty list is given; a new shift has no split to clear.
    if (input.fields.segments && !input.fields.segments->empty())
        store::segments::replace(db, who.org_id, s.id, to_rows(*input.fields.segments));
    // Events are recorded and queued inside the transaction, before commit.
    shift_events::Batch events(db, who.org_id);
    events.record("published", s);
    events.queue();
    tx.commit();
    return s;
}

Status update(store::Connection& db, const Member& who, const std::string& id,
              const ShiftFields& change, Scope scope) {
    auto acted = store::shifts::find(db, who.org_id, id);
    if (!acted) return not_found("Shift not found");
    if (auto st = check_fields(db, who.org_id, change); !st) return st.error();
    auto pol = load_policy(db, who.org_id);
    // Only the acted-on shift is refused by the edit cutoff. Later occurrences inside the cutoff
    // are skipped in the loop.
    if (auto st = check_cutoff(pol, policy::Gate::edit, *acted); !st) return st.error();

    // The old zone reads the shift as it stands and the new zone reads the change, so moving a
    // shift to a location in another zone keeps the wall-clock values entered in the change.
    auto old_zone = zone_for(db, who.org_id, acted->location_id);
    auto new_zone = zone_for(db, who.org_id, change.location_id);
    auto old_start = instant_of(acted->start_at);

    // What the edit does on the wall clock: days moved, new time of day, new length.
    auto old_local = zones::instant_to_local(old_zone, old_start);
    auto new_local = zones::instant_to_local(new_zone, change.start);
    // Worked example: a Monday 09:00–17:00 shift edited to Wednesday 10:00–18:00 gives day_delta 2
    // days, new_time_of_day 10:00 and end_offset 8 hours. Each other occurrence then moves two
    // days on and runs 10:00–18:00 local.
    auto day_delta = date::floor<date::days>(new_local) - date::floor<date::days>(old_local);
    auto new_time_of_day = new_local - date::floor<date::days>(new_local);
    // The length is taken on the wall clock, so occurrences on either side of a daylight-saving
    // change keep the same local end time.
    auto end_offset = zones::instant_to_local(new_zone, change.end) - new_local;

    std::optional<std::vector<SegmentPattern>> given_pattern;
    // Given segments become offsets from the change's start, so the same split can be laid on each
    // occurrence's own start.
    if (change.segments) given_pattern = pattern_of(*change.segments, new_zone, change.start);

    store::Transaction tx(db, who.org_id);
    shift_events::Batch events(db, who.org_id);
    auto all = targets(db, *acted, scope);
    for (auto& s : all) {
        bool is_acted = s.id == acted->id;
        // Other occurrences change only while draft or published; the acted-on shift is edited
        // whatever its status.
        if (!is_acted && (s.status != "draft" && s.status != "published")) continue;
        if (!is_acted && inside_cutoff(pol, policy::Gate::edit, s)) continue;

        // The acted-on shift takes the change's instants as given. Every other occurrence rebuilds
        // its instants from its own local day plus day_delta.
        zones::Instant start = change.start, end = change.end;
        auto s_old_start = instant_of(s.start_at);
        if (!is_acted) {
            // Each occurrence is read in the old zone, so its own local date is kept and only
            // moved by day_delta.
            auto own_local = zones::instant_to_local(old_zone, s_old_start);
            auto day = date::floor<date::days>(own_local) + day_delta;
            start = zones::local_to_instant(new_zone, zones::LocalTime{day} + new_time_of_day);
            end = zones::local_to_instant(new_zone,
                                          zones::LocalTime{day} + new_time_of_day + end_offset);
            if (end <= start) continue;  // the wall-clock window vanished in a daylight-saving gap
        }

        std::optional<std::vector<segments::Span>> spans;
        if (given_pattern) {
            spans = lay(*given_pattern, new_zone, start);
        } else {
            auto existing = store::segments::of_shift(db, who.org_id, s.id);
            if (!existing.empty()) {
                // A move carries the split along; a change of length must say how to split anew.
                spans = lay(pattern_of(to_spans(existing), old_zone, s_old_start), new_zone, start);
                // If the carried split no longer fits, the whole edit returns before tx.commit().
                // For example, a shift shortened from three hours to two with a segment ending at
                // +3h is refused.
                if (segments::validate(*spans, start, end))
                    return invalid(
                        "This shift is split into segments: change the segments together with its "
                        "times");
            }
        }
        if (spans) {
            // Given segments are checked against each occurrence's own window, which can differ
            // from the acted-on one once daylight saving is applied.
            if (auto problem = segments::validate(*spans, start, end)) return invalid(*problem);
        }

        s.start_at = zones::format_instant(start);
        s.end_at = zones::format_instant(end);
        // Each target takes the change's fields whole, so an absent optional clears the stored
        // value rather than keeping it.
        s.client_id = change.client_id;
        s.service_type_id = change.service_type_id;
        s.location_id = change.location_id;
        s.notes = change.notes;
        s.break_minutes = change.break_minutes;
        // The shift's own row first: its audit entry (the whole shift, before and after) is
        // then the one entry of this record in the transaction, and its segments' changes
        // fold into it instead of standing in for it.
        store::shifts::update(db, s);
        if (spans) store::segments::replace(db, who.org_id, s.id, to_rows(*spans));
        // Only the acted-on shift can be cancelled here; it is updated without an event.
        if (s.status != "cancelled") events.record("updated", s);
    }

    // A wider scope also changes what the series generates from now on.
    if (scope != Scope::this_only && acted->series_id) {
        if (auto series = store::series::find(db, who.org_id, *acted->series_id)) {
            // The series keeps the new local time of day, and end_time wraps past midnight. For
            // example, a 22:00 start with an 8-hour length gives 06:00.
            series->start_time = zones::format_time_of_day(new_time_of_day);
            series->end_time = zones::format_time_of_day(
                std::chrono::duration_cast<seconds>(new_time_of_day + end_offset) % seconds{86400});
            // day_offset accumulates, so two edits that each move the shift by one day leave it
            // two days on.
            series->day_offset += day_delta.count();
            series->client_id = change.client_id;
            series->service_type_id = change.service_type_id;
            series->location_id = change.location_id;
            series->notes = change.notes;
            series->break_minutes = change.break_minutes;
            // Segments are read back from the acted-on shift after the loop, so the series copies
            // the split actually stored, whether given or carried. With no segments, an empty JSON
            // array is stored.
            auto final_segments = store::segments::of_shift(db, who.org_id, acted->id);
            nlohmann::json rows = nlohmann::json::array();
            for (const auto& t : segments::to_times_of_day(to_spans(final_segments), new_zone))
                rows.push_back({{"service_type_id", t.service_type_id},
                                {"start_time", zones::format_time_of_day(t.start_time)},
                                {"end_time", zones::format_time_of_day(t.end_time)}});
            series->segments = rows.dump();
            store::series::update(db, *series);
        }
    }
    events.queue();
    tx.commit();
    return ok();
}

std::string describe(store::Connection& db, const ShiftRow& shift) {
    // The start is read in the zone of the shift's location. Hour and minute come from the time
    // since local midnight, so 09:05 local gives "09:05".
    auto zone = zone_for(db, shift.org_id, shift.location_id);
    auto local = zones::instant_to_local(zone, instant_of(shift.start_at));
    auto day = date::floor<date::days>(local);
    date::year_month_day ymd{day};
    date::hh_mm_ss<seconds> t{local - day};
    static const char* names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // c_encoding numbers Sunday as 0, matching names; months are numbered from 1, hence the minus
    // one.
    return std::string(names[date::weekday{day}.c_encoding()]) + " " +
           std::to_string(unsigned(ymd.day())) + " " + months[unsigned(ymd.month()) - 1] + " " +
           std::to_string(int(ymd.year())) + ", " + two(static_cast<unsigned>(t.hours().count())) +
           ":" + two(static_cast<unsigned>(t.minutes().count()));
}

Status remove(store::Connection& db, const Member& who, const std::string& id, Scope scope,
              const std::optional<std::string>& reason, bool delete_permanently) {
    auto acted = store::shifts::find(db, who.org_id, id);
    if (!acted) return not_found("Shift not found");
    auto pol = load_policy(db, who.org_id);
    // The cancel cutoff governs permanent deletion as well as cancellation.
    if (auto st = check_cutoff(pol, policy::Gate::cancel, *acted); !st) return st.error();
    // A completed shift can reach the delete path, but has_business_activity counts completed as
    // activity, so it is refused there with a conflict.
    if (!delete_permanently && acted->status == "completed")
        return invalid("A completed shift cannot be cancelled");

    store::Transaction tx(db, who.org_id);
    auto all = targets(db, *acted, scope);
    std::vector<ShiftRow> chosen;
    for (auto& s : all) {
        bool is_acted = s.id == acted->id;
        if (!is_acted && inside_cutoff(pol, policy::Gate::cancel, s)) continue;
        // When deleting, other occurrences of any status are taken; when cancelling, only drafts
        // and published ones are.
        if (!is_acted && !delete_permanently && s.status != "draft" && s.status != "published")
            continue;
        chosen.push_back(std::move(s));
    }

    if (delete_permanently) {
        // Picks the latest-starting shift with activity so the message can say where deletion may
        // start; a single active shift blocks the whole batch.
        const ShiftRow* last_active = nullptr;
        for (const auto& s : chosen)
            if (has_business_activity(db, s) &&
                (last_active == nullptr || last_active->start_at < s.start_at))
                last_active = &s;
        if (last_active != nullptr) {
            // A lone chosen shift gets the plainer message without a date.
            if (chosen.size() == 1)
                return conflict(
                    "This shift has business activity (clock events, a payroll or billing "
                    "approval, or it is in progress "
                    "or completed) and can't be deleted. Cancel it instead.");
            return conflict("Can't delete these shifts: the shift of " +
                            describe(db, *last_active) +
                            " has business activity (clock events, a payroll or billing approval, "
                            "or it is in progress "
                            "or completed). Delete from after it, or cancel instead.");
        }
    }

    shift_events::Batch events(db, who.org_id);
    for (auto& s : chosen) {
        // Open pickup claims are closed for every chosen shift before it is removed or cancelled.
        requests::claims::close_for_shift(
            db, who.org_id, s.id,
            delete_permanently ? "the shift was removed." : "the shift was cancelled.");
        // Drafts were never announced and a cancelled shift was announced once.
        bool announced = s.status != "draft" && s.status != "cancelled";
        if (delete_permanently) {
            // The event is built from the in-memory row, which stays available after the stored
            // row is removed.
            if (announced) events.record("cancelled", s, {"delete", std::nullopt});
            store::shifts::remove(db, who.org_id, s.id);
        } else {
            s.status = "cancelled";
            s.cancellation_reason = reason;
            // A cancelled shift is no longer offered for pickup.
            s.open_for_pickup = false;
            store::shifts::update(db, s);
            if (announced) events.record("cancelled", s, {"cancel", std::nullopt});
        }
    }

    // End the rule before the first removed occurrence so the top-up never brings it back.
    if (scope != Scope::this_only && acted->series_id) {
        if (auto series = store::series::find(db, who.org_id, *acted->series_id)) {
            std::optional<std::string> first;
            for (const auto& s : chosen)
                if (s.occurrence_date && (!first || *s.occurrence_date < *first))
                    first = s.occurrence_date;
            if (auto first_day = first ? zones::parse_date(*first) : std::nullopt) {
                // If the first removed occurrence falls on day D, the rule is capped at D minus
                // one day, so it produces nothing from D on.
                auto last_kept = date::year_month_day{date::sys_days{*first_day} - date::days{1}};
                series->rrule = recurrence::cap_rule(series->rrule, last_kept);
                store::series::update(db, *series);
            }
        }
    }
    events.queue();
    tx.commit();
    return ok();
}

Status publish(store::Connection& db, const Member& who, const std::string& id, Scope scope) {
    auto acted = store::shifts::find(db, who.org_id, id);
    if (!acted) return not_found("Shift not found");
    store::Transaction tx(db, who.org_id);
    shift_events::Batch events(db, who.org_id);
    // Only drafts change, so publishing a series again is harmless.
    for (auto& s : targets(db, *acted, scope)) {
        if (s.status != "draft") continue;
        s.status = "published";
        store::shifts::update(db, s);
        events.record("published", s);
    }
    events.queue();
    tx.commit();
    return ok();
}

std::vector<std::pair<std::string, std::string>> required_skills_of(store::Connection& db,
                                                                    const ShiftRow& shift) {
    // A set collects the shift's own type and each segment's type, so a repeated type is looked up
    // only once.
    std::set<std::string> types;
    if (shift.service_type_id) types.insert(*shift.service_type_id);
    for (const auto& seg : store::segments::of_shift(db, shift.org_id, shift.id))
        types.insert(seg.service_type_id);
    std::vector<std::pair<std::string, std::string>> out;
    std::set<std::string> seen;
    for (const auto& t : types)
        for (auto& skill : store::shift_people::required_skills(db, shift.org_id, t))
            if (seen.insert(skill.first).second) out.push_back(std::move(skill));
    return out;
}

Result<std::vector<std::string>> assign(store::Connection& db, const Member& who,
                                        const std::string& id, const std::string& staff_id,
                                        Scope scope) {
    auto acted = store::shifts::find(db, who.org_id, id);
    if (!acted) return not_found("Shift not found");
    auto person = store::shift_people::staff(db, who.org_id, staff_id);
    if (!person) return not_found("Staff member not found");
    if (!person->active)
        return invalid(person->full_name + " is inactive and cannot be assigned to shifts");
    // Only the acted-on shift is refused when locked; locked occurrences are skipped in the loop
    // below.
    if (is_locked(*acted)) return invalid("A " + acted->status + " shift cannot be staffed");
    auto pol = load_policy(db, who.org_id);
    // The reassign cutoff refuses the whole action only for the acted-on shift.
    if (auto st = check_cutoff(pol, policy::Gate::reassign, *acted); !st) return st.error();

    store::Transaction tx(db, who.org_id);
    shift_events::Batch events(db, who.org_id);
    for (auto& s : targets(db, *acted, scope)) {
        bool is_acted = s.id == acted->id;
        if (!is_acted && (is_locked(s) || inside_cutoff(pol, policy::Gate::reassign, s))) continue;
        // When add answers false, no claim is closed and no event is recorded for that shift.
        if (!store::assignments::add(db, who.org_id, s.id, staff_id)) continue;  // already held
        // A filled shift is no longer offered for pickup.
        requests::claims::close_for_shift(db, who.org_id, s.id, "a manager staffed the shift.");
        // The row is rewritten only when the pickup flag actually changes.
        if (s.open_for_pickup) {
            s.open_for_pickup = false;
            store::shifts::update(db, s);
        }
        events.record("staff_assigned", s, {std::nullopt, staff_id});
    }
    events.queue();
    tx.commit();

    // After commit, the person's skills are checked against the acted-on shift's requirements
    // only. The assignment stands whatever the result.
    auto held = store::shift_people::skill_ids_of_staff(db, who.org_id, staff_id);
    std::vector<std::string> missing;
    for (const auto& [skill_id, name] : required_skills_of(db, *acted))
        if (std::find(held.begin(), held.end(), skill_id) == held.end()) missing.push_back(name);
    return missing;
}

Status unassign(store::Connection& db, const Member& who, const std::string& id,
                const std::string& staff_id, Scope scope) {
    auto acted = store::shifts::find(db, who.org_id, id);
    if (!acted) return not_found("Shift not found");
    auto pol = load_policy(db, who.org_id);
    if (auto st = check_cutoff(pol, policy::Gate::reassign, *acted); !st) return st.error();
    store::Transaction tx(db, who.org_id);
    shift_events::Batch events(db, who.org_id);
    for (const auto& s : targets(db, *acted, scope)) {
        bool is_acted = s.id == acted->id;
        if (!is_acted && (is_locked(s) || inside_cutoff(pol, policy::Gate::reassign, s))) continue;
        // An event is recorded only when a row was actually removed, and never for a cancelled
        // acted-on shift.
        if (store::assignments::remove(db, who.org_id, s.id, staff_id) && s.status != "cancelled")
            events.record("staff_unassigned", s, {std::nullopt, staff_id});
    }
    events.queue();
    tx.commit();
    return ok();
}

Status approve(store::Connection& db, const Member& who, const std::vector<std::string>& ids,
               const std::string& approval_type, bool approved) {
    if (approval_type != "payroll" && approval_type != "billing")
        return invalid("approval_type must be \"payroll\" or \"billing\"");
    // An empty id list is refused before any write.
    if (ids.empty()) return invalid("shift_ids must name at least one shift");
    store::Transaction tx(db, who.org_id);
    for (const auto& id : ids) {
        // Ids are checked one at a time inside the transaction. An unknown id returns before
        // commit, after any earlier ids in the list have already been set.
        if (!store::shifts::find(db, who.org_id, id)) return not_found("Shift not found: " + id);
        // The approving member's id is stored with each approval change.
        store::shifts::set_approval(db, who.org_id, id, approval_type, approved, who.id);
    }
    tx.commit();
    return ok();
}

Result<ShiftRow> set_open_for_pickup(store::Connection& db, const Member& who,
                                     const std::string& id, bool open) {
    auto s = store::shifts::find(db, who.org_id, id);
    if (!s) return not_found("Shift not found");
    // Offering a shift for pickup (or taking the offer back) changes who may staff it.
    if (auto st = check_cutoff(load_policy(db, who.org_id), policy::Gate::reassign, *s); !st)
        return st.error();
    // Opening needs an unlocked shift with no assigned staff; closing is allowed in any state and
    // also closes open claims.
    if (open) {
        if (is_locked(*s)) return invalid("A " + s->status + " shift cannot be opened for pickup");
        if (!store::assignments::of_shift(db, who.org_id, id).empty())
            return invalid(
                "Staff are assigned to this shift: unassign them before opening it for pickup");
    }
    store::Transaction tx(db, who.org_id);
    if (!open)
        requests::claims::close_for_shift(db, who.org_id, id,
                                          "the shift is no longer open for pickup.");
    s->open_for_pickup = open;
    store::shifts::update(db, *s);
    tx.commit();
    // The row is read again after commit, so the answer shows it as stored.
    return *store::shifts::find(db, who.org_id, id);
}

Status mark_no_show(store::Connection& db, const Member& who, const std::string& id,
                    const std::string& staff_id, const std::optional<std::string>& note) {
    auto s = store::shifts::find(db, who.org_id, id);
    if (!s) return not_found("Shift not found");
    auto people = store::assignments::of_shift(db, who.org_id, id);
    // The person must hold an assignment on this shift before any other check is made.
    if (std::none_of(people.begin(), people.end(),
                     [&](const auto& a) { return a.staff_id == staff_id; }))
        return invalid("Only staff assigned to this shift can be marked as a no-show");
    if (s->status == "cancelled") return invalid("A cancelled shift has no no-shows");
    // A shift counts as started from its start instant, so a no-show can be flagged during the
    // shift as well as after it.
    if (instant_of(s->start_at) > zones::now()) return invalid("This shift has not started yet");
    store::Transaction tx(db, who.org_id);
    // When flag answers false, nothing is audited. Otherwise the stored flag is read back and
    // audited as the new state.
    if (store::no_shows::flag(db, who.org_id, id, staff_id, "manual", note, who.id))
        if (auto f = store::attendance::flag_of(db, who.org_id, id, staff_id))
            audit::record(db, who.org_id, &who, "no_show_flagged", "no_show_flags", f->id, nullptr,
                          attendance::flag_json(*f));
    tx.commit();
    return ok();
}

}  // namespace rotaly::shifts
