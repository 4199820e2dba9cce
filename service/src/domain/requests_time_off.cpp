// Time off: whole days in the organisation's zone, asked by the person (or for them by
// phone) and decided by a manager. Approval never unassigns; it reports what is still held.

#include <date/date.h>

#include <algorithm>
#include <map>

#include "domain/eligibility.hpp"
#include "domain/notifications.hpp"
#include "domain/org_settings.hpp"
#include "domain/policy.hpp"
#include "domain/request_rules.hpp"
#include "domain/requests.hpp"
#include "domain/timezone_math.hpp"
#include "store/reference_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::requests::time_off {

namespace rq = store::requests;

// Status values a time-off row moves through: decide takes rows out of "pending", and cancel takes
// rows out of "pending" or "approved".
const std::vector<std::string> kStatuses = {"pending", "approved", "declined", "cancelled"};
// The only kinds submit accepts; kind_label gives each one its display word.
const std::vector<std::string> kKinds = {"vacation", "sick", "personal", "other"};

namespace {

// Limit for the last day, counted from today in the organisation's zone: today plus 365 days is
// still accepted.
constexpr int kMaxDaysAhead = 365;
// Cap on the inclusive day count of one request: first day D and last day D+91 make 92 days and
// pass, while D+92 makes 93 and is rejected.
constexpr int kMaxLengthDays = 92;

const date::time_zone* org_zone(store::Connection& db, const std::string& org_id) {
    return zones::zone_or_utc("", store::shift_people::org_zone(db, org_id));
}

// Today's calendar date in the organisation's zone, as sys_days so it compares and adds with
// parsed request dates by whole days.
date::sys_days today(store::Connection& db, const std::string& org_id) {
    return date::sys_days{zones::local_date_of(org_zone(db, org_id), zones::now())};
}

// [midnight of the first day, midnight after the last day) in the organisation's zone.
std::optional<std::pair<zones::Instant, zones::Instant>> days_between(const date::time_zone* zone,
                                                                      const std::string& start_date,
                                                                      const std::string& end_date) {
    auto first = zones::parse_date(start_date);
    auto last = zones::parse_date(end_date);
    // Either unreadable date yields nullopt, which callers treat as no span.
    if (!first || !last) return std::nullopt;
    // The end is the local midnight after the last day, so the range is half-open: a request whose
    // first and last day are equal covers exactly one local day.
    return std::make_pair(zones::start_of_local_day(zone, *first),
                          zones::start_of_local_day(
                              zone, date::year_month_day{date::sys_days{*last} + date::days{1}}));
}

// The same span as text, for the store.
std::pair<std::string, std::string> span_of(const date::time_zone* zone,
                                            const std::string& start_date,
                                            const std::string& end_date) {
    auto span = days_between(zone, start_date, end_date);
    // Unreadable dates give two empty strings; conflicting_shifts tests the first one for that
    // case.
    if (!span) return {"", ""};
    return {zones::format_instant(span->first), zones::format_instant(span->second)};
}

std::string kind_label(const std::string& kind) {
    if (kind == "vacation") return "Vacation";
    if (kind == "sick") return "Sick";
    if (kind == "personal") return "Personal";
    if (kind == "other") return "Other";
    // An unknown kind is shown as stored.
    return kind;
}

// The audit payload recorded with every status change of a request.
nlohmann::json facts(const rq::TimeOffRow& r) {
    return {{"staff_id", r.staff_id},
            {"start_date", r.start_date},
            {"end_date", r.end_date},
            {"kind", r.kind}};
}

std::string with_note(std::string text, const std::optional<std::string>& note) {
    // Without a note the text is returned unchanged.
    if (note) text += " Note from your manager: " + *note;
    return text;
}

// Shared by approve and decline. It checks the note, then in one transaction moves a pending
// request to its decision. On approval it collects the shifts still held and withdraws the
// person's pending claims in the span. It then records the trail and tells the person. still_held
// must point to a vector whenever approve is true; decline passes nullptr.
Status decide(store::Connection& db, const Member& who, const std::string& id,
              const std::optional<std::string>& note, bool approve,
              std::vector<rq::HeldShift>* still_held) {
    // The note is checked before the transaction opens, so a bad note costs no store work.
    if (auto st = rules::check_text(note, "manager_note"); !st) return st.error();
    store::Transaction tx(db, who.org_id);
    auto r = rq::time_off::find(db, who.org_id, id);
    if (!r) return not_found("Time-off request not found");
    // Only pending requests can be decided; the message names the current status, such as "already
    // approved".
    if (r->status != "pending") return conflict("This request is already " + r->status);
    const std::string to = approve ? "approved" : "declined";
    // move changes the row only while it is still "pending", so when two managers decide at once
    // the second gets this conflict instead of overwriting the first.
    if (!rq::time_off::move(db, who.org_id, id, "pending", to, note, who.id, now_iso()))
        return conflict("This request was decided a moment ago. Reload to see it.");
    // Built before the branch because both outcomes use it in the notification.
    auto days = rules::days_text(r->start_date, r->end_date);
    if (approve) {
        *still_held = conflicting_shifts(db, who.org_id, *r);
        // Approved days take the person out of pickup: their pending claims on those days go.
        auto [from, until] = span_of(org_zone(db, who.org_id), r->start_date, r->end_date);
        for (const auto& c :
             rq::claims::pending_of_staff_between(db, who.org_id, r->staff_id, from, until)) {
            // Each claim is moved only from "pending", and the person is told, claim by claim,
            // which shift it was for.
            rq::claims::move(db, who.org_id, c.id, "pending", "cancelled", std::nullopt, now_iso());
            notifications::notify_staff(
                db, who.org_id, r->staff_id, "claim_closed", "Claim withdrawn",
                "Your claim on the open shift of " +
                    rules::shift_text(db, who.org_id, c.shift.shift_id) +
                    " was withdrawn: you are on approved time off that day.",
                c.shift.shift_id);
        }
    }
    // The trail records the move from "pending" to the decision together with the request's facts.
    rules::trail(db, who.org_id, &who, approve ? "time_off_approved" : "time_off_declined",
                 "time_off_requests", id, "pending", to, facts(*r));
    notifications::notify_staff(
        db, who.org_id, r->staff_id, "time_off_decided",
        approve ? "Time off approved" : "Time off declined",
        with_note("Your time off on " + days + (approve ? " was approved." : " was declined."),
                  note));
    tx.commit();
    return ok();
}

}  // namespace

