/*
 * Records staff clock events (clock-in, break start, break end, clock-out) from phones and
 * managers, keeps each person's events in a valid order, and ties them to shifts. Every write goes
 * through store_punch or check_with and then settle, which moves the shift between published,
 * in_progress and completed. Each change runs inside a store::Transaction and is written to the
 * audit trail, and history rebuilds a person's corrections and deleted punches from those audit
 * records. Missed-shift flags can be resolved, removed or explained, which also moves a shift's
 * status. Read views report who is clocked in, who is late, and a staff member's day.
 */
#include "domain/attendance.hpp"

#include <algorithm>
#include <cmath>

#include "domain/audit.hpp"
#include "domain/notifications.hpp"
#include "domain/org_settings.hpp"
#include "domain/presence.hpp"
#include "domain/shifts.hpp"
#include "store/audit_store.hpp"
#include "store/reference_store.hpp"
#include "store/shift_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::attendance {

using nlohmann::json;
using store::attendance::PunchRow;
namespace att = store::attendance;

namespace {

// Stored times are compared as text in check_with, open_shift_of and history, so ordering depends
// on this format sorting the same way as time does.
std::string at(zones::Instant t) {
    return zones::format_instant(t);
}
// Text that does not parse gives a default-constructed Instant instead of an error, so callers
// never handle a parse failure.
zones::Instant instant_of(const std::string& text) {
    return zones::parse_instant(text).value_or(zones::Instant{});
}
// Empty optionals become JSON null in the output records.
json opt(const std::optional<std::string>& v) {
    return v ? json(*v) : json(nullptr);
}
json opt(const std::optional<double>& v) {
    return v ? json(*v) : json(nullptr);
}

// Any type other than the three named ones reads as a clock-out. check_sequence only calls this
// for the two break types.
const char* type_word(const std::string& t) {
    if (t == "clock_in") return "a clock-in";
    if (t == "break_start") return "a break start";
    if (t == "break_end") return "a break end";
    return "a clock-out";
}

// Only a released shift (not draft and not cancelled) takes punches or has its status settled.
bool released(const std::string& status) {
    return status != "draft" && status != "cancelled";
}

// The person's punches in the order they happened with `change` applied: the punch `skip`
// left out, and `added` (type, time) put in after any punch of the same time. Checks the
// whole run from the punch before the earliest time touched.
std::optional<std::string> check_with(
    store::Connection& db, const std::string& org_id, const std::string& staff_id,
    const std::string& from, const std::optional<std::string>& skip,
    const std::optional<std::pair<std::string, std::string>>& added) {
    // The starting state comes from the person's last punch before `from`. With no earlier punch,
    // state_after(nullopt) gives out.
    auto start = state_after(att::type_before(db, org_id, staff_id, from));
    auto later = att::of_staff_from(db, org_id, staff_id, from);
    std::vector<std::string> types;
    // With nothing to add, the punch counts as already placed, so only the skip applies.
    bool placed = !added;
    for (const auto& p : later) {
        if (skip && p.id == *skip) continue;
        // The test is strictly later, so the added punch goes after every punch with the same
        // time. Example: in, 12:00 break_start, plus an added break_end at 12:00, gives in,
        // on_break, in, which fits.
        if (!placed && p.occurred_at > added->second) {
            types.push_back(added->first);
            placed = true;
        }
        types.push_back(p.event_type);
    }
    // No later punch comes after the added time, so it goes last.
    if (!placed) types.push_back(added->first);
    return check_sequence(start, types);
}

// Withdraws the person's pending automatic flag on the shift once they clock in on it.
void withdraw_auto_flag(store::Connection& db, const std::string& org_id,
                        const std::string& shift_id, const std::string& staff_id) {
    // Only a pending flag that was not raised by hand is withdrawn. Manual and resolved flags
    // stay, and the audit entry has no acting member.
    auto f = att::flag_of(db, org_id, shift_id, staff_id);
    if (!f || f->resolution != "pending" || f->source == "manual") return;
    att::remove_flag(db, org_id, f->id);
    audit::record(db, org_id, nullptr, "no_show_withdrawn", "no_show_flags", f->id, flag_json(*f),
                  nullptr);
}

// The person's shift for a clock-in without one: running at `t`, else the next starting
// within the hour.
std::optional<att::ShiftBrief> shift_for(store::Connection& db, const std::string& org_id,
                                         const std::string& staff_id, zones::Instant t) {
    // Looks at the person's shifts between t and one hour later. A running shift that is not
    // completed or missed takes precedence over one starting later.
    auto list = att::shifts_of_staff(db, org_id, staff_id, at(t), at(t + std::chrono::hours{1}));
    for (const auto& s : list)
        if (instant_of(s.start_at) <= t && s.status != "completed" && s.status != "missed")
            return s;
    for (const auto& s : list)
        if (instant_of(s.start_at) > t) return s;
    return std::nullopt;
}

// The shift of the person's open clock-in at `t`, if any.
std::optional<std::string> open_shift_of(store::Connection& db, const std::string& org_id,
                                         const std::string& staff_id, zones::Instant t) {
    // Looks back eight days only, so an older clock-in that is still open is not found.
    auto from = at(t - std::chrono::hours{24 * 8});
    std::optional<std::string> shift;
    for (const auto& p : att::of_staff_from(db, org_id, staff_id, from)) {
        // Punches after t do not count. This relies on of_staff_from giving punches in time order.
        if (p.occurred_at > at(t)) break;
        // A clock-in opens its shift and a clock-out closes it. Breaks leave it open, because
        // state_after gives in or on_break for them.
        if (p.event_type == "clock_in")
            shift = p.shift_id;
        else if (state_after(p.event_type) == ClockState::out)
            shift.reset();
    }
    return shift;
}

// The stored punch together with the shift it ended up on, which may be one found by inference
// rather than named by the caller.
struct Prepared {
    PunchRow row;
    std::optional<att::ShiftBrief> shift;
};

// Checks and stores one punch inside the caller's transaction.
Result<Prepared> store_punch(store::Connection& db, const std::string& org_id, PunchRow row,
                             bool by_manager, zones::Instant now) {
    // The order is: check the staff member, work out the shift, check the shift rules, check the
    // sequence, insert, then settle. It writes without committing, so the caller's transaction
    // decides what is kept.
    auto staff = store::shift_people::staff(db, org_id, row.staff_id);
    if (!staff) return not_found("Staff member not found");
    if (!staff->active) return invalid("This staff member is inactive");
    const auto t = instant_of(row.occurred_at);
    std::optional<att::ShiftBrief> shift;
    // A named shift must exist and the person must be assigned to it. An inferred shift is not
    // checked for assignment.
    if (row.shift_id) {
        shift = att::shift_brief(db, org_id, *row.shift_id);
        if (!shift) return not_found("Shift not found");
        if (!att::is_assigned(db, org_id, shift->id, row.staff_id))
            return invalid(staff->full_name + " is not assigned to this shift");
    } else if (row.event_type == "clock_in") {
        shift = shift_for(db, org_id, row.staff_id, t);
    } else if (auto open = open_shift_of(db, org_id, row.staff_id, t)) {
        shift = att::shift_brief(db, org_id, *open);
    }
    if (shift) {
        // An inferred shift is written onto the row, so settle and later reports see it.
        row.shift_id = shift->id;
        if (!released(shift->status))
            return conflict("A " + shift->status + " shift takes no clock events");
        // Staff cannot clock in or start or end a break on a shift whose end has passed, but they
        // can still clock out of it.
        if (!by_manager && row.event_type != clock_out && instant_of(shift->end_at) <= now)
            return conflict("This shift has already ended");
        // Manager entries are not bound by the shift having ended. Instead their time must fall
        // within correction_window_hours of the shift's start and end.
        if (by_manager) {
            auto window = std::chrono::hours{correction_window_hours};
            if (t < instant_of(shift->start_at) - window || t > instant_of(shift->end_at) + window)
                return invalid("The time must lie within 12 hours of the shift");
        }
    }
    // Checks the person's whole sequence with the new punch inserted at its time. Conflicting
    // punches are refused before anything is written.
    if (auto misfit = check_with(db, org_id, row.staff_id, row.occurred_at, std::nullopt,
                                 std::make_pair(row.event_type, row.occurred_at)))
        return conflict(*misfit);
    row.id = new_id();
    row.org_id = org_id;
    row.created_at = now_iso();
    row.staff_name = staff->full_name;
    att::insert(db, row);
    // A clock-in withdraws the automatic missed-shift flag, and the shift status is then
    // recomputed from its punches.
    if (shift) {
        if (row.event_type == "clock_in") withdraw_auto_flag(db, org_id, shift->id, row.staff_id);
        settle(db, org_id, shift->id);
    }
    return Prepared{row, shift};
}

// A missing time passes, because the caller then uses now. Only a future time is refused.
std::optional<std::string> check_occurred(const std::optional<zones::Instant>& t,
                                          zones::Instant now) {
    if (!t) return std::nullopt;
    if (*t > now) return "The time cannot be in the future";
    return std::nullopt;
}

}  // namespace

