/*
 * Implements the change-set journal and its undo. before() records each record's state, and
 * journal() later compares it with the current state, writing one row per change with a sequence
 * number and the record's mark. undo() first checks the mark on the newest row of every record and
 * refuses the whole undo if any mark has moved; only then does it walk the rows newest first,
 * removing created shifts, restoring shifts through the people-facing shift rules, or reverting
 * claim, time-off and swap decisions and notifying the people affected. member_set, journal_member
 * and undo_set handle sets owned by a person, and the text helpers render records and instants in
 * the organisation's or shift's zone for messages.
 */
#include "domain/change_sets.hpp"

#include <date/tz.h>

#include <algorithm>
#include <map>
#include <set>

#include "domain/notifications.hpp"
#include "domain/policy.hpp"
#include "domain/request_rules.hpp"
#include "domain/shift_events.hpp"
#include "domain/shifts.hpp"
#include "store/actor.hpp"
#include "store/people_store.hpp"
#include "store/shift_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::change_sets {

using nlohmann::json;

namespace {

// Pads to two digits: 7 gives "07" and 14 stays "14".
std::string two(unsigned v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

std::string staff_name(store::Connection& db, const std::string& org_id, const std::string& id) {
    auto p = store::shift_people::staff(db, org_id, id);
    // Used when no staff row is found for the id.
    return p ? p->full_name : "A staff member";
}

// Gives an empty string for a non-object, a missing key or a non-string value; callers treat empty
// as absent.
std::string str(const json& j, const char* key) {
    return j.is_object() && j.contains(key) && j.at(key).is_string() ? j.at(key).get<std::string>()
                                                                     : "";
}

// An instant as a person reads it in the organisation's zone: "14:02" today, else
// "Tue 3 Jun 14:02".
std::string moment_text(store::Connection& db, const std::string& org_id, const std::string& at) {
    // Text that cannot be parsed as an instant is shown as it is.
    auto t = zones::parse_instant(at);
    if (!t) return at;
    // With no location given, the zone comes from the organisation alone.
    auto zone = shifts::zone_for(db, org_id, std::nullopt);
    auto local = zones::instant_to_local(zone, *t);
    auto day = date::floor<date::days>(local);
    // Splits the time since local midnight: 14:02:37 gives hours 14 and minutes 2, and the seconds
    // are dropped.
    date::hh_mm_ss<std::chrono::seconds> hm{local - day};
    auto clock = two(static_cast<unsigned>(hm.hours().count())) + ":" +
                 two(static_cast<unsigned>(hm.minutes().count()));
    // Compares the local day with today's local day, both read in the same zone.
    if (day == date::floor<date::days>(zones::instant_to_local(zone, zones::now()))) return clock;
    date::year_month_day ymd{day};
    static const char* names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // c_encoding counts Sunday as 0, which matches the order of names; months is indexed by month
    // minus one, so June gives index 5, "Jun".
    return std::string(names[date::weekday{day}.c_encoding()]) + " " +
           std::to_string(unsigned(ymd.day())) + " " + months[unsigned(ymd.month()) - 1] + " " +
           clock;
}

// Why an undo may not go ahead: what touched the record after the recorded change.
std::string later_change(store::Connection& db, const std::string& org_id,
                         const store::change_sets::ChangeRow& row, const json& now_state) {
    // A null current state means the record no longer exists.
    if (now_state.is_null()) return "it was deleted";
    if (row.kind == "shift") {
        // A clock event since the change: the shift has been worked on.
        if (auto clock = store::change_sets::last_clock(db, org_id, row.record_id);
            clock && clock->second >= row.created_at) {
            // Underscores in the event name become spaces for the message.
            std::string what = clock->first;
            std::replace(what.begin(), what.end(), '_', ' ');
            return "someone clocked on it (" + what + " at " +
                   moment_text(db, org_id, clock->second) + ")";
        }
    }
    // Maps each record kind to the tables whose most recent logged change describes what happened
    // to it.
    static const std::map<std::string, std::vector<std::string>> tables = {
        {"shift", {"shifts"}},
        {"claim", {"open_shift_claims"}},
        {"time_off", {"time_off_requests"}},
        {"swap", {"swap_requests"}}};
    auto it = tables.find(row.kind);
    if (it != tables.end())
        if (auto last = store::change_sets::last_change(db, org_id, it->second, row.record_id)) {
            std::string what = last->action;
            std::replace(what.begin(), what.end(), '_', ' ');
            // "by" and the actor's name are added only when a name is known.
            return "it was " + what + (last->actor_name ? " by " + *last->actor_name : "") +
                   " at " + moment_text(db, org_id, last->created_at);
        }
    // Used when the kind has no table or no logged change is found.
    return "it was changed after this";
}

// True only for a boolean value of true; a missing or non-boolean value reads as false.
bool flag(const json& j, const char* key) {
    return j.is_object() && j.contains(key) && j.at(key).is_boolean() && j.at(key).get<bool>();
}

// Puts the status back: a publish taken back (staff saw the shift, so for them it is a
// cancellation, inside the cancel cut-off too) or a cancellation taken back (the shift is
// announced again when it had been released).
Status restore_status(store::Connection& db, const Member& who, const std::string& id,
                      const json& before, const std::string& was, const std::string& is) {
    // Rereads the row because the events and the cut-off check need its current times.
    auto row = store::shifts::find(db, who.org_id, id);
    if (!row) return conflict("A record of this change no longer exists. Nothing was undone.");
    shift_events::Batch events(db, who.org_id);
    // Taking back a publish: the cancel cut-off is checked against the shift's start and now, and
    // a refusal returns before anything is written. If the start cannot be parsed, no cut-off is
    // checked.
    if (was == "draft" && is == "published") {
        auto start = zones::parse_instant(row->start_at);
        if (start)
            if (auto refusal = policy::check_cutoff(shifts::load_policy(db, who.org_id),
                                                    policy::Gate::cancel, *start, zones::now()))
                return invalid(*refusal);
        // The cancellation event is recorded from the row before the status goes back to draft.
        events.record("cancelled", *row, {"cancel", std::nullopt});
        store::change_sets::restore_status(db, who.org_id, id, was, std::nullopt);
    } else {
        // The earlier cancellation reason is passed on only when the saved state had a non-empty
        // one.
        std::optional<std::string> reason;
        if (!str(before, "cancellation_reason").empty())
            reason = str(before, "cancellation_reason");
        store::change_sets::restore_status(db, who.org_id, id, was, reason);
        // For any restored status other than draft, the row is read again so the "published" event
        // carries the restored state.
        if (was != "draft")
            if (auto again = store::shifts::find(db, who.org_id, id))
                events.record("published", *again);
    }
    // Queued once, after every event for this shift has been recorded.
    events.queue();
    return ok();
}

Status restore_shift(store::Connection& db, const Member& who, const std::string& id,
                     const json& before, const json& now_state) {
    std::set<std::string> was, is;
    // A missing "assigned" reads as an empty list; sets compare staff regardless of order.
    for (const auto& s : before.value("assigned", json::array())) was.insert(s.get<std::string>());
    for (const auto& s : now_state.value("assigned", json::array()))
        is.insert(s.get<std::string>());
    bool staffing = was != is;
    bool pickup =
        before.value("open_for_pickup", false) != now_state.value("open_for_pickup", false);
    // Rows journalled before approvals were part of the state carry none: left as they are.
    std::vector<std::string> approvals;
    for (const char* type : {"payroll", "billing"}) {
        auto key = std::string(type) + "_approved";
        // A key missing from now_state reads as false through flag().
        if (before.contains(key) && flag(before, key.c_str()) != flag(now_state, key.c_str()))
            approvals.push_back(type);
    }
    auto was_status = str(before, "status");
    auto is_status = str(now_state, "status");
    // The status is restored only when the saved state has one and it differs from the current
    // status.
    bool status = !was_status.empty() && was_status != is_status;
    if (status) {
        // Three cases: putting back a cancelled shift needs shifts.cancel, taking back a publish
        // needs shifts.edit, and any other status move is refused with a conflict.
        if (is_status == "cancelled") {
            if (!who.can("shifts.cancel"))
                return forbidden("You may not cancel shifts, so this cannot be undone by you");
        } else if (was_status == "draft" && is_status == "published") {
            if (!who.can("shifts.edit"))
                return forbidden("You may not edit shifts, so this cannot be undone by you");
        } else {
            return conflict("The shift " + shift_span(db, who.org_id, id) + " is " + is_status +
                            " now and cannot be put back. Nothing was undone.");
        }
    }
    // Every permission is checked before the first write, so a refusal leaves this shift
    // untouched.
    if (!approvals.empty() && !who.can("shifts.edit"))
        return forbidden("You may not edit shifts, so this cannot be undone by you");
    if (staffing && !who.can("shifts.reassign"))
        return forbidden("You may not reassign staff on shifts, so this cannot be undone by you");
    if (pickup && !who.can("shifts.edit"))
        return forbidden("You may not edit shifts, so this cannot be undone by you");
    // The status first: a cancelled shift takes neither staff nor a pickup offer.
    if (status)
        if (auto st = restore_status(db, who, id, before, was_status, is_status); !st) return st;
    // Each flagged approval is set back to its earlier value and recorded against the undoing
    // person's id.
    for (const auto& type : approvals)
        store::shifts::set_approval(db, who.org_id, id, type,
                                    flag(before, (type + "_approved").c_str()), who.id);
    // Staff assigned since the change are unassigned first, then staff removed since the change
    // are assigned again, each for this occurrence only.
    for (const auto& s : is)
        if (!was.count(s))
            if (auto st = shifts::unassign(db, who, id, s, shifts::Scope::this_only); !st)
                return st.error();
    for (const auto& s : was)
        if (!is.count(s)) {
            auto r = shifts::assign(db, who, id, s, shifts::Scope::this_only);
            if (!r) return r.error();
        }
    if (pickup) {
        // The pickup offer goes back last, after the status and staffing are restored.
        auto r = shifts::set_open_for_pickup(db, who, id, before.value("open_for_pickup", false));
        if (!r) return r.error();
    }
    return ok();
}

// A shift the change created (copy week) goes again. Only a draft can still be one: anything
// done to it since moved its mark, which refused the undo before this.
Status remove_created_shift(store::Connection& db, const Member& who, const std::string& id) {
    // The permission is checked even when the shift has already gone.
    if (!who.can("shifts.create"))
        return forbidden("You may not create shifts, so this cannot be undone by you");
    auto row = store::shifts::find(db, who.org_id, id);
    // A shift that is already gone has nothing left to remove, and this counts as success.
    if (!row) return ok();
    if (row->status != "draft")
        return conflict("The shift " + shift_span(db, who.org_id, id) + " is " + row->status +
                        " now and cannot be removed. Nothing was undone.");
    store::shifts::remove(db, who.org_id, id);
    return ok();
}

Status restore_decision(store::Connection& db, const Member& who,
                        const store::change_sets::ChangeRow& row, const json& before,
                        const json& now_state) {
    // Gives the permission key and the wording for each decision kind.
    static const std::map<std::string, std::pair<std::string, std::string>> keys = {
        {"claim", {"claims.manage", "shift claims"}},
        {"time_off", {"time_off.manage", "time off"}},
        {"swap", {"swaps.manage", "shift swaps"}}};
    const auto& [key, what] = keys.at(row.kind);
    if (!who.can(key))
        return forbidden("You may not decide " + what + ", so this cannot be undone by you");
    // The decision is put back before anyone is notified, so a failed notification cannot leave it
    // unreverted.
    store::change_sets::restore_decision(db, who.org_id, row.kind, row.record_id, before);
    // Tell the person whose decision was reversed.
    auto was = str(now_state, "status");
    // Only a reversed approval, decline or rejection is announced; any other current status
    // returns quietly.
    if (was != "approved" && was != "declined" && was != "rejected") return ok();
    std::string staff =
        row.kind == "swap" ? str(now_state, "requester_staff_id") : str(now_state, "staff_id");
    if (staff.empty()) return ok();
    std::string subject;
    std::optional<std::string> shift_id;
    if (row.kind == "time_off") {
        subject = "your time off " + requests::rules::days_text(str(now_state, "start_date"),
                                                                str(now_state, "end_date"));
    } else {
        shift_id = str(now_state, "shift_id");
        subject = std::string(row.kind == "claim" ? "your claim for " : "your swap of ") +
                  requests::rules::shift_text(db, who.org_id, *shift_id);
    }
    // Says "approval" for an approved request and "decision" otherwise, then names the earlier
    // status: a request that was pending reads "the request is pending again."
    std::string body = "The " + std::string(was == "approved" ? "approval" : "decision") + " of " +
                       subject + " was withdrawn; the request is " + str(before, "status") +
                       " again.";
    notifications::notify_staff(db, who.org_id, staff, "decision_withdrawn", "Decision withdrawn",
                                body, shift_id);
    // A swap also tells its target staff member, using the same message.
    if (row.kind == "swap") {
        auto target = str(now_state, "target_staff_id");
        if (!target.empty())
            notifications::notify_staff(db, who.org_id, target, "decision_withdrawn",
                                        "Decision withdrawn", body, shift_id);
    }
    return ok();
}

}  // namespace

namespace {

// "Tue 3 Jun 10:00–12:00" of a window read in the zone.
std::string span_text(const date::time_zone* zone, const std::string& start_at,
                      const std::string& end_at) {
    auto start = zones::parse_instant(start_at);
    auto end = zones::parse_instant(end_at);
    // If either instant cannot be parsed, the raw start text is returned.
    if (!start || !end) return start_at;
    auto local = zones::instant_to_local(zone, *start);
    auto local_end = zones::instant_to_local(zone, *end);
    auto day = date::floor<date::days>(local);
    date::year_month_day ymd{day};
    date::hh_mm_ss<std::chrono::seconds> t{local - day};
    // The end's time of day is measured from its own local midnight, so an overnight shift reads
    // "22:00–06:00" under the start's date only.
    date::hh_mm_ss<std::chrono::seconds> e{local_end - date::floor<date::days>(local_end)};
    static const char* names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return std::string(names[date::weekday{day}.c_encoding()]) + " " +
           std::to_string(unsigned(ymd.day())) + " " + months[unsigned(ymd.month()) - 1] + " " +
           two(static_cast<unsigned>(t.hours().count())) + ":" +
           two(static_cast<unsigned>(t.minutes().count())) + "\u2013" +
           two(static_cast<unsigned>(e.hours().count())) + ":" +
           two(static_cast<unsigned>(e.minutes().count()));
}

}  // namespace

std::string shift_span(store::Connection& db, const std::string& org_id,
                       const std::string& shift_id) {
    auto s = store::shifts::find(db, org_id, shift_id);
    // A missing shift is named "a deleted shift" instead of by its times.
    if (!s) return "a deleted shift";
    return span_text(shifts::zone_for(db, org_id, s->location_id), s->start_at, s->end_at);
}

std::string record_text(store::Connection& db, const std::string& org_id, const std::string& kind,
                        const std::string& record_id, const json& state) {
    if (kind == "shift") {
        // A shift that still exists, or one with no saved start, is named through shift_span.
        if (store::shifts::find(db, org_id, record_id) || str(state, "start_at").empty())
            return "The shift " + shift_span(db, org_id, record_id);
        // Gone: named by the times it had.
        std::optional<std::string> location;
        // The saved location, when there is one, decides which zone the times are read in.
        if (!str(state, "location_id").empty()) location = str(state, "location_id");
        return "The shift " + span_text(shifts::zone_for(db, org_id, location),
                                        str(state, "start_at"), str(state, "end_at"));
    }
    if (kind == "claim")
        return staff_name(db, org_id, str(state, "staff_id")) + "'s claim for " +
               shift_span(db, org_id, str(state, "shift_id"));
    if (kind == "time_off")
        return staff_name(db, org_id, str(state, "staff_id")) + "'s time off " +
               requests::rules::days_text(str(state, "start_date"), str(state, "end_date"));
    if (kind == "swap")
        return staff_name(db, org_id, str(state, "requester_staff_id")) + "'s swap of " +
               shift_span(db, org_id, str(state, "shift_id"));
    return "A record";
}

std::string open(store::Connection& db, const std::string& org_id,
                 const std::optional<std::string>& run_id, const std::string& actor_kind,
                 const std::optional<std::string>& actor_id, const std::string& actor_name) {
    // The run and actor fields are stored as given; the id and creation time are made here.
    store::change_sets::SetRow s;
    s.id = new_id();
    s.org_id = org_id;
    s.run_id = run_id;
    s.actor_kind = actor_kind;
    s.actor_id = actor_id;
    s.actor_name = actor_name;
    s.created_at = now_iso();
    store::change_sets::insert_set(db, s);
    return s.id;
}

std::vector<Touched> before(store::Connection& db, const std::string& org_id,
                            const std::vector<std::pair<std::string, std::string>>& records) {
    std::vector<Touched> out;
    for (const auto& [kind, id] : records)
        out.push_back({kind, id, store::change_sets::state(db, org_id, kind, id)});
    return out;
}

json changes(store::Connection& db, const std::string& org_id,
             const std::vector<Touched>& touched) {
    json out = json::array();
    for (const auto& t : touched) {
        auto after = store::change_sets::state(db, org_id, t.kind, t.record_id);
        // Records whose state compares equal as JSON are left out.
        if (after == t.before) continue;
        out.push_back(
            {{"record", t.kind}, {"id", t.record_id}, {"before", t.before}, {"after", after}});
    }
    return out;
}

void journal(store::Connection& db, const std::string& org_id, const std::string& set_id,
             const std::optional<std::string>& action_id, const std::vector<Touched>& touched) {
    // The sequence is read once and then raised for each written row: if next_seq gives 4 and
    // three records changed, their rows get 4, 5 and 6.
    auto seq = store::change_sets::next_seq(db, org_id, set_id);
    auto now = now_iso();
    for (const auto& t : touched) {
        auto after = store::change_sets::state(db, org_id, t.kind, t.record_id);
        if (after == t.before) continue;
        store::change_sets::ChangeRow r;
        r.id = new_id();
        r.set_id = set_id;
        r.action_id = action_id;
        r.seq = seq++;
        r.kind = t.kind;
        r.record_id = t.record_id;
        r.before = t.before.dump();
        r.after = after.dump();
        // The mark is read after the change inside the same transaction; undo compares the
        // record's current mark with this one.
        r.mark = store::change_sets::mark(db, org_id, t.kind, t.record_id);
        store::change_sets::insert_row(db, org_id, r, now);
    }
}

Status undo(store::Connection& db, const Member& who,
            const std::vector<store::change_sets::ChangeRow>& rows) {
    // The newest row of each record carries the mark it must still have.
    std::map<std::pair<std::string, std::string>, const store::change_sets::ChangeRow*> newest;
    // Later rows overwrite earlier ones, so the map keeps the last row of each record in the order
    // given.
    for (const auto& r : rows) newest[{r.kind, r.record_id}] = &r;
    for (const auto& [key, r] : newest) {
        // An unchanged mark means nothing touched the record after this change.
        if (store::change_sets::mark(db, who.org_id, r->kind, r->record_id) == r->mark) continue;
        auto now_state = store::change_sets::state(db, who.org_id, r->kind, r->record_id);
        // The message names the record by its current state, or by the journalled after state when
        // it is gone.
        json shown = now_state.is_null() ? json::parse(r->after.value_or("null")) : now_state;
        // The first moved mark refuses the whole undo before any record is written.
        return conflict(record_text(db, who.org_id, r->kind, r->record_id, shown) +
                        " cannot be put back: " + later_change(db, who.org_id, *r, now_state) +
                        ". Nothing was undone.");
    }
    // Goes newest first, so a record changed twice has its second change undone before its first.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        auto before_state = json::parse(it->before.value_or("null"));
        auto now_state = store::change_sets::state(db, who.org_id, it->kind, it->record_id);
        // A null before state on a shift that still exists marks a shift this change created, so
        // it is removed instead of restored.
        if (before_state.is_null() && it->kind == "shift" && !now_state.is_null()) {
            if (auto st = remove_created_shift(db, who, it->record_id); !st) return st.error();
            continue;
        }
        // Any other record with a null before state, or a record that is now gone, cannot be put
        // back.
        if (before_state.is_null() || now_state.is_null())
            return conflict("A record of this change no longer exists. Nothing was undone.");
        Status st = it->kind == "shift"
                        ? restore_shift(db, who, it->record_id, before_state, now_state)
                        : restore_decision(db, who, *it, before_state, now_state);
        if (!st) return st.error();
    }
    return ok();
}

