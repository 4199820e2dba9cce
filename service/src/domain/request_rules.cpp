/*
 * Shared helpers for the request kinds: input checks, the zone and wording of shifts and days, the
 * active-person lookup and the audit entry of a status change. They keep no state, and trail opens
 * no transaction of its own, so it writes through audit::record in whatever transaction the caller
 * holds.
 */
#include "domain/request_rules.hpp"

#include <date/date.h>

#include "domain/audit.hpp"
#include "domain/requests.hpp"
#include "domain/shifts.hpp"
#include "domain/timezone_math.hpp"

namespace rotaly::requests {

// No status means no filter. An unknown one gives a 400 listing `known`: with {"pending",
// "approved"} it reads "status must be one of pending, approved".
Result<std::optional<std::string>> status_filter(const std::optional<std::string>& status,
                                                 const std::vector<std::string>& known) {
    if (!status) return std::optional<std::string>{};
    for (const auto& k : known)
        if (k == *status) return status;
    std::string names;
    for (const auto& k : known) names += (names.empty() ? "" : ", ") + k;
    return invalid("status must be one of " + names);
}

// A zone is used only if find_zone knows it: the location's, else the organisation's, else "UTC".
std::string shift_zone(const store::requests::ShiftFacts& shift, const std::string& org_zone) {
    if (shift.location_zone && zones::find_zone(*shift.location_zone)) return *shift.location_zone;
    return zones::find_zone(org_zone) ? org_zone : "UTC";
}

}  // namespace rotaly::requests

namespace rotaly::requests::rules {

Status check_text(const std::optional<std::string>& text, const char* name) {
    if (!text) return ok();
    std::size_t chars = 0;
    // Counts UTF-8 code points by skipping continuation bytes, so "é" (bytes C3 A9) counts once.
    for (unsigned char c : *text) chars += (c & 0xC0) != 0x80;
    if (chars > kMaxText) return invalid(std::string(name) + " must be at most 1,000 characters");
    return ok();
}

Result<store::StaffBrief> active_person(store::Connection& db, const std::string& org_id,
                                        const std::string& staff_id) {
    auto person = store::shift_people::staff(db, org_id, staff_id);
    if (!person) return not_found("Staff member not found");
    if (!person->active) return invalid(person->full_name + " is inactive");
    return *person;
}

std::string shift_text(store::Connection& db, const std::string& org_id,
                       const std::string& shift_id) {
    auto s = store::shifts::find(db, org_id, shift_id);
    // A shift that can no longer be found still yields a text for the message.
    return s ? shifts::describe(db, *s) : "a removed shift";
}

std::string days_text(const std::string& start_date, const std::string& end_date) {
    auto one = [](const std::string& text) {
        auto d = zones::parse_date(text);
        // Text that doesn't parse as a date is shown as given.
        if (!d) return text;
        static const char* names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        // c_encoding numbers Sunday 0, matching `names`. Months are 1-based, hence the minus one.
        return std::string(names[date::weekday{date::sys_days{*d}}.c_encoding()]) + " " +
               std::to_string(unsigned(d->day())) + " " + months[unsigned(d->month()) - 1] + " " +
               std::to_string(int(d->year()));
    };
    if (start_date == end_date) return one(start_date);
    return one(start_date) + " – " + one(end_date);
}

bool started(const store::ShiftRow& shift) {
    auto start = zones::parse_instant(shift.start_at);
    // A start that won't parse counts as started, so callers refuse the shift.
    return !start || *start <= zones::now();
}

bool holds(store::Connection& db, const std::string& org_id, const std::string& shift_id,
           const std::string& staff_id) {
    for (const auto& a : store::assignments::of_shift(db, org_id, shift_id))
        if (a.staff_id == staff_id) return true;
    return false;
}

void trail(store::Connection& db, const std::string& org_id, const Member* who,
           const std::string& action, const std::string& table, const std::string& id,
           const std::string& before_status, const std::string& after_status,
           nlohmann::json extra) {
    // An empty before_status (a creation) records a null before. Otherwise before is extra plus
    // the old status, e.g. {shift_id, status: "pending"}, and after is extra plus the new one.
    nlohmann::json before = nullptr;
    if (!before_status.empty()) {
        before = extra;
        before["status"] = before_status;
    }
    extra["status"] = after_status;
    audit::record(db, org_id, who, action, table, id, before, extra);
}

}  // namespace rotaly::requests::rules