// No punch gives out. clock_in and break_end give in, break_start gives on_break, and anything
// else (a clock-out) gives out.
ClockState state_after(const std::optional<std::string>& t) {
    if (!t) return ClockState::out;
    if (*t == "clock_in" || *t == "break_end") return ClockState::in;
    if (*t == "break_start") return ClockState::on_break;
    return ClockState::out;
}

bool is_known_type(const std::string& t) {
    return t == "clock_in" || t == "break_start" || t == "break_end" || t == clock_out;
}

// Walks the types from state s and answers the message for the first one that does not fit.
// Example: from out, [clock_in, break_end] fails on break_end because the state is in, not
// on_break.
std::optional<std::string> check_sequence(ClockState s, const std::vector<std::string>& types) {
    for (const auto& t : types) {
        bool fits = false;
        if (t == "clock_in")
            fits = s == ClockState::out;
        else if (t == "break_start")
            fits = s == ClockState::in;
        else if (t == "break_end")
            fits = s == ClockState::on_break;
        else
            fits = s != ClockState::out;  // a clock-out, also during a break
        if (!fits) {
            if (t == "clock_in") return std::string("Already clocked in at that time");
            if (t == "break_start" || t == "break_end")
                return std::string("That leaves ") + type_word(t) +
                       " outside a clock-in or out of turn";
            return std::string("That leaves a clock-out with no clock-in open before it");
        }
        s = state_after(t);
    }
    return std::nullopt;
}

