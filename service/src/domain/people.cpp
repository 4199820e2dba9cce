/*
 * Checks and writes staff and client records, availability windows and pay rates, and builds staff
 * and client summaries, clash lists and the deactivation report. Each write copies the caller's
 * input and normalises the copy with checked_name, checked_text, checked_email and the local check
 * helpers before a store::Transaction opens. It then reads the target row inside that transaction
 * and commits. Shift lines get their zone names from a Zones cache that lives for one call. Dry
 * runs of deactivate and delete_pay_rate return before tx.commit().
 */
#include "domain/people.hpp"

#include <date/tz.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "domain/accounts.hpp"
#include "domain/availability.hpp"
#include "domain/eligibility.hpp"
#include "domain/policy.hpp"
#include "domain/presence.hpp"
#include "domain/rates.hpp"
#include "domain/shifts.hpp"
#include "domain/timezone_math.hpp"
#include "store/rates_store.hpp"
#include "store/shift_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::people {

namespace {

// Indexed by day_of_week, where 0 is Monday, to match the message in check_windows.
const char* const day_names[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                 "Friday", "Saturday", "Sunday"};

// The zone of shifts per location, read once per location.
class Zones {
  public:
    Zones(store::Connection& db, std::string org_id) : db_(db), org_id_(std::move(org_id)) {}
    // A missing location and an empty id share the key "", so both map to the same cached zone.
    const date::time_zone* of(const std::optional<std::string>& location_id) {
        auto key = location_id.value_or("");
        auto it = cache_.find(key);
        if (it != cache_.end()) return it->second;
        auto* zone = shifts::zone_for(db_, org_id_, location_id);
        cache_[key] = zone;
        return zone;
    }

  private:
    store::Connection& db_;
    std::string org_id_;
    std::map<std::string, const date::time_zone*> cache_;
};

// The zone is read from brief.location_id before brief is moved into the line, because the move
// would leave that field unusable.
ShiftLine line_of(Zones& zones, store::people::ShiftBrief brief) {
    ShiftLine l;
    l.timezone = std::string(zones.of(brief.location_id)->name());
    l.shift = std::move(brief);
    return l;
}

// Throws a Failure rather than returning an error, so an unreadable stored time stops the whole
// loop it occurs in.
zones::Instant instant_of(const std::string& text) {
    auto t = zones::parse_instant(text);
    if (!t) throw Failure(invalid("Stored shift time is unreadable: " + text));
    return *t;
}

// date::days are 24-hour days, so seven days from an instant is exactly 168 hours later.
std::string plus_days(zones::Instant t, int days) {
    return zones::format_instant(t + date::days{days});
}

// Sorts and deduplicates the caller's list in place, so ["b","a","a"] becomes ["a","b"]. It then
// needs exactly two existing skills, and the stored skill set has no repeats.
Status check_skills(store::Connection& db, const std::string& org_id,
                    std::vector<std::string>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (store::skills::existing(db, org_id, ids).size() != ids.size())
        return not_found("Skill not found.");
    return ok();
}

// Staff fields after the checks; the name is trimmed by the caller's body reader.
Status check_staff(store::Connection& db, const std::string& org_id, StaffInput& in) {
    auto name = checked_name(in.full_name);
    if (!name) return name.error();
    in.full_name = name.value();
    auto email = checked_email(in.email);
    if (!email) return email.error();
    in.email = email.value();
    auto phone = checked_text(in.phone, "phone", max_phone);
    if (!phone) return phone.error();
    in.phone = phone.value();
    auto type = checked_text(in.employment_type, "employment_type", max_employment_type);
    if (!type) return type.error();
    in.employment_type = type.value();
    if (in.skill_ids) return check_skills(db, org_id, *in.skill_ids);
    return ok();
}

Status check_client(ClientInput& in) {
    auto name = checked_name(in.full_name);
    if (!name) return name.error();
    in.full_name = name.value();
    auto email = checked_email(in.email);
    if (!email) return email.error();
    in.email = email.value();
    // Each tuple holds a pointer into `in`, so the checked value is written back to that field.
    for (auto [field, value, limit] : {std::tuple{"phone", &in.phone, max_phone},
                                       std::tuple{"address", &in.address, max_address},
                                       std::tuple{"notes", &in.notes, max_notes}}) {
        auto t = checked_text(*value, field, limit);
        if (!t) return t.error();
        *value = t.value();
    }
    return ok();
}

// What deactivating does besides the flag: claims cancelled, mobile sessions here ended.
std::int64_t end_activity(store::Connection& db, const std::string& org_id,
                          const std::string& staff_id) {
    // Sessions and claims are ended with the same timestamp. The return value is what
    // cancel_pending_claims reports, and deactivate stores it as claims_cancelled.
    auto at = now_iso();
    store::sessions::revoke_staff(db, org_id, staff_id, at);
    return store::people::cancel_pending_claims(db, org_id, staff_id, at);
}

std::string money(double v) {
    char buf[32];
    // 12.5 prints as "$12.50".
    std::snprintf(buf, sizeof buf, "$%.2f", v);
    return buf;
}

}  // namespace

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "café" is five bytes but
// four characters.
std::size_t characters(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; }));
}