Result<std::string> member_set(store::Connection& db, const Member& who,
                               const std::optional<std::string>& client_id) {
    store::change_sets::SetRow s;
    // A client-named id becomes the set's id; the row is inserted only if that id is still free.
    s.id = client_id.value_or(new_id());
    s.org_id = who.org_id;
    s.actor_kind = "user";
    s.actor_id = who.id;
    s.actor_name = who.full_name;
    s.created_at = now_iso();
    if (!client_id) {
        store::change_sets::insert_set(db, s);
        return s.id;
    }
    if (auto known = store::change_sets::find_set(db, who.org_id, *client_id)) {
        // Sets opened by an agent or by another person are refused.
        if (known->actor_kind != "user" || known->actor_id != who.id)
            return conflict(
                "This change set belongs to someone else's action: send a new X-Change-Set.");
        if (known->undone_at)
            return conflict("This change set was already undone: send a new X-Change-Set.");
        return known->id;
    }
    // Held by another organisation: as if it did not exist, and never joined.
    if (!store::change_sets::insert_set_if_new(db, s)) return not_found("Change set not found.");
    return s.id;
}

void journal_member(store::Connection& db, const std::string& org_id, const std::string& set_id,
                    const std::vector<Touched>& touched) {
    // The sequence is read before and after journalling; it moves only when a row was written, so
    // the write is linked only when something changed and there is a current write id.
    auto seq = store::change_sets::next_seq(db, org_id, set_id);
    journal(db, org_id, set_id, std::nullopt, touched);
    if (store::change_sets::next_seq(db, org_id, set_id) != seq &&
        !store::current_write_id().empty())
        store::change_sets::link_write(db, org_id, set_id, store::current_write_id());
}

Status undo_set(store::Connection& db, const Member& who, const std::string& set_id) {
    // A malformed id answers 404 before any transaction is opened.
    if (!looks_like_id(set_id)) return not_found("Change set not found.");
    store::Transaction tx(db, who.org_id);
    auto set = store::change_sets::find_set(db, who.org_id, set_id);
    if (!set) return not_found("Change set not found.");
    if (set->actor_kind != "user")
        return conflict("These are an agent's changes: undo them from the agent's page.");
    if (set->undone_at) return conflict("This change was already undone.");
    auto rows = store::change_sets::rows_of_set(db, who.org_id, set_id);
    // A set with no rows is refused instead of being marked undone.
    if (rows.empty()) return conflict("This action changed nothing, so there is nothing to undo.");
    if (auto st = undo(db, who, rows); !st) return st.error();
    // Marked undone in the same transaction, so a second undo meets the undone_at check.
    store::change_sets::set_undone(db, who.org_id, set_id, now_iso(), who.id);
    tx.commit();
    return ok();
}

}  // namespace rotaly::change_sets