// The reasons a staff member may give for a missed shift in explain.
bool is_reason_code(const std::string& c) {
    for (const char* k :
         {"sick", "emergency", "transport", "forgot_to_clock_in", "not_scheduled", "other"})
        if (c == k) return true;
    return false;
}

// The final resolutions of a flag. pending is not one, so it cannot be set through resolve.
bool is_outcome(const std::string& r) {
    return r == "unexcused" || r == "excused" || r == "worked";
}

// Punch audit records store this shape, and history reads staff_id and occurred_at back from it,
// so renaming those keys hides corrections already recorded.
json punch_json(const PunchRow& p) {
    return {{"id", p.id},
            {"staff_id", p.staff_id},
            {"staff_name", p.staff_name},
            {"shift_id", opt(p.shift_id)},
            {"event_type", p.event_type},
            {"occurred_at", p.occurred_at},
            {"is_adjusted", p.is_adjusted},
            {"original_occurred_at", opt(p.original_occurred_at)},
            {"adjusted_by_name", opt(p.adjusted_by_name)},
            {"device_id", opt(p.device_id)},
            {"latitude", opt(p.latitude)},
            {"longitude", opt(p.longitude)}};
}

// Derives the shift's status from all punches on it, for every staff member, and writes it only
// when it changes.
void settle(store::Connection& db, const std::string& org_id, const std::string& shift_id) {
    auto s = store::shifts::find(db, org_id, shift_id);
    if (!s || !released(s->status)) return;
    auto punches = att::of_shift(db, org_id, shift_id);
    bool any_in = false;
    // Each person's state comes from their last punch on the shift, which assumes of_shift returns
    // punches in time order.
    std::map<std::string, ClockState> state;
    for (const auto& p : punches) {
        if (p.event_type == "clock_in") any_in = true;
        state[p.staff_id] = state_after(p.event_type);
    }
    std::string next = s->status;
    // With no clock-in left, an in_progress or completed shift goes back to published. A missed or
    // published shift stays as it is.
    if (!any_in) {
        if (s->status == "in_progress" || s->status == "completed") next = "published";
    } else {
        bool open = std::any_of(state.begin(), state.end(),
                                [](const auto& kv) { return kv.second != ClockState::out; });
        bool ended = instant_of(s->end_at) <= zones::now();
        // completed needs the end to have passed and nobody still in or on break. Otherwise the
        // status is in_progress, even for a shift that was missed. Example: one person clocked out
        // and the end has passed gives completed, but a second person still on break gives
        // in_progress.
        next = ended && !open ? "completed" : "in_progress";
    }
    if (next != s->status) {
        s->status = next;
        store::shifts::update(db, *s);
    }
}