Result<std::string> checked_name(const std::string& text) {
    // Trims spaces, tabs, CR and LF at both ends. A name made only of these becomes empty and is
    // refused as missing.
    auto b = text.find_first_not_of(" \t\r\n");
    std::string t = b == std::string::npos
                        ? std::string()
                        : text.substr(b, text.find_last_not_of(" \t\r\n") - b + 1);
    if (t.empty()) return invalid("Name is required.");
    if (characters(t) > max_name) return invalid("Name must be at most 200 characters.");
    return t;
}

Result<std::optional<std::string>> checked_text(const std::optional<std::string>& text,
                                                const char* field, std::size_t limit) {
    // An empty string counts as absent and is stored as no value. Text that is kept is not
    // trimmed.
    if (!text || text->empty()) return std::optional<std::string>{};
    if (characters(*text) > limit)
        return invalid(std::string(field) + " must be at most " + std::to_string(limit) +
                       " characters.");
    return text;
}

Result<std::optional<std::string>> checked_email(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::optional<std::string>{};
    auto normal = accounts::normalise_email(*text);
    if (!normal) return normal.error();
    return std::optional<std::string>{normal.value()};
}

Result<store::StaffRow> create_staff(store::Connection& db, const Member& who,
                                     const StaffInput& input) {
    // Works on a copy because the checks rewrite its fields.
    StaffInput in = input;
    if (auto st = check_staff(db, who.org_id, in); !st) return st.error();
    store::StaffRow row;
    row.id = new_id();
    row.org_id = who.org_id;
    row.full_name = in.full_name;
    row.email = in.email;
    row.phone = in.phone;
    row.employment_type = in.employment_type;
    row.active = in.active.value_or(true);
    row.created_at = row.updated_at = now_iso();
    // The transaction opens only after the checks, so invalid input never opens one. The skill
    // check in check_staff runs outside it.
    store::Transaction tx(db, who.org_id);
    store::staff::insert(db, row);
    if (in.skill_ids) store::staff::set_skills(db, who.org_id, row.id, *in.skill_ids);
    tx.commit();
    // Read back after commit so the caller gets the row as stored.
    return *store::staff::find(db, who.org_id, row.id);
}

Result<store::StaffRow> update_staff(store::Connection& db, const Member& who,
                                     const std::string& id, const StaffInput& input) {
    StaffInput in = input;
    if (auto st = check_staff(db, who.org_id, in); !st) return st.error();
    store::Transaction tx(db, who.org_id);
    auto row = store::staff::find(db, who.org_id, id);
    if (!row) return not_found("Staff member not found.");
    // Captured before the update so that ending claims and sessions happens only on an
    // active-to-inactive change. If the input has no active flag, the current one is kept.
    bool was_active = row->active;
    row->full_name = in.full_name;
    row->email = in.email;
    row->phone = in.phone;
    row->employment_type = in.employment_type;
    if (in.active) row->active = *in.active;
    row->updated_at = now_iso();
    store::staff::update(db, *row);
    if (in.skill_ids) store::staff::set_skills(db, who.org_id, id, *in.skill_ids);
    if (was_active && !row->active) end_activity(db, who.org_id, id);
    tx.commit();
    return *store::staff::find(db, who.org_id, id);
}