// Shifts the person still holds during the request, from midnight of the first day to midnight
// after the last; approval reports these to the manager.
std::vector<rq::HeldShift> conflicting_shifts(store::Connection& db, const std::string& org_id,
                                              const rq::TimeOffRow& r) {
    auto [from, until] = span_of(org_zone(db, org_id), r.start_date, r.end_date);
    // Unreadable dates yield an empty list rather than a query over empty bounds.
    if (from.empty()) return {};
    return rq::held_between(db, org_id, r.staff_id, from, until);
}

// Validates the request first. Then, in one transaction, it checks that the person is active and
// has no overlapping open request, inserts a pending row, records the trail and tells the holders
// of the time_off.manage permission.
Result<rq::TimeOffRow> submit(store::Connection& db, const Member& who, const std::string& staff_id,
                              const NewTimeOff& in) {
    // Only staff sessions are subject to the organisation's mobile policy; a manager entering a
    // request for someone, such as one phoned in, skips it.
    if (who.is_staff_session()) {
        auto mobile = org_settings::mobile_of(store::settings::get(db, who.org_id));
        if (auto off = policy::check_section(mobile, policy::MobileSection::time_off))
            return forbidden(*off);
    }
    auto first = zones::parse_date(in.start_date);
    if (!first) return invalid("start_date must be a date (YYYY-MM-DD)");
    auto last = zones::parse_date(in.end_date);
    if (!last) return invalid("end_date must be a date (YYYY-MM-DD)");
    // A one-day request has equal first and last days and passes.
    if (date::sys_days{*last} < date::sys_days{*first})
        return invalid("The last day off cannot be before the first");
    auto now_day = today(db, who.org_id);
    // "Today" is the organisation's date, so a request starting today is accepted and one starting
    // yesterday is not.
    if (date::sys_days{*first} < now_day) return invalid("Time off cannot start in the past");
    if (date::sys_days{*last} > now_day + date::days{kMaxDaysAhead})
        return invalid("Time off can be asked for at most 365 days ahead");
    // The +1 makes the count include both ends.
    if ((date::sys_days{*last} - date::sys_days{*first}).count() + 1 > kMaxLengthDays)
        return invalid("One request can cover at most 92 days");
    bool known = false;
    // Exact, case-sensitive match against kKinds.
    for (const auto& k : kKinds) known = known || k == in.kind;
    if (!known) return invalid("kind must be vacation, sick, personal or other");
    if (auto st = rules::check_text(in.reason, "reason"); !st) return st.error();

    store::Transaction tx(db, who.org_id);
    auto person = rules::active_person(db, who.org_id, staff_id);
    if (!person) return person.error();
    // Overlap with any pending or approved request of the same person is refused; the check runs
    // inside the transaction that inserts the row.
    if (rq::time_off::overlaps_open(db, who.org_id, staff_id, in.start_date, in.end_date))
        return conflict("These days overlap a pending or approved time-off request of " +
                        person.value().full_name);
    rq::TimeOffRow row;
    row.id = new_id();
    row.staff_id = staff_id;
    row.staff_name = person.value().full_name;
    row.start_date = in.start_date;
    row.end_date = in.end_date;
    row.kind = in.kind;
    row.reason = in.reason;
    row.status = "pending";
    row.created_at = now_iso();
    rq::time_off::insert(db, who.org_id, row);
    // An empty from-status marks creation in the trail.
    rules::trail(db, who.org_id, &who, "time_off_requested", "time_off_requests", row.id, "",
                 "pending", facts(row));
    notifications::notify_permission(db, who.org_id, "time_off.manage", "Time off requested",
                                     row.staff_name + " asked for time off on " +
                                         rules::days_text(row.start_date, row.end_date) + " (" +
                                         kind_label(row.kind) + ").");
    tx.commit();
    return row;
}