// The phone path. It checks settings, type, position and time bounds first, then inside the
// transaction it handles repeats and the geofence, then calls store_punch as staff.
Result<PunchResult> staff_punch(store::Connection& db, const Member& who, const StaffPunch& in) {
    const auto& org_id = who.org_id;
    auto settings = store::settings::get(db, org_id);
    auto mobile = org_settings::mobile_of(settings);
    // When the organisation's mobile clock section is off, every phone punch is refused.
    if (auto off = policy::check_section(mobile, policy::MobileSection::clock))
        return forbidden(*off);
    if (!is_known_type(in.event_type))
        return invalid("event_type must be clock_in, break_start, break_end or clock_out");
    bool is_break = in.event_type == "break_start" || in.event_type == "break_end";
    if (is_break && !settings.breaks_enabled) return forbidden("Break tracking is switched off");
    if (in.latitude.has_value() != in.longitude.has_value())
        return invalid("latitude and longitude go together");
    if (in.latitude)
        if (auto bad = policy::check_point(*in.latitude, *in.longitude)) return invalid(*bad);
    auto now = zones::now();
    auto t = in.occurred_at.value_or(now);
    // The time may be up to max_ahead_seconds ahead of now, for device clock drift, and at most
    // max_back_days back, for punches queued offline.
    if (t > now + std::chrono::seconds{max_ahead_seconds})
        return invalid("occurred_at lies more than 2 minutes ahead");
    if (t < now - std::chrono::hours{24 * max_back_days})
        return invalid("occurred_at lies more than 7 days back");

    store::Transaction tx(db, org_id);
    // A repeated device event id answers the punch already stored instead of storing it again. The
    // same id from another person is a conflict.
    if (in.device_event_id)
        if (auto first = att::find_by_device_event(db, org_id, *in.device_event_id)) {
            if (first->staff_id != who.staff_id) return conflict("That device event id is taken");
            return PunchResult{*first, std::nullopt};
        }
    PunchRow row;
    row.staff_id = who.staff_id;
    row.shift_id = in.shift_id;
    row.event_type = in.event_type;
    row.occurred_at = at(t);
    row.source = "mobile";
    row.device_id = in.device_id.value_or("phone");
    row.device_event_id = in.device_event_id;
    row.latitude = in.latitude;
    row.longitude = in.longitude;

    // The fence: clock-ins and clock-outs on a shift at a location with a centre.
    if (!is_break) {
        // The same shift choice as store_punch, made here so the fence tests the shift the punch
        // will land on before it is stored.
        std::optional<std::string> shift_id = in.shift_id;
        if (!shift_id && in.event_type == "clock_in") {
            if (auto s = shift_for(db, org_id, who.staff_id, t)) shift_id = s->id;
        } else if (!shift_id) {
            shift_id = open_shift_of(db, org_id, who.staff_id, t);
        }
        std::optional<att::ShiftBrief> s;
        if (shift_id) s = att::shift_brief(db, org_id, *shift_id);
        std::optional<policy::GeoPoint> centre;
        if (s && s->latitude && s->longitude)
            centre = policy::GeoPoint{*s->latitude, *s->longitude};
        // The fence applies only when the shift's location has a centre and the mobile settings
        // fence it.
        if (s && policy::is_fenced(mobile, centre)) {
            if (!in.latitude)
                return invalid("Your position is needed to clock in or out at " +
                               s->location_name.value_or("this location"));
            policy::GeoPoint phone{*in.latitude, *in.longitude};
            // A refusal is a successful result with no punch, carrying the reason, the distance
            // and the allowed radius. It returns before store_punch, so nothing is inserted.
            if (auto refusal = policy::check_geofence(mobile, centre, phone))
                return PunchResult{std::nullopt,
                                   FenceRefusal{*refusal, policy::distance_metres(*centre, phone),
                                                mobile.geofence_radius_meters}};
        }
    }
    // Passing by_manager as false applies the rule that a shift that has ended takes only a
    // clock-out.
    auto stored = store_punch(db, org_id, row, false, now);
    if (!stored.ok()) return stored.error();
    tx.commit();
    return PunchResult{stored.value().row, std::nullopt};
}

// A manager enters a clock-in or clock-out only, never a break, marked as manual with the entering
// member. No seven-day bound applies, only the future check and the shift window in store_punch.
Status admin_punch(store::Connection& db, const Member& who, bool clock_in,
                   const std::string& staff_id, const std::optional<std::string>& shift_id,
                   const std::optional<zones::Instant>& occurred_at) {
    auto now = zones::now();
    if (auto bad = check_occurred(occurred_at, now)) return invalid(*bad);
    auto t = occurred_at.value_or(now);
    store::Transaction tx(db, who.org_id);
    PunchRow row;
    row.staff_id = staff_id;
    row.shift_id = shift_id;
    row.event_type = clock_in ? "clock_in" : clock_out;
    row.occurred_at = at(t);
    row.source = "manual";
    row.entered_by = who.id;
    auto stored = store_punch(db, who.org_id, row, true, now);
    if (!stored.ok()) return stored.error();
    audit::record(db, who.org_id, &who, clock_in ? "clock_admin_in" : "clock_admin_out",
                  "clock_events", stored.value().row.id, nullptr, punch_json(stored.value().row));
    tx.commit();
    return ok();
}