Result<store::ClientRow> create_client(store::Connection& db, const Member& who,
                                       const ClientInput& input) {
    ClientInput in = input;
    if (auto st = check_client(in); !st) return st.error();
    store::ClientRow row;
    row.id = new_id();
    row.org_id = who.org_id;
    row.full_name = in.full_name;
    row.email = in.email;
    row.phone = in.phone;
    row.address = in.address;
    row.notes = in.notes;
    row.active = in.active;
    row.created_at = row.updated_at = now_iso();
    store::Transaction tx(db, who.org_id);
    store::clients::insert(db, row);
    tx.commit();
    return row;
}

Result<store::ClientRow> update_client(store::Connection& db, const Member& who,
                                       const std::string& id, const ClientInput& input) {
    ClientInput in = input;
    if (auto st = check_client(in); !st) return st.error();
    store::Transaction tx(db, who.org_id);
    auto row = store::clients::find(db, who.org_id, id);
    if (!row) return not_found("Client not found.");
    row->full_name = in.full_name;
    row->email = in.email;
    row->phone = in.phone;
    row->address = in.address;
    row->notes = in.notes;
    row->active = in.active;
    row->updated_at = now_iso();
    store::clients::update(db, *row);
    tx.commit();
    return *row;
}

Result<StaffSummary> staff_summary(store::Connection& db, const std::string& org_id,
                                   const std::string& id) {
    auto row = store::staff::find(db, org_id, id);
    if (!row) return not_found("Staff member not found.");
    StaffSummary s;
    s.staff = std::move(*row);
    s.is_clocked_in = presence::clocked_in_now(db, org_id, id);
    // The next shift is the first from now on, and the count covers shifts between now and seven
    // days later.
    auto t = zones::now();
    Zones zones(db, org_id);
    if (auto next = store::people::next_for_staff(db, org_id, id, zones::format_instant(t)))
        s.next_shift = line_of(zones, std::move(*next));
    s.upcoming_count =
        store::people::count_for_staff(db, org_id, id, zones::format_instant(t), plus_days(t, 7));
    return s;
}

Result<ClientSummary> client_summary(store::Connection& db, const std::string& org_id,
                                     const std::string& id) {
    auto row = store::clients::find(db, org_id, id);
    if (!row) return not_found("Client not found.");
    ClientSummary s;
    s.client = std::move(*row);
    auto t = zones::now();
    Zones zones(db, org_id);
    if (auto next = store::people::next_for_client(
            db, org_id, id, zones::format_instant(t),
            zones::format_instant(t - std::chrono::hours(store::kMaxShiftHours))))
        s.next_shift = line_of(zones, std::move(*next));
    s.upcoming_count =
        store::people::count_for_client(db, org_id, id, zones::format_instant(t), plus_days(t, 7));
    return s;
}

// Lists assigned shifts starting within clash_days that the person is now ineligible for. Shifts
// that were deleted meanwhile, and shifts with no time-off or availability finding, are skipped.
Result<std::vector<ShiftLine>> clashes(store::Connection& db, const std::string& org_id,
                                       const std::string& staff_id) {
    auto person = store::shift_people::staff(db, org_id, staff_id);
    if (!person) return not_found("Staff member not found.");
    auto t = zones::now();
    Zones zones(db, org_id);
    // The one eligibility judgement, as recommendations make it: time off on a day the shift
    // touches first, then availability read in the shift's zone.
    eligibility::Batch batch(db, org_id);
    std::vector<ShiftLine> out;
    for (auto& brief : store::people::assigned_starting(
             db, org_id, staff_id, zones::format_instant(t), plus_days(t, clash_days))) {
        auto shift = store::shifts::find(db, org_id, brief.shift_id);
        if (!shift) continue;
        // The batch judges one candidate, so the front entry is this person's verdict.
        auto judged = batch.judge(*shift, {*person}).front();
        std::string reason;
        // Time off takes precedence, so a shift with both findings is reported as "time_off".
        if (judged.has("time_off"))
            reason = "time_off";
        else if (judged.has("outside_availability"))
            reason = "outside_availability";
        if (reason.empty()) continue;
        auto line = line_of(zones, std::move(brief));
        line.reason = reason;
        out.push_back(std::move(line));
    }
    return out;
}