// Withdraws a pending request, or an approved one whose first day is still ahead. When staff_id is
// given, only that person's requests can be found, and another person's request is reported as not
// found rather than forbidden.
Status cancel(store::Connection& db, const Member& who, const std::optional<std::string>& staff_id,
              const std::string& id) {
    store::Transaction tx(db, who.org_id);
    auto r = rq::time_off::find(db, who.org_id, id);
    if (!r || (staff_id && r->staff_id != *staff_id))
        return not_found("Time-off request not found");
    if (r->status == "approved") {
        auto first = zones::parse_date(r->start_date);
        // A first day of today or earlier, or an unreadable first date, blocks withdrawal of an
        // approved request.
        if (!first || date::sys_days{*first} <= today(db, who.org_id))
            return conflict("Approved time off can be withdrawn only before its first day");
    } else if (r->status != "pending") {
        return conflict("This request is already " + r->status);
    }
    // The move is conditional on the status read above, so a concurrent decision or cancellation
    // turns into this conflict.
    if (!rq::time_off::move(db, who.org_id, id, r->status, "cancelled", std::nullopt, std::nullopt,
                            now_iso()))
        return conflict("This request changed a moment ago. Reload to see it.");
    rules::trail(db, who.org_id, &who, "time_off_cancelled", "time_off_requests", id, r->status,
                 "cancelled", facts(*r));
    // Managers are told only when approved time off is withdrawn; a withdrawn pending request
    // sends them nothing.
    if (r->status == "approved")
        notifications::notify_permission(db, who.org_id, "time_off.manage", "Time off withdrawn",
                                         r->staff_name + " withdrew the approved time off on " +
                                             rules::days_text(r->start_date, r->end_date) + ".");
    // The person is told only when the cancellation came from outside a staff session.
    if (!who.is_staff_session())
        notifications::notify_staff(
            db, who.org_id, r->staff_id, "time_off_decided", "Time off withdrawn",
            "Your time off on " + rules::days_text(r->start_date, r->end_date) +
                " was withdrawn at your request.");
    tx.commit();
    return ok();
}

Result<std::vector<rq::HeldShift>> approve(store::Connection& db, const Member& who,
                                           const std::string& id,
                                           const std::optional<std::string>& manager_note) {
    std::vector<rq::HeldShift> held;
    // On failure the held list is dropped and the error returned; on success the list may be
    // empty.
    if (auto st = decide(db, who, id, manager_note, true, &held); !st) return st.error();
    return held;
}

Status decline(store::Connection& db, const Member& who, const std::string& id,
               const std::optional<std::string>& manager_note) {
    // No held list is collected on decline, so nullptr is passed.
    return decide(db, who, id, manager_note, false, nullptr);
}

// Lists requests together with the number of shifts each person holds during that request's days.
// One eligibility batch does the counting for the whole list.
std::vector<Listed> list(store::Connection& db, const std::string& org_id,
                         const rq::ListFilter& filter) {
    auto rows = rq::time_off::list(db, org_id, filter);
    auto zone = org_zone(db, org_id);
    // Each day's midnight once (requests share days); the shifts held come from the weeks of
    // bookings the eligibility judgement keeps.
    eligibility::Batch batch(db, org_id);
    // Keyed by first and last date. Unreadable pairs are cached as nullopt too, so each pair is
    // worked out once.
    std::map<std::pair<std::string, std::string>,
             std::optional<std::pair<zones::Instant, zones::Instant>>>
        spans;
    std::vector<Listed> out;
    out.reserve(rows.size());
    for (auto& r : rows) {
        // The count starts at zero and stays there when the dates are unreadable.
        Listed l{std::move(r), 0};
        auto key = std::make_pair(l.row.start_date, l.row.end_date);
        auto it = spans.find(key);
        if (it == spans.end())
            it = spans.emplace(key, days_between(zone, l.row.start_date, l.row.end_date)).first;
        if (it->second)
            l.conflicting_shift_count =
                batch.held_overlapping(l.row.staff_id, it->second->first, it->second->second);
        out.push_back(std::move(l));
    }
    return out;
}

}  // namespace rotaly::requests::time_off