// Moves a punch to a new time. The new time must be in the past, within the window of its shift,
// and must leave the person's sequence valid.
Status adjust(store::Connection& db, const Member& who, const std::string& id,
              zones::Instant new_time) {
    auto now = zones::now();
    if (new_time > now) return invalid("The time cannot be in the future");
    store::Transaction tx(db, who.org_id);
    auto p = att::find(db, who.org_id, id);
    if (!p) return not_found("Clock event not found");
    auto window = std::chrono::hours{correction_window_hours};
    // If the shift no longer exists, no window check is made.
    if (p->shift_id) {
        auto s = att::shift_brief(db, who.org_id, *p->shift_id);
        if (s && (new_time < instant_of(s->start_at) - window ||
                  new_time > instant_of(s->end_at) + window))
            return invalid("The time must lie within 12 hours of the shift");
    } else {
        // Without a shift, the window is measured from the punch's first recorded time. Repeated
        // adjustments therefore cannot move it further than the window from where it was punched.
        auto first = instant_of(p->original_occurred_at.value_or(p->occurred_at));
        if (new_time < first - window || new_time > first + window)
            return invalid("The time must lie within 12 hours of the punch");
    }
    auto new_text = at(new_time);
    // The check starts at the earlier of the old and new times, so both places are checked.
    // Example: moving 10:00 to 08:00 checks from 08:00 onward with the punch taken out of 10:00.
    auto from = std::min(new_text, p->occurred_at);
    if (auto misfit = check_with(db, who.org_id, p->staff_id, from, p->id,
                                 std::make_pair(p->event_type, new_text)))
        return conflict(*misfit);
    auto before = punch_json(*p);
    // The original time is set only once and then kept, so later adjustments still point back to
    // the first punch.
    att::set_time(db, who.org_id, id, new_text, p->original_occurred_at.value_or(p->occurred_at),
                  who.id);
    auto after = att::find(db, who.org_id, id);
    audit::record(db, who.org_id, &who, "clock_event_adjusted", "clock_events", id, before,
                  punch_json(*after));
    if (p->shift_id) settle(db, who.org_id, *p->shift_id);
    tx.commit();
    return ok();
}

// Refuses a deletion that leaves the sequence broken. Example: removing a clock-in that a later
// clock-out closes leaves a clock-out with nothing open, which is a conflict.
Status remove_punch(store::Connection& db, const Member& who, const std::string& id) {
    store::Transaction tx(db, who.org_id);
    auto p = att::find(db, who.org_id, id);
    if (!p) return not_found("Clock event not found");
    if (auto misfit = check_with(db, who.org_id, p->staff_id, p->occurred_at, p->id, std::nullopt))
        return conflict(*misfit);
    att::remove(db, who.org_id, id);
    audit::record(db, who.org_id, &who, "clock_event_deleted", "clock_events", id, punch_json(*p),
                  nullptr);
    if (p->shift_id) settle(db, who.org_id, *p->shift_id);
    tx.commit();
    return ok();
}