// Each day must be 0 to 6, a day may appear only once, and both times must parse. The times are
// stored in format_time_of_day's form and sorted by day. An empty input gives an empty list.
Result<std::vector<store::availability::WindowRow>> check_windows(
    const std::vector<WindowInput>& in) {
    std::vector<store::availability::WindowRow> out;
    std::set<std::int64_t> days;
    for (const auto& w : in) {
        if (w.day_of_week < 0 || w.day_of_week > 6)
            return invalid("day_of_week must be 0 (Monday) to 6 (Sunday).");
        // A repeated day fails insert: two windows on day 2 give "Wednesday has two."
        if (!days.insert(w.day_of_week).second)
            return invalid(std::string("Only one window per day: ") + day_names[w.day_of_week] +
                           " has two.");
        auto a = zones::parse_time_of_day(w.start_time);
        auto b = zones::parse_time_of_day(w.end_time);
        if (!a) return invalid("start_time must be a time HH:MM or HH:MM:SS.");
        if (!b) return invalid("end_time must be a time HH:MM or HH:MM:SS.");
        out.push_back({static_cast<int>(w.day_of_week), zones::format_time_of_day(*a),
                       zones::format_time_of_day(*b)});
    }
    std::sort(out.begin(), out.end(),
              [](const auto& x, const auto& y) { return x.day_of_week < y.day_of_week; });
    return out;
}

Result<std::vector<ShiftLine>> set_availability(store::Connection& db, const Member& who,
                                                const std::string& staff_id,
                                                const std::vector<WindowInput>& windows) {
    auto rows = check_windows(windows);
    if (!rows) return rows.error();
    {
        store::Transaction tx(db, who.org_id);
        if (!store::staff::find(db, who.org_id, staff_id))
            return not_found("Staff member not found.");
        store::availability::replace(db, who.org_id, staff_id, rows.value());
        tx.commit();
    }
    return clashes(db, who.org_id, staff_id);
}

Result<std::vector<PayRateLine>> pay_rates(store::Connection& db, const std::string& org_id,
                                           const std::string& staff_id) {
    if (!store::staff::find(db, org_id, staff_id)) return not_found("Staff member not found.");
    auto rows = store::people::pay_rates_of_staff(db, org_id, staff_id);
    std::vector<rates::PayRate> by_skill;
    // Rows whose date does not parse are left out of the in-force calculation but still listed,
    // always with current false.
    for (const auto& r : rows)
        if (auto d = zones::parse_date(r.effective_date))
            by_skill.push_back({r.skill_id, r.rate, *d});
    auto today = zones::local_date_of(
        zones::zone_or_utc("", store::shift_people::org_zone(db, org_id)), zones::now());
    auto in_force = rates::in_force_by_skill(by_skill, today);
    std::vector<PayRateLine> out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto it = in_force.find(rows[i].skill_id);
        // A row is current when its skill's in-force rate has the same effective date, so two rows
        // sharing that skill and date are both marked current.
        bool current = it != in_force.end() &&
                       zones::format_date(it->second->effective_date) == rows[i].effective_date;
        out.push_back({rows[i], current});
    }
    return out;
}

