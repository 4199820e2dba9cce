#include "domain/change_sets.hpp"

#include <date/tz.h>

#include <algorithm>
#include <map>
#include <set>

#include "domain/notifications.hpp"
#include "domain/request_rules.hpp"
#include "domain/shifts.hpp"
#include "store/people_store.hpp"
#include "store/shift_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::change_sets {

using nlohmann::json;

namespace {

std::string two(unsigned v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

std::string staff_name(store::Connection& db, const std::string& org_id, const std::string& id) {
    auto p = store::shift_people::staff(db, org_id, id);
    return p ? p->full_name : "A staff member";
}

std::string str(const json& j, const char* key) {
    return j.is_object() && j.contains(key) && j.at(key).is_string() ? j.at(key).get<std::string>()
                                                                     : "";
}

// Why an undo may not go ahead: what touched the record after the recorded change.
std::string later_change(store::Connection& db, const std::string& org_id,
                         const store::change_sets::ChangeRow& row, const json& now_state) {
    if (now_state.is_null()) return "it was deleted";
    if (row.kind == "shift") {
        // A clock event since the change: the shift has been worked on.
        if (auto clock = store::change_sets::last_clock(db, org_id, row.record_id);
            clock && clock->second >= row.created_at) {
            std::string what = clock->first;
            std::replace(what.begin(), what.end(), '_', ' ');
            return "someone clocked on it (" + what + " at " + clock->second + ")";
        }
    }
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
            return "it was " + what + (last->actor_name ? " by " + *last->actor_name : "") +
                   " at " + last->created_at;
        }
    return "it was changed after this";
}

Status restore_shift(store::Connection& db, const Member& who, const std::string& id,
                     const json& before, const json& now_state) {
    std::set<std::string> was, is;
    for (const auto& s : before.value("assigned", json::array())) was.insert(s.get<std::string>());
    for (const auto& s : now_state.value("assigned", json::array()))
        is.insert(s.get<std::string>());
    bool staffing = was != is;
    bool pickup =
        before.value("open_for_pickup", false) != now_state.value("open_for_pickup", false);
    if (staffing && !who.can("shifts.reassign"))
        return forbidden("You may not reassign staff on shifts, so this cannot be undone by you");
    if (pickup && !who.can("shifts.edit"))
        return forbidden("You may not edit shifts, so this cannot be undone by you");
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
        auto r = shifts::set_open_for_pickup(db, who, id, before.value("open_for_pickup", false));
        if (!r) return r.error();
    }
    return ok();
}

Status restore_decision(store::Connection& db, const Member& who,
                        const store::change_sets::ChangeRow& row, const json& before,
                        const json& now_state) {
    static const std::map<std::string, std::pair<std::string, std::string>> keys = {
        {"claim", {"claims.manage", "shift claims"}},
        {"time_off", {"time_off.manage", "time off"}},
        {"swap", {"swaps.manage", "shift swaps"}}};
    const auto& [key, what] = keys.at(row.kind);
    if (!who.can(key))
        return forbidden("You may not decide " + what + ", so this cannot be undone by you");
    store::change_sets::restore_decision(db, who.org_id, row.kind, row.record_id, before);
    // Tell the person whose decision was reversed.
    auto was = str(now_state, "status");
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
    std::string body = "The " + std::string(was == "approved" ? "approval" : "decision") + " of " +
                       subject + " was withdrawn; the request is " + str(before, "status") +
                       " again.";
    notifications::notify_staff(db, who.org_id, staff, "decision_withdrawn", "Decision withdrawn",
                                body, shift_id);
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
    if (!start || !end) return start_at;
    auto local = zones::instant_to_local(zone, *start);
    auto local_end = zones::instant_to_local(zone, *end);
    auto day = date::floor<date::days>(local);
    date::year_month_day ymd{day};
    date::hh_mm_ss<std::chrono::seconds> t{local - day};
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
    if (!s) return "a deleted shift";
    return span_text(shifts::zone_for(db, org_id, s->location_id), s->start_at, s->end_at);
}

std::string record_text(store::Connection& db, const std::string& org_id, const std::string& kind,
                        const std::string& record_id, const json& state) {
    if (kind == "shift") {
        if (store::shifts::find(db, org_id, record_id) || str(state, "start_at").empty())
            return "The shift " + shift_span(db, org_id, record_id);
        // Gone: named by the times it had.
        std::optional<std::string> location;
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
        if (after == t.before) continue;
        out.push_back(
            {{"record", t.kind}, {"id", t.record_id}, {"before", t.before}, {"after", after}});
    }
    return out;
}

void journal(store::Connection& db, const std::string& org_id, const std::string& set_id,
             const std::optional<std::string>& action_id, const std::vector<Touched>& touched) {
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
        r.mark = store::change_sets::mark(db, org_id, t.kind, t.record_id);
        store::change_sets::insert_row(db, org_id, r, now);
    }
}

Status undo(store::Connection& db, const Member& who,
            const std::vector<store::change_sets::ChangeRow>& rows) {
    // The newest row of each record carries the mark it must still have.
    std::map<std::pair<std::string, std::string>, const store::change_sets::ChangeRow*> newest;
    for (const auto& r : rows) newest[{r.kind, r.record_id}] = &r;
    for (const auto& [key, r] : newest) {
        if (store::change_sets::mark(db, who.org_id, r->kind, r->record_id) == r->mark) continue;
        auto now_state = store::change_sets::state(db, who.org_id, r->kind, r->record_id);
        json shown = now_state.is_null() ? json::parse(r->after.value_or("null")) : now_state;
        return conflict(record_text(db, who.org_id, r->kind, r->record_id, shown) +
                        " cannot be put back: " + later_change(db, who.org_id, *r, now_state) +
                        ". Nothing was undone.");
    }
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        auto before_state = json::parse(it->before.value_or("null"));
        auto now_state = store::change_sets::state(db, who.org_id, it->kind, it->record_id);
        if (before_state.is_null() || now_state.is_null())
            return conflict("A record of this change no longer exists. Nothing was undone.");
        Status st = it->kind == "shift"
                        ? restore_shift(db, who, it->record_id, before_state, now_state)
                        : restore_decision(db, who, *it, before_state, now_state);
        if (!st) return st.error();
    }
    return ok();
}

}  // namespace rotaly::change_sets