Result<json> history(store::Connection& db, const Member& who, const std::string& staff_id,
                     zones::Instant from) {
    if (!store::shift_people::staff(db, who.org_id, staff_id))
        return not_found("Staff member not found");
    auto from_text = at(from);
    // The trail of every punch of the person touched since `from`.
    std::map<std::string, json> corrections;
    json deleted = json::array();
    // Reads the clock_events audit entries from one day before `from` onward.
    for (const auto& a : store::audit::of_table_since(db, who.org_id, "clock_events",
                                                      at(from - std::chrono::hours{24}))) {
        // Corrections only: the trail's plain record of every punch (created, ...) is no
        // correction.
        if (a.action == "created" || a.action == "updated" || a.action == "deleted") continue;
        // Parsing does not throw. Unreadable data becomes a discarded value, which is not an
        // object and so is skipped below.
        auto before = a.before_data ? json::parse(*a.before_data, nullptr, false) : json();
        auto after = a.after_data ? json::parse(*a.after_data, nullptr, false) : json();
        // The after data is preferred, since a deletion has only before data, to find whose punch
        // the entry is about.
        const json& any = after.is_object() ? after : before;
        if (!any.is_object() || any.value("staff_id", "") != staff_id) continue;
        json entry = {
            {"action", a.action},
            {"before", before.is_object() ? json(before.value("occurred_at", "")) : json(nullptr)},
            {"after", after.is_object() ? json(after.value("occurred_at", "")) : json(nullptr)},
            {"by_name", opt(a.actor_name)},
            {"at", a.created_at}};
        // Corrections are keyed by the audit record id, which is the punch id, so they attach to
        // the matching live or deleted row.
        corrections[a.record_id].push_back(entry);
        // A deleted punch whose time lies at or after `from` is rebuilt from its before data as a
        // row marked deleted.
        if (a.action == "clock_event_deleted" && before.is_object() &&
            before.value("occurred_at", "") >= from_text) {
            json d = before;
            d["deleted"] = true;
            d["deleted_at"] = a.created_at;
            d["deleted_by_name"] = opt(a.actor_name);
            deleted.push_back(d);
        }
    }
    json out = json::array();
    // Adds the shift's times and zone, or nulls when the shift is gone, plus the punch's
    // corrections, or an empty list.
    auto add_shift = [&](json& j) {
        j["shift_start_at"] = nullptr;
        j["shift_end_at"] = nullptr;
        j["timezone"] = nullptr;
        if (j["shift_id"].is_string())
            if (auto s = att::shift_brief(db, who.org_id, j["shift_id"].get<std::string>())) {
                j["shift_start_at"] = s->start_at;
                j["shift_end_at"] = s->end_at;
                j["timezone"] = s->timezone;
            }
        auto c = corrections.find(j["id"].get<std::string>());
        j["corrections"] = c == corrections.end() ? json::array() : c->second;
    };
    for (const auto& p : att::of_staff_from(db, who.org_id, staff_id, from_text)) {
        auto j = punch_json(p);
        j["deleted"] = false;
        add_shift(j);
        out.push_back(j);
    }
    for (auto& d : deleted) {
        add_shift(d);
        out.push_back(d);
    }
    // The sort is stable and by time text, so at equal times live punches stay ahead of deleted
    // ones.
    std::stable_sort(out.begin(), out.end(), [](const json& a, const json& b) {
        return a.value("occurred_at", "") < b.value("occurred_at", "");
    });
    return out;
}

json whos_in(store::Connection& db, const std::string& org_id) {
    json out = json::array();
    for (const auto& r : att::presence(db, org_id, now_iso())) {
        // on_break is reported only for someone on the clock whose latest event is a break start.
        bool in = presence::on_the_clock(r.latest_type);
        out.push_back({{"staff_id", r.staff_id},
                       {"full_name", r.full_name},
                       {"employment_type", opt(r.employment_type)},
                       {"is_clocked_in", in},
                       {"on_break", in && r.latest_type == "break_start"},
                       {"clocked_in_at", opt(r.clocked_in_at)},
                       {"location_name", opt(r.location_name)},
                       {"client_id", opt(r.client_id)},
                       {"client_name", opt(r.client_name)},
                       {"shift_id", opt(r.shift_id)},
                       {"device_id", opt(r.device_id)}});
    }
    return out;
}

json late(store::Connection& db, const std::string& org_id,
          const std::optional<std::string>& staff_id) {
    auto pol = shifts::load_policy(db, org_id);
    auto now = zones::now();
    // Shifts that started at least late_threshold_minutes ago are queried, then each is confirmed
    // with policy::is_late.
    auto started_by = now - std::chrono::minutes{pol.late_threshold_minutes};
    json out = json::array();
    for (const auto& r : att::late(db, org_id, at(now), at(started_by), staff_id)) {
        auto start = instant_of(r.start_at);
        if (!policy::is_late(pol, start, instant_of(r.end_at), false, now)) continue;
        // Whole minutes since the start, rounded down. Example: start 09:00 and now 09:17:40 gives
        // 17.
        auto minutes = std::chrono::floor<std::chrono::minutes>(now - start).count();
        out.push_back({{"shift_id", r.shift_id},
                       {"staff_id", r.staff_id},
                       {"staff_name", r.staff_name},
                       {"minutes_late", minutes},
                       {"start_at", r.start_at},
                       {"location_name", opt(r.location_name)},
                       {"client_name", opt(r.client_name)}});
    }
    return out;
}