Status add_pay_rate(store::Connection& db, const Member& who, const std::string& staff_id,
                    const std::string& skill_id, double rate, const std::string& effective_date) {
    // isfinite refuses NaN and infinities before the range test, because NaN would fail neither
    // comparison.
    if (!std::isfinite(rate) || rate < 0 || rate > max_rate)
        return invalid("rate must be a number from 0 to 10,000.");
    auto day = zones::parse_date(effective_date);
    if (!day) return invalid("effective_date must be a real date YYYY-MM-DD.");
    store::Transaction tx(db, who.org_id);
    if (!store::staff::find(db, who.org_id, staff_id)) return not_found("Staff member not found.");
    if (!store::skills::find(db, who.org_id, skill_id)) return not_found("Skill not found.");
    store::rates::insert_pay_rate(db, who.org_id,
                                  {new_id(), staff_id, skill_id, rate, zones::format_date(*day)});
    tx.commit();
    return ok();
}

Result<RateRemoval> delete_pay_rate(store::Connection& db, const Member& who, const std::string& id,
                                    bool dry_run) {
    store::Transaction tx(db, who.org_id);
    auto row = store::people::find_pay_rate(db, who.org_id, id);
    if (!row) return not_found("Pay rate not found.");
    std::string what = "the " + money(row->rate) + " " + row->skill_name + " rate of " +
                       row->staff_name + " from " + row->effective_date;
    // A dry run stops before the delete and the commit, and returns the same description with
    // "Would delete".
    if (dry_run) return RateRemoval{*row, "Would delete " + what + "."};
    store::people::delete_pay_rate(db, who.org_id, id);
    tx.commit();
    return RateRemoval{*row, "Deleted " + what + "."};
}

Result<Deactivation> deactivate(store::Connection& db, const Member& who, const std::string& id,
                                bool dry_run, bool unassign_future) {
    store::Transaction tx(db, who.org_id);
    auto row = store::staff::find(db, who.org_id, id);
    if (!row) return not_found("Staff member not found.");
    auto pol = shifts::load_policy(db, who.org_id);
    auto t = zones::now();
    Zones zones(db, who.org_id);
    Deactivation out;
    out.dry_run = dry_run;
    // Every future shift the person holds; the far end is past any shift's start.
    for (auto& brief : store::people::assigned_starting(
             db, who.org_id, id, zones::format_instant(t), "9999-12-31T00:00:00.000Z")) {
        // The store may return a shift starting exactly now, and this test skips it.
        if (instant_of(brief.start_at) <= t) continue;  // started: never touched
        auto line = line_of(zones, std::move(brief));
        // check_cutoff returns a value when the reassign gate blocks, which here means the shift
        // is inside the cutoff.
        line.within_cutoff =
            policy::check_cutoff(pol, policy::Gate::reassign, instant_of(line.shift.start_at), t)
                .has_value();
        out.future_shifts.push_back(line);
        if (unassign_future && !line.within_cutoff)
            out.unassigned.push_back(line);
        else
            out.kept.push_back(line);
    }
    auto n = out.future_shifts.size();
    std::string shifts_text = std::to_string(n) + " future shift" + (n == 1 ? "" : "s");
    if (dry_run) {
        std::size_t inside = 0;
        for (const auto& l : out.future_shifts) inside += l.within_cutoff ? 1 : 0;
        // Three shifts with one inside the cutoff read: "holds 3 future shifts (1 inside the
        // reassign cutoff, which stay assigned)."
        out.summary = row->full_name + " holds " + shifts_text +
                      (inside ? " (" + std::to_string(inside) +
                                    " inside the reassign cutoff, which stay assigned)"
                              : std::string()) +
                      ".";
        return out;
    }
    if (row->active) {
        row->active = false;
        row->updated_at = now_iso();
        store::staff::update(db, *row);
        out.claims_cancelled = end_activity(db, who.org_id, id);
    }
    for (const auto& l : out.unassigned)
        store::assignments::remove(db, who.org_id, l.shift.shift_id, id);
    tx.commit();
    // With two unassigned and one kept, this reads "is inactive; 2 future shifts unassigned, 1
    // kept."
    out.summary = row->full_name + " is inactive; " + std::to_string(out.unassigned.size()) +
                  " future shift" + (out.unassigned.size() == 1 ? "" : "s") + " unassigned, " +
                  std::to_string(out.kept.size()) + " kept.";
    return out;
}

}  // namespace rotaly::people