json flag_json(const att::FlagRow& f) {
    return {{"id", f.id},
            {"shift_id", f.shift_id},
            {"staff_id", f.staff_id},
            {"staff_name", f.staff_name},
            {"start_at", f.start_at},
            {"end_at", f.end_at},
            {"timezone", f.timezone},
            {"client_name", opt(f.client_name)},
            {"location_name", opt(f.location_name)},
            {"service_type_name", opt(f.service_type_name)},
            {"flagged_at", f.flagged_at},
            {"source", f.source},
            {"staff_responded_at", opt(f.staff_responded_at)},
            {"staff_reason_code", opt(f.staff_reason_code)},
            {"staff_reason", opt(f.staff_reason)},
            {"resolution", f.resolution},
            {"resolved_by_name", opt(f.resolved_by_name)},
            {"resolution_note", opt(f.resolution_note)}};
}

Result<json> flags(store::Connection& db, const std::string& org_id,
                   const std::optional<std::string>& resolution) {
    std::optional<std::string> filter;
    // A missing value or "all" lists every flag. Otherwise the value must be pending or an
    // outcome.
    if (resolution && *resolution != "all") {
        if (*resolution != "pending" && !is_outcome(*resolution))
            return invalid("resolution must be pending, unexcused, excused, worked or all");
        filter = resolution;
    }
    json out = json::array();
    for (const auto& f : att::flags(db, org_id, filter, std::nullopt)) out.push_back(flag_json(f));
    return out;
}

json summary(store::Connection& db, const std::string& org_id) {
    // Counts cover flags from the last 90 days only.
    auto s = att::summary(db, org_id, at(zones::now() - std::chrono::hours{24 * 90}));
    return {{"pending", s.pending},
            {"unexcused", s.unexcused},
            {"excused", s.excused},
            {"worked", s.worked}};
}

Status resolve(store::Connection& db, const Member& who, const std::string& id,
               const std::string& resolution, const std::optional<std::string>& note) {
    if (!is_outcome(resolution)) return invalid("resolution must be unexcused, excused or worked");
    // The length check counts bytes of the note, not characters.
    if (note && note->size() > max_note_chars)
        return invalid("note must be at most 2,000 characters");
    store::Transaction tx(db, who.org_id);
    auto f = att::find_flag(db, who.org_id, id);
    if (!f) return not_found("Missed-shift flag not found");
    att::resolve_flag(db, who.org_id, id, resolution, who.id, note);
    auto after = att::find_flag(db, who.org_id, id);
    audit::record(db, who.org_id, &who, "no_show_resolved", "no_show_flags", id, flag_json(*f),
                  flag_json(*after));
    // "worked": the shift was worked after all. Moving away from it again puts a shift nobody
    // clocked in on back to "missed".
    if (auto s = store::shifts::find(db, who.org_id, f->shift_id)) {
        bool any_in = false;
        for (const auto& p : att::of_shift(db, who.org_id, s->id))
            any_in = any_in || p.event_type == "clock_in";
        std::string next = s->status;
        if (resolution == "worked" && (s->status == "missed" || s->status == "published"))
            next = "completed";
        else if (resolution != "worked" && f->resolution == "worked" && !any_in &&
                 s->status == "completed")
            next = "missed";
        if (next != s->status) {
            s->status = next;
            store::shifts::update(db, *s);
        }
    }
    tx.commit();
    return ok();
}

Status remove_flag(store::Connection& db, const Member& who, const std::string& id) {
    store::Transaction tx(db, who.org_id);
    auto f = att::find_flag(db, who.org_id, id);
    if (!f) return not_found("Missed-shift flag not found");
    att::remove_flag(db, who.org_id, id);
    // Records that this flag was removed for this shift and person, in the same transaction.
    att::remember_removal(db, who.org_id, f->shift_id, f->staff_id, who.id);
    audit::record(db, who.org_id, &who, "no_show_removed", "no_show_flags", id, flag_json(*f),
                  nullptr);
    // Only a missed shift with no other standing flag goes back to published.
    if (auto s = store::shifts::find(db, who.org_id, f->shift_id))
        if (s->status == "missed" && att::other_flags(db, who.org_id, s->id, id) == 0) {
            s->status = "published";
            store::shifts::update(db, *s);
        }
    tx.commit();
    return ok();
}

Status explain(store::Connection& db, const Member& who, const std::string& id,
               const std::string& code, const std::optional<std::string>& reason) {
    if (!is_reason_code(code)) return invalid("Unknown reason code: " + code);
    if (reason && reason->size() > max_reason_chars)
        return invalid("reason must be at most 1,000 characters");
    store::Transaction tx(db, who.org_id);
    auto f = att::find_flag(db, who.org_id, id);
    // A flag of someone else answers not found, the same as a flag that does not exist.
    if (!f || f->staff_id != who.staff_id) return not_found("Missed-shift flag not found");
    att::explain_flag(db, who.org_id, id, code, reason);
    auto after = att::find_flag(db, who.org_id, id);
    audit::record(db, who.org_id, &who, "no_show_explained", "no_show_flags", id, flag_json(*f),
                  flag_json(*after));
    // Every manager is notified inside the transaction, after the explanation is stored.
    notifications::notify_roles(db, who.org_id, "manager", "Missed shift explained",
                                f->staff_name + " explained the missed shift of " + f->start_at +
                                    ". It is waiting for review in Attendance.");
    tx.commit();
    return ok();
}

// Builds the phone's view of today. It gives the clock state, the open clock-in's shift, today's
// shifts in the organisation's zone with fence and late markers, and the settings the phone needs.
json staff_today(store::Connection& db, const Member& who) {
    const auto& org_id = who.org_id;
    auto settings = store::settings::get(db, org_id);
    auto mobile = org_settings::mobile_of(settings);
    auto pol = shifts::load_policy(db, org_id);
    auto now = zones::now();
    // The organisation's zone is used, and UTC when none is set.
    auto zone = zones::zone_or_utc("", store::shift_people::org_zone(db, org_id));
    auto day_start = zones::start_of_local_day(zone, zones::local_date_of(zone, now));
    auto day_end = day_start + std::chrono::hours{24};
    // Reading up to one second past now makes a punch stamped at exactly now count for the current
    // state.
    auto last = att::type_before(db, org_id, who.staff_id, at(now + std::chrono::seconds{1}));
    auto state = state_after(last);
    auto open = open_shift_of(db, org_id, who.staff_id, now);
    // Today's shifts, and the open clock-in's shift when it began before today.
    auto list = att::shifts_of_staff(db, org_id, who.staff_id, at(day_start), at(day_end));
    // An open clock-in on a shift outside today, such as a night shift begun yesterday, is put
    // first in the list.
    if (open &&
        std::none_of(list.begin(), list.end(), [&](const auto& s) { return s.id == *open; }))
        if (auto s = att::shift_brief(db, org_id, *open)) list.insert(list.begin(), *s);
    json late_ids = json::array();
    std::set<std::string> late_shifts;
    // late() is limited to this person and gives the ids of their shifts that are late now.
    for (const auto& r : late(db, org_id, who.staff_id)) late_shifts.insert(r["shift_id"]);
    json shifts = json::array();
    for (const auto& s : list) {
        bool clocked = false;
        // clocked_in is true once this person has any clock-in on the shift, even one already
        // closed.
        for (const auto& p : att::of_shift(db, org_id, s.id))
            clocked = clocked || (p.staff_id == who.staff_id && p.event_type == "clock_in");
        std::optional<policy::GeoPoint> centre;
        if (s.latitude && s.longitude) centre = policy::GeoPoint{*s.latitude, *s.longitude};
        shifts.push_back({{"id", s.id},
                          {"start_at", s.start_at},
                          {"end_at", s.end_at},
                          {"timezone", s.timezone},
                          {"status", s.status},
                          {"location_name", opt(s.location_name)},
                          {"client_name", opt(s.client_name)},
                          {"service_type_name", opt(s.service_type_name)},
                          {"fenced", policy::is_fenced(mobile, centre)},
                          {"clocked_in", clocked},
                          {"is_late", late_shifts.count(s.id) > 0}});
    }
    auto staff = store::shift_people::staff(db, org_id, who.staff_id);
    const char* state_text = state == ClockState::in         ? "in"
                             : state == ClockState::on_break ? "on_break"
                                                             : "out";
    return {{"staff_id", who.staff_id},
            {"full_name", staff ? staff->full_name : who.full_name},
            {"now", at(now)},
            {"clock_enabled", mobile.clock_enabled},
            {"breaks_enabled", settings.breaks_enabled},
            {"geofence_enabled", mobile.geofence_enabled},
            {"geofence_radius_meters", mobile.geofence_radius_meters},
            {"late_threshold_minutes", pol.late_threshold_minutes},
            {"state", state_text},
            {"open_shift_id", opt(open)},
            {"shifts", shifts}};
}

}  // namespace rotaly::attendance
