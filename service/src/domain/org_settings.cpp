/*
 * Applies changes to an organisation's settings and rates and, when asked, previews their effect
 * instead of keeping them. Validation runs first. The write then happens inside a
 * store::Transaction. With dry_run false the transaction is committed. With dry_run true the same
 * write is made, the state is measured before and after it, and a Preview is built from a summary
 * sentence and JSON figures; the function then returns without committing, so the write is rolled
 * back. Shared helpers count upcoming shifts whose local time or geofencing would change, and they
 * price a 28-day window with the rate books from before and after the write.
 */
#include "domain/org_settings.hpp"

#include <date/tz.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "domain/availability.hpp"
#include "domain/costing.hpp"
#include "domain/rates.hpp"
#include "domain/shifts.hpp"
#include "store/accounts_store.hpp"
#include "store/recommend_store.hpp"
#include "store/shift_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::org_settings {

namespace {

using std::chrono::hours;
using std::chrono::minutes;

// How far ahead previews look at upcoming shifts.
constexpr auto preview_horizon = hours{24 * 366};
// Cost and revenue previews cover this many days from the change's first day.
constexpr int costing_days = 28;

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "é" is two bytes but counts
// as one, so length limits are in characters.
std::size_t length_of(const std::string& s) {
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// An empty name is refused before the length is measured.
std::optional<Error> check_name(const std::string& name) {
    if (name.empty()) return invalid("name is required");
    if (length_of(name) > max_name_length)
        return invalid("name must be at most " + std::to_string(max_name_length) + " characters");
    return std::nullopt;
}

// Exactly seven characters, '#' followed by six hex digits of either case: "#1a2B3c" passes,
// "#abc" does not.
bool is_colour(const std::string& c) {
    return c.size() == 7 && c[0] == '#' && std::all_of(c.begin() + 1, c.end(), [](char ch) {
               return std::isxdigit(static_cast<unsigned char>(ch));
           });
}

// plural(1, "upcoming shift", "upcoming shifts") gives "1 upcoming shift"; both 0 and 2 take the
// plural form.
std::string plural(long long n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string dollars(double v) {
    char buf[48];
    // The minus sign comes before the dollar sign and the magnitude is rounded to cents, so -3.5
    // gives "-$3.50".
    std::snprintf(buf, sizeof buf, "%s$%.2f", v < 0 ? "-" : "", std::fabs(v));
    return buf;
}

// Only positive values gain a "+": 2 gives "+$2.00", 0 gives "$0.00" and -2 gives "-$2.00".
std::string signed_dollars(double v) {
    return (v > 0 ? "+" : "") + dollars(v);
}

const date::time_zone* org_zone(store::Connection& db, const std::string& org_id) {
    // The same lookup as the empty-key entry of zones_by_location: no location zone is given, only
    // the organisation's.
    return zones::zone_or_utc("", store::shift_people::org_zone(db, org_id));
}

// Non-cancelled shifts starting from now to the preview horizon.
std::vector<store::ShiftRow> upcoming(store::Connection& db, const std::string& org_id,
                                      zones::Instant now, zones::Instant until) {
    // starting_between takes instants as text, so both bounds go through format_instant.
    auto rows = store::shifts::starting_between(db, org_id, zones::format_instant(now),
                                                zones::format_instant(until));
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const store::ShiftRow& s) {
                                  // Only draft and published rows are kept; every other status is
                                  // dropped.
                                  return s.status != "draft" && s.status != "published";
                              }),
               rows.end());
    return rows;
}

std::vector<store::shifts::StartRow> upcoming_starts(store::Connection& db,
                                                     const std::string& org_id,
                                                     zones::Instant now) {
    // The window is fixed at preview_horizon, 366 days from now.
    return store::shifts::open_starts(db, org_id, zones::format_instant(now),
                                      zones::format_instant(now + preview_horizon));
}

// The zone each upcoming shift is shown in, by location (empty key: no location).
std::map<std::string, const date::time_zone*> zones_by_location(store::Connection& db,
                                                                const std::string& org_id) {
    std::map<std::string, const date::time_zone*> out;
    auto org = store::shift_people::org_zone(db, org_id);
    // Shifts without a location use the empty key. Each location is resolved from its own
    // timezone, with the organisation's zone passed as the second argument.
    out[""] = zones::zone_or_utc("", org);
    for (const auto& l : store::locations::list(db, org_id))
        out[l.id] = zones::zone_or_utc(l.timezone.value_or(""), org);
    return out;
}

std::map<std::string, std::optional<policy::GeoPoint>> centres(store::Connection& db,
                                                               const std::string& org_id) {
    std::map<std::string, std::optional<policy::GeoPoint>> out;
    // Every location gets an entry; a location missing either coordinate maps to nullopt, and
    // is_fenced receives that nullopt as it is.
    for (const auto& l : store::locations::list(db, org_id))
        if (l.latitude && l.longitude)
            out[l.id] = policy::GeoPoint{*l.latitude, *l.longitude};
        else
            out[l.id] = std::nullopt;
    return out;
}

// A zone's offset at an instant, remembering the period it holds for.
class OffsetCache {
  public:
    explicit OffsetCache(const date::time_zone* zone) : zone_(zone) {}
    // get_info returns the offset together with the [begin, end) period it holds for, so
    // consecutive instants inside one period cost a single tz lookup.
    std::chrono::seconds at(zones::Instant t) {
        if (!valid_ || t < info_.begin || t >= info_.end) {
            info_ = zone_->get_info(t);
            valid_ = true;
        }
        return info_.offset;
    }

  private:
    const date::time_zone* zone_;
    date::sys_info info_{};
    bool valid_ = false;
};

// Upcoming shifts shown at another local time once the zones change.
int shifts_moved(const std::vector<store::shifts::StartRow>& shifts,
                 const std::map<std::string, const date::time_zone*>& before,
                 const std::map<std::string, const date::time_zone*>& after) {
    // Only keys whose zone pointer differs get a pair of caches; a location that resolves to the
    // same zone before and after is skipped entirely.
    std::map<std::string, std::pair<OffsetCache, OffsetCache>> caches;
    for (const auto& [key, zone] : before) {
        auto b = after.find(key);
        // A key present only in before, or only in after, is never compared.
        if (b != after.end() && b->second != zone)
            caches.emplace(key, std::make_pair(OffsetCache(zone), OffsetCache(b->second)));
    }
    int moved = 0;
    for (const auto& s : shifts) {
        auto it = caches.find(s.location_id.value_or(""));
        if (it == caches.end()) continue;  // same zone before and after
        auto start = zones::parse_instant(s.start_at);
        // A start that does not parse is skipped, not counted.
        if (!start) continue;
        // A shift is counted when the two offsets differ at its start: zones one hour apart at
        // that instant move it, while two different zones that share an offset at that instant do
        // not.
        if (it->second.first.at(*start) != it->second.second.at(*start)) ++moved;
    }
    return moved;
}

struct FenceChange {
    int newly_fenced = 0;
    int no_longer_fenced = 0;
};

FenceChange fence_change(
    const std::vector<store::shifts::StartRow>& shifts, const policy::MobileSettings& old_mobile,
    const std::map<std::string, std::optional<policy::GeoPoint>>& old_centres,
    const policy::MobileSettings& new_mobile,
    const std::map<std::string, std::optional<policy::GeoPoint>>& new_centres) {
    FenceChange out;
    for (const auto& s : shifts) {
        if (!s.location_id) continue;  // never fenced
        auto a = old_centres.find(*s.location_id), b = new_centres.find(*s.location_id);
        // A location missing from a map counts as not fenced on that side.
        bool was = a != old_centres.end() && policy::is_fenced(old_mobile, a->second);
        bool is = b != new_centres.end() && policy::is_fenced(new_mobile, b->second);
        // Each shift falls into at most one count: it becomes fenced, stops being fenced, or keeps
        // its state.
        if (is && !was) ++out.newly_fenced;
        if (was && !is) ++out.no_longer_fenced;
    }
    return out;
}

std::string join_sentences(const std::vector<std::string>& parts, const std::string& none) {
    if (parts.empty()) return none;
    std::string out;
    // Parts are joined with single spaces and nothing else, so each part carries its own full
    // stop.
    for (const auto& p : parts) out += (out.empty() ? "" : " ") + p;
    return out;
}

// The 28 days from the later of today and `first_day`, in the organisation's zone.
std::pair<zones::Instant, zones::Instant> costing_window(store::Connection& db,
                                                         const std::string& org_id,
                                                         date::year_month_day first_day,
                                                         date::year_month_day* start_day) {
    // max takes the later of the two days: when first_day is in the past the window starts today,
    // so past days never enter the figures.
    auto today = org_today(db, org_id);
    auto from_day = std::max(today, first_day);
    if (start_day) *start_day = from_day;
    auto zone = org_zone(db, org_id);
    // The end is the day 28 days after from_day, and both bounds are the starts of local days, so
    // the range covers 28 whole local days however many hours they hold.
    auto until = date::year_month_day{date::sys_days{from_day} + date::days{costing_days}};
    return {zones::start_of_local_day(zone, from_day), zones::start_of_local_day(zone, until)};
}

Result<date::year_month_day> read_date(const std::string& text, const char* field) {
    auto d = zones::parse_date(text);
    // Years outside 1970 to 2200 are refused even when parse_date accepts them.
    if (!d || d->year() < date::year{1970} || d->year() > date::year{2200})
        return invalid(std::string(field) + " must be a real date of the form YYYY-MM-DD");
    return *d;
}

std::optional<Error> check_location_input(const LocationInput& in) {
    if (auto e = check_name(in.name)) return e;
    if (in.address && length_of(*in.address) > max_address_length)
        return invalid("address must be at most 500 characters");
    if (in.timezone && !zones::find_zone(*in.timezone))
        return invalid("timezone is not a zone of the tz database: " + *in.timezone);
    // One coordinate without the other is refused, and check_point runs only when both are
    // present.
    if (in.latitude.has_value() != in.longitude.has_value())
        return invalid("latitude and longitude must be given together, or both null");
    if (in.latitude)
        if (auto e = policy::check_point(*in.latitude, *in.longitude)) return invalid(*e);
    return std::nullopt;
}

std::optional<Error> check_type_input(store::Connection& db, const std::string& org_id,
                                      ServiceTypeInput& in) {
    if (auto e = check_name(in.name)) return e;
    if (in.color && !is_colour(*in.color))
        return invalid("color must be a colour of the form #RRGGBB, or null");
    // Sorting and deduplicating change the caller's input so that the count check below compares
    // like with like: [b, a, b] becomes [a, b], which then needs two existing skills.
    std::sort(in.required_skill_ids.begin(), in.required_skill_ids.end());
    in.required_skill_ids.erase(
        std::unique(in.required_skill_ids.begin(), in.required_skill_ids.end()),
        in.required_skill_ids.end());
    // Any id that store::skills::existing does not return makes the two sizes differ, and the
    // whole input is then refused.
    if (store::skills::existing(db, org_id, in.required_skill_ids).size() !=
        in.required_skill_ids.size())
        return not_found("Skill not found.");
    return std::nullopt;
}

}  // namespace

date::year_month_day org_today(store::Connection& db, const std::string& org_id) {
    // Today's date as seen in the organisation's zone at this instant, which can differ from the
    // UTC date.
    return zones::local_date_of(org_zone(db, org_id), zones::now());
}

// Copies the stored mobile and geofence columns into the shape the policy functions take;
// update_location and set_mobile read the current settings through it.
policy::MobileSettings mobile_of(const store::OrgSettingsRow& row) {
    policy::MobileSettings m;
    m.clock_enabled = row.mobile_clock_enabled;
    m.availability_enabled = row.mobile_availability_enabled;
    m.time_off_enabled = row.mobile_time_off_enabled;
    m.geofence_enabled = row.geofence_enabled;
    m.geofence_radius_meters = row.geofence_radius_meters;
    return m;
}

// --- Locations, service types, skills ---------------------------------------------------

Result<store::LocationRow> create_location(store::Connection& db, const Member& who,
                                           LocationInput in) {
    // Validation runs before the transaction, so a refused input never opens one.
    if (auto e = check_location_input(in)) return *e;
    store::LocationRow row{new_id(),    who.org_id,   in.name,   in.address, in.timezone,
                           in.latitude, in.longitude, in.active, now_iso()};
    store::Transaction tx(db, who.org_id);
    store::locations::insert(db, row);
    tx.commit();
    return row;
}

Result<Outcome<store::LocationRow>> update_location(store::Connection& db, const Member& who,
                                                    const std::string& id, LocationInput in,
                                                    bool dry_run) {
    // The lookup is scoped to the caller's organisation, so another organisation's id reads as not
    // found.
    auto old = store::locations::find(db, who.org_id, id);
    if (!old) return not_found("Location not found.");
    if (auto e = check_location_input(in)) return *e;
    // Starting from the stored row keeps the fields the input does not carry, such as the id and
    // the creation time.
    store::LocationRow row = *old;
    row.name = in.name;
    row.address = in.address;
    row.timezone = in.timezone;
    row.latitude = in.latitude;
    row.longitude = in.longitude;
    row.active = in.active;

    store::Transaction tx(db, who.org_id);
    Outcome<store::LocationRow> out{row, std::nullopt};
    if (!dry_run) {
        store::locations::update(db, row);
        tx.commit();
        return out;
    }
    // Only upcoming shifts at this location can move or change fencing; the comparison
    // s.location_id != id also drops shifts that have no location.
    auto shifts = upcoming_starts(db, who.org_id, zones::now());
    shifts.erase(
        std::remove_if(shifts.begin(), shifts.end(),
                       [&](const store::shifts::StartRow& s) { return s.location_id != id; }),
        shifts.end());
    auto zones_before = zones_by_location(db, who.org_id);
    auto centres_before = centres(db, who.org_id);
    // The update is applied inside the uncommitted transaction so that the after maps read the new
    // row; returning without commit undoes it.
    store::locations::update(db, row);
    auto zones_after = zones_by_location(db, who.org_id);
    auto centres_after = centres(db, who.org_id);
    // The same mobile settings go in on both sides, so only a change of centre can alter fencing.
    auto mobile = mobile_of(store::settings::get(db, who.org_id));
    int moved = shifts_moved(shifts, zones_before, zones_after);
    auto fence = fence_change(shifts, mobile, centres_before, mobile, centres_after);
    std::vector<std::string> parts;
    if (moved > 0)
        parts.push_back(plural(moved, "upcoming shift", "upcoming shifts") +
                        (moved == 1 ? " moves" : " move") + " to another local time.");
    if (fence.newly_fenced > 0)
        parts.push_back("Geofencing will apply to " +
                        plural(fence.newly_fenced, "upcoming shift", "upcoming shifts") + ".");
    if (fence.no_longer_fenced > 0)
        parts.push_back("Geofencing will no longer apply to " +
                        plural(fence.no_longer_fenced, "upcoming shift", "upcoming shifts") + ".");
    Preview p;
    // A zero count adds no sentence; when all three are zero the fallback sentence stands alone.
    p.summary = join_sentences(parts, "No upcoming shifts are affected.");
    p.figures = {{"shifts_moved", moved},
                 {"shifts_newly_fenced", fence.newly_fenced},
                 {"shifts_no_longer_fenced", fence.no_longer_fenced}};
    out.preview = std::move(p);
    return out;  // rolled back
}

Result<store::ServiceTypeRow> create_service_type(store::Connection& db, const Member& who,
                                                  ServiceTypeInput in) {
    // check_type_input may reorder and deduplicate in.required_skill_ids before they are stored.
    if (auto e = check_type_input(db, who.org_id, in)) return *e;
    store::ServiceTypeRow row;
    row.id = new_id();
    row.org_id = who.org_id;
    row.name = in.name;
    row.color = in.color;
    row.active = in.active;
    row.created_at = now_iso();
    store::Transaction tx(db, who.org_id);
    store::service_types::insert(db, row);
    store::service_types::set_required_skills(db, who.org_id, row.id, in.required_skill_ids);
    // The row is read again after set_required_skills, inside the same transaction, so the
    // returned row reflects what the store now holds.
    auto stored = store::service_types::find(db, who.org_id, row.id);
    tx.commit();
    return *stored;
}

Result<store::ServiceTypeRow> update_service_type(store::Connection& db, const Member& who,
                                                  const std::string& id, ServiceTypeInput in) {
    auto old = store::service_types::find(db, who.org_id, id);
    if (!old) return not_found("Service type not found.");
    if (auto e = check_type_input(db, who.org_id, in)) return *e;
    store::ServiceTypeRow row = *old;
    row.name = in.name;
    row.color = in.color;
    row.active = in.active;
    store::Transaction tx(db, who.org_id);
    store::service_types::update(db, row);
    store::service_types::set_required_skills(db, who.org_id, id, in.required_skill_ids);
    auto stored = store::service_types::find(db, who.org_id, id);
    tx.commit();
    return *stored;
}

Result<store::SkillRow> create_skill(store::Connection& db, const Member& who,
                                     const std::string& name) {
    if (auto e = check_name(name)) return *e;
    store::Transaction tx(db, who.org_id);
    // The name is checked inside the transaction so that the check and the insert happen together;
    // a conflict returns before commit and leaves nothing written.
    if (store::skills::name_taken(db, who.org_id, name))
        return conflict("A skill named \"" + name + "\" already exists.");
    store::SkillRow row{new_id(), name};
    store::skills::insert(db, who.org_id, row, now_iso());
    tx.commit();
    return row;
}

Result<std::optional<Preview>> delete_skill(store::Connection& db, const Member& who,
                                            const std::string& id, bool dry_run) {
    auto skill = store::skills::find(db, who.org_id, id);
    if (!skill) return not_found("Skill not found.");
    store::Transaction tx(db, who.org_id);
    // Usage is counted before remove runs. remove runs on a dry run too, and without commit that
    // removal is rolled back.
    auto use = store::skills::usage(db, who.org_id, id);
    store::skills::remove(db, who.org_id, id);
    if (!dry_run) {
        tx.commit();
        return std::optional<Preview>{};
    }
    Preview p;
    // When any count is non-zero, all three are named, zeros included, e.g. "removes it from 2
    // staff members, 0 service types and 1 pay rate".
    if (use.staff + use.service_types + use.pay_rates == 0)
        p.summary = "\"" + skill->name + "\" is not in use.";
    else
        p.summary = "Deleting \"" + skill->name + "\" removes it from " +
                    plural(use.staff, "staff member", "staff members") + ", " +
                    plural(use.service_types, "service type", "service types") + " and " +
                    plural(use.pay_rates, "pay rate", "pay rates") + ".";
    p.figures = {{"staff_affected", use.staff},
                 {"service_types_affected", use.service_types},
                 {"pay_rates_removed", use.pay_rates}};
    return std::optional<Preview>{std::move(p)};
}

// --- Organisation zone, work settings, policy, mobile --------------------------------------

Result<std::optional<Preview>> set_timezone(store::Connection& db, const Member& who,
                                            const std::string& timezone, bool dry_run) {
    // The zone name is checked with zones::find_zone before any transaction opens.
    if (!zones::find_zone(timezone))
        return invalid("timezone is not a zone of the tz database: " + timezone);
    store::Transaction tx(db, who.org_id);
    if (!dry_run) {
        store::orgs::set_timezone(db, who.org_id, timezone);
        tx.commit();
        return std::optional<Preview>{};
    }
    // Shift starts are read once, before the change; only the zone maps are read on both sides of
    // set_timezone.
    auto shifts = upcoming_starts(db, who.org_id, zones::now());
    auto before = zones_by_location(db, who.org_id);
    store::orgs::set_timezone(db, who.org_id, timezone);
    auto after = zones_by_location(db, who.org_id);
    // Only entries whose resolved zone actually changes are compared, so shifts at a location that
    // resolves to the same zone keep their local times.
    int moved = shifts_moved(shifts, before, after);
    Preview p;
    p.summary = moved == 0 ? "No upcoming shifts move."
                           : plural(moved, "upcoming shift", "upcoming shifts") +
                                 (moved == 1 ? " moves" : " move") + " to another local time.";
    p.figures = {{"shifts_moved", moved}};
    return std::optional<Preview>{std::move(p)};
}

Result<Outcome<store::OrgSettingsRow>> set_work_settings(store::Connection& db, const Member& who,
                                                         const WorkSettings& in, bool dry_run) {
    if (auto e = policy::check_work_settings(in.weekly_hours_limit, in.overtime_multiplier))
        return invalid(*e);
    store::Transaction tx(db, who.org_id);
    // The settings are written before the dry-run branch, so the returned row shows the new values
    // on both paths.
    store::settings::set_work(db, who.org_id, in.weekly_hours_limit, in.overtime_multiplier,
                              in.breaks_enabled);
    Outcome<store::OrgSettingsRow> out{store::settings::get(db, who.org_id), std::nullopt};
    if (!dry_run) {
        tx.commit();
        return out;
    }
    // This week, Monday to Sunday in the organisation's zone.
    auto zone = org_zone(db, who.org_id);
    auto today = org_today(db, who.org_id);
    // Steps back day_of_week(today) days to reach this week's Monday; week_to is the start of the
    // following Monday, an exclusive bound.
    auto monday = date::sys_days{today} - date::days{availability::day_of_week(today)};
    auto week_from = zones::start_of_local_day(zone, date::year_month_day{monday});
    auto week_to = zones::start_of_local_day(zone, date::year_month_day{monday + date::days{7}});
    std::map<std::string, double> week_hours;
    for (const auto& b : store::recommend_facts::booked(
             db, who.org_id, zones::format_instant(week_from), zones::format_instant(week_to))) {
        auto a = zones::parse_instant(b.start_at), e = zones::parse_instant(b.end_at);
        // Bookings are kept by their start instant alone: one that starts late on Sunday counts in
        // full even if it runs into next week, and one that started before Monday is left out.
        if (!a || !e || *a < week_from || *a >= week_to) continue;
        // Hours are seconds divided by 3600, so a booking from 9:00 to 10:30 adds 1.5.
        week_hours[b.staff_id] += std::chrono::duration<double>(*e - *a).count() / 3600.0;
    }
    nlohmann::json over = nlohmann::json::array();
    for (const auto& person : store::shift_people::active_staff(db, who.org_id)) {
        // operator[] gives 0 hours to active staff who have no bookings this week, so they are
        // still tested against the limit.
        double h = week_hours[person.id];
        if (policy::weekly_load(in.weekly_hours_limit, h) == policy::WeeklyLoad::over)
            over.push_back({{"staff_id", person.id},
                            {"full_name", person.full_name},
                            {"hours", std::round(h * 100) / 100}});
    }
    Preview p;
    char limit[32];
    // %g drops trailing zeros, so a limit of 38 prints as "38" and 37.5 as "37.5".
    std::snprintf(limit, sizeof limit, "%g", in.weekly_hours_limit);
    p.summary = over.empty() ? std::string("Nobody is over the weekly limit this week.")
                             : plural(static_cast<long long>(over.size()), "staff member is",
                                      "staff members are") +
                                   " over the weekly limit of " + limit + " hours this week.";
    p.figures = {{"staff_over_limit", over}};
    out.preview = std::move(p);
    return out;
}

namespace {

int saturate(std::int64_t v) {
    // Clamps to the int range instead of wrapping: 3000000000 becomes INT_MAX.
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

policy::ShiftPolicy as_policy(const store::settings::PolicyValues& v,
                              std::optional<zones::Instant> since) {
    policy::ShiftPolicy p;
    p.cancel_cutoff_minutes = saturate(v.cancel_cutoff_minutes);
    p.edit_cutoff_minutes = saturate(v.edit_cutoff_minutes);
    p.reassign_cutoff_minutes = saturate(v.reassign_cutoff_minutes);
    p.open_shift_auto_approve = v.open_shift_auto_approve;
    p.no_show_auto_flag = v.no_show_auto_flag;
    p.no_show_grace_after_end_minutes = saturate(v.no_show_grace_after_end_minutes);
    p.late_threshold_minutes = saturate(v.late_threshold_minutes);
    // since is passed through unchanged, while each minute field is saturated.
    p.no_show_flag_since = since;
    return p;
}

}  // namespace

Result<std::optional<Preview>> set_shift_policy(store::Connection& db, const Member& who,
                                                const store::settings::PolicyValues& in,
                                                bool dry_run) {
    auto now = zones::now();
    auto old = shifts::load_policy(db, who.org_id);
    // Switching automatic flagging on starts it now; shifts that ended before are left alone.
    std::optional<zones::Instant> since = old.no_show_flag_since;
    // Turning flagging off keeps the old since value; turning it on again resets since to now.
    if (in.no_show_auto_flag && !old.no_show_auto_flag) since = now;
    auto next = as_policy(in, since);
    // Validation sees the saturated values, so an input outside the int range is judged as INT_MIN
    // or INT_MAX.
    if (auto e = policy::check_values(next)) return invalid(*e);

    store::Transaction tx(db, who.org_id);
    // When there is no since, null is stored.
    store::settings::set_policy(
        db, who.org_id, in,
        since ? std::optional<std::string>(zones::format_instant(*since)) : std::nullopt);
    if (!dry_run) {
        tx.commit();
        return std::optional<Preview>{};
    }

    // Upcoming shifts the new cutoffs close and the old ones left open.
    int affected = 0;
    // A shift can fall inside a cutoff only if it starts within the largest of the three, so the
    // scan stops there.
    auto widest = std::max(
        {next.cancel_cutoff_minutes, next.edit_cutoff_minutes, next.reassign_cutoff_minutes});
    for (const auto& s : upcoming(db, who.org_id, now, now + minutes{widest})) {
        auto start = zones::parse_instant(s.start_at);
        if (!start) continue;
        // A shift is counted once, at the first gate that the new cutoffs close and the old
        // policy, loaded before the write, left open.
        for (auto gate : {policy::Gate::cancel, policy::Gate::edit, policy::Gate::reassign}) {
            if (policy::check_cutoff(next, gate, *start, now) &&
                !policy::check_cutoff(old, gate, *start, now)) {
                ++affected;
                break;
            }
        }
    }

    // Missed flags the next check would add.
    int flags = 0;
    if (next.no_show_auto_flag) {
        // Only published shifts that ended between a week ago and one grace period ago are
        // considered, and due_for_missed then decides each of them.
        auto latest_end = now - minutes{next.no_show_grace_after_end_minutes};
        auto earliest_end = now - hours{24 * 7};
        for (const auto& s : store::shifts::published_ended_between(
                 db, who.org_id, zones::format_instant(earliest_end),
                 zones::format_instant(latest_end))) {
            auto end = zones::parse_instant(s.end_at);
            if (!end || !policy::due_for_missed(next, *end, now)) continue;
            auto active = store::shift_clock::staff_with_activity(db, who.org_id, s.id);
            auto flagged = store::no_shows::flagged_staff(db, who.org_id, s.id);
            // Each assignee with no clock activity on the shift and no existing flag adds one.
            for (const auto& a : store::assignments::of_shift(db, who.org_id, s.id))
                if (std::find(active.begin(), active.end(), a.staff_id) == active.end() &&
                    !flagged.count(a.staff_id))
                    ++flags;
        }
    }

    // Shifts running late now under the new threshold.
    int late = 0;
    // Clock-ins are read back kMaxShiftHours from now, so those of shifts that started that long
    // ago and are still running are included.
    auto day_ago = now - hours{store::kMaxShiftHours};
    auto clock_ins = store::shift_clock::clock_ins_between(
        db, who.org_id, zones::format_instant(day_ago), zones::format_instant(now + minutes{1}));
    std::map<std::string, std::vector<std::string>> people;
    // Assignments overlapping the next minute, grouped by shift id.
    for (const auto& a : store::assignments::in_range(db, who.org_id, zones::format_instant(now),
                                                      zones::format_instant(now + minutes{1})))
        people[a.shift_id].push_back(a.staff_id);
    for (const auto& s : store::shifts::overlapping(db, who.org_id, zones::format_instant(now),
                                                    zones::format_instant(now + minutes{1}))) {
        // Only published shifts count, and a shift counts once however many of its assignees are
        // late.
        if (s.status != "published") continue;
        auto start = zones::parse_instant(s.start_at), end = zones::parse_instant(s.end_at);
        if (!start || !end) continue;
        for (const auto& staff_id : people[s.id]) {
            // clock_ins holds (shift, staff) pairs, and count tells whether this assignee has
            // clocked in to this shift.
            if (policy::is_late(next, *start, *end, clock_ins.count({s.id, staff_id}) > 0, now)) {
                ++late;
                break;
            }
        }
    }

    Preview p;
    std::vector<std::string> parts;
    // This sentence appears even when nothing is affected, e.g. "This change affects 0 upcoming
    // shifts."
    parts.push_back("This change affects " + plural(affected, "upcoming shift", "upcoming shifts") +
                    ".");
    if (flags > 0)
        parts.push_back("The next check would flag " +
                        plural(flags, "missed shift assignment", "missed shift assignments") + ".");
    if (late > 0) parts.push_back(plural(late, "shift shows", "shifts show") + " as late now.");
    p.summary = join_sentences(parts, "");
    p.figures = {{"shifts_affected", affected}, {"missed_flags_added", flags}, {"late_now", late}};
    return std::optional<Preview>{std::move(p)};
}

Result<Outcome<store::OrgSettingsRow>> set_mobile(store::Connection& db, const Member& who,
                                                  const store::settings::MobileValues& in,
                                                  bool dry_run) {
    policy::MobileSettings next;
    next.clock_enabled = in.mobile_clock_enabled;
    next.availability_enabled = in.mobile_availability_enabled;
    next.time_off_enabled = in.mobile_time_off_enabled;
    next.geofence_enabled = in.geofence_enabled;
    // The radius is clamped to the int range before check_values sees it.
    next.geofence_radius_meters = saturate(in.geofence_radius_meters);
    if (auto e = policy::check_values(next)) return invalid(*e);

    // Read before the write, so this holds the settings being replaced.
    auto old = mobile_of(store::settings::get(db, who.org_id));
    store::Transaction tx(db, who.org_id);
    store::settings::set_mobile(db, who.org_id, in);
    Outcome<store::OrgSettingsRow> out{store::settings::get(db, who.org_id), std::nullopt};
    if (!dry_run) {
        tx.commit();
        return out;
    }
    auto shifts = upcoming_starts(db, who.org_id, zones::now());
    auto located = centres(db, who.org_id);
    // The same centres go in on both sides, so only the change of settings can alter fencing.
    auto fence = fence_change(shifts, old, located, next, located);
    std::vector<std::string> parts;
    if (fence.newly_fenced > 0)
        parts.push_back("Geofencing will apply to " +
                        plural(fence.newly_fenced, "upcoming shift", "upcoming shifts") + ".");
    if (fence.no_longer_fenced > 0)
        parts.push_back("Geofencing will no longer apply to " +
                        plural(fence.no_longer_fenced, "upcoming shift", "upcoming shifts") + ".");
    Preview p;
    p.summary = join_sentences(parts, "No upcoming shifts are affected.");
    p.figures = {{"shifts_newly_fenced", fence.newly_fenced},
                 {"shifts_no_longer_fenced", fence.no_longer_fenced}};
    out.preview = std::move(p);
    return out;
}

// --- Rates ----------------------------------------------------------------------------------

Result<BulkResult> bulk_adjust(store::Connection& db, const Member& who, const BulkInput& in,
                               bool dry_run) {
    // The date and the skill are both checked before the transaction opens.
    auto day = read_date(in.effective_date, "effective_date");
    if (!day) return day.error();
    if (!store::skills::find(db, who.org_id, in.skill_id)) return not_found("Skill not found.");

    // Reading the holders inside the transaction makes concurrent adjustments apply in turn:
    // the second one builds on the rates the first one wrote.
    store::Transaction tx(db, who.org_id);
    std::vector<rates::Holder> holders;
    for (const auto& h : store::rates::holders_of_skill(db, who.org_id, in.skill_id)) {
        rates::Holder holder{h.staff_id, h.full_name, h.active, {}};
        // Stored rates whose effective_date does not parse are left out of the holder's rate
        // history.
        for (const auto& r : h.rates)
            if (auto d = zones::parse_date(r.effective_date))
                holder.rates.push_back({r.skill_id, r.rate, *d});
        holders.push_back(std::move(holder));
    }
    auto planned = rates::plan_bulk(holders, in.skill_id, in.delta, day.value());
    // A refusal from plan_bulk becomes invalid, and nothing has been written yet.
    if (auto* refusal = std::get_if<rates::BulkRefusal>(&planned)) return invalid(refusal->message);
    const auto& plan = std::get<rates::BulkPlan>(planned);

    date::year_month_day from_day;
    // The window is fixed before any write and starts at the later of today and the effective
    // date.
    auto [from, to] = costing_window(db, who.org_id, day.value(), &from_day);
    std::optional<costing::RateBook> before;
    // The before book is loaded only on dry runs, and ahead of any put_pay_rate, so it reflects
    // the old rates.
    if (dry_run) before = costing::load(db, who.org_id);
    // Each new rate row carries the effective date text exactly as given.
    for (const auto& c : plan.changes)
        store::rates::put_pay_rate(db, who.org_id,
                                   {new_id(), c.staff_id, in.skill_id, c.rate, in.effective_date});
    BulkResult out;
    out.updated = static_cast<int>(plan.changes.size());
    if (!dry_run) {
        tx.commit();
        return out;
    }
    auto after = costing::load(db, who.org_id);
    // over_range prices the same window once with each book: index 0 holds the before totals and
    // index 1 the after totals, so pay totals of 1000.00 and 1018.00 give a change of +$18.00.
    auto totals = costing::over_range(db, {&*before, &after}, who.org_id, from, to);
    double change = costing::cents(totals[1].pay - totals[0].pay);
    nlohmann::json later = nlohmann::json::array();
    for (const auto& c : plan.changes)
        if (c.has_later_rate)
            later.push_back({{"staff_id", c.staff_id}, {"full_name", c.full_name}});
    Preview p;
    if (plan.changes.empty()) {
        p.summary = "No staff found with an existing rate for that skill";
    } else {
        p.summary = plural(out.updated, "staff member gets", "staff members get") + " " +
                    signed_dollars(in.delta) + "/hr from " + in.effective_date + "; pay over the " +
                    std::to_string(costing_days) + " days from " + zones::format_date(from_day) +
                    " changes by " + signed_dollars(change) + ".";
        // People with a later-dated rate keep that rate from its date onward, and the summary says
        // so.
        if (!later.empty())
            p.summary +=
                " " + plural(static_cast<long long>(later.size()),
                             "person has a later-dated rate that stays in force from its date.",
                             "people have a later-dated rate that stays in force from its date.");
    }
    p.figures = {{"updated", out.updated},
                 {"cost_change", change},
                 {"window_start", zones::format_date(from_day)},
                 {"window_days", costing_days},
                 {"later_rates", later}};
    out.preview = std::move(p);
    return out;
}

namespace {

// Shared by put_billing_rate and delete_billing_rate; the figures repeat the window so callers can
// show it.
Preview revenue_preview(double change, date::year_month_day from_day) {
    Preview p;
    p.summary = "Revenue over the " + std::to_string(costing_days) + " days from " +
                zones::format_date(from_day) + " changes by " + signed_dollars(change) + ".";
    p.figures = {{"revenue_change", change},
                 {"window_start", zones::format_date(from_day)},
                 {"window_days", costing_days}};
    return p;
}

}  // namespace

Result<Outcome<store::rates::BillingRateRow>> put_billing_rate(store::Connection& db,
                                                               const Member& who,
                                                               const BillingInput& in,
                                                               bool dry_run) {
    auto day = read_date(in.effective_date, "effective_date");
    if (!day) return day.error();
    // isfinite turns away NaN, which would pass both range comparisons because every comparison
    // with NaN is false.
    if (!std::isfinite(in.rate) || in.rate < 0 || in.rate > rates::max_rate)
        return invalid("rate must be between 0 and 10000 dollars per hour");
    if (!store::service_types::find(db, who.org_id, in.service_type_id))
        return not_found("Service type not found.");
    if (in.client_id && !store::clients::find(db, who.org_id, *in.client_id))
        return not_found("Client not found.");
    // The rate goes through costing::cents before it is stored.
    store::rates::BillingRateRow row{new_id(), in.service_type_id, in.client_id,
                                     costing::cents(in.rate), in.effective_date};

    store::Transaction tx(db, who.org_id);
    date::year_month_day from_day;
    // The order is the window, then the before book, then the write; the before book must be
    // loaded ahead of put_billing_rate to show the old rates.
    auto [from, to] = costing_window(db, who.org_id, day.value(), &from_day);
    std::optional<costing::RateBook> before;
    if (dry_run) before = costing::load(db, who.org_id);
    store::rates::put_billing_rate(db, who.org_id, row);
    Outcome<store::rates::BillingRateRow> out{row, std::nullopt};
    if (!dry_run) {
        tx.commit();
        return out;
    }
    auto after = costing::load(db, who.org_id);
    auto totals = costing::over_range(db, {&*before, &after}, who.org_id, from, to);
    out.preview = revenue_preview(costing::cents(totals[1].revenue - totals[0].revenue), from_day);
    return out;
}

Result<std::optional<Preview>> delete_billing_rate(store::Connection& db, const Member& who,
                                                   const std::string& id, bool dry_run) {
    auto row = store::rates::find_billing_rate(db, who.org_id, id);
    if (!row) return not_found("Billing rate not found.");
    store::Transaction tx(db, who.org_id);
    if (!dry_run) {
        store::rates::delete_billing_rate(db, who.org_id, id);
        tx.commit();
        return std::optional<Preview>{};
    }
    // A stored effective_date that does not parse falls back to today, and the window then starts
    // today.
    auto day = zones::parse_date(row->effective_date).value_or(org_today(db, who.org_id));
    date::year_month_day from_day;
    auto [from, to] = costing_window(db, who.org_id, day, &from_day);
    auto before = costing::load(db, who.org_id);
    // The rate is deleted inside the uncommitted transaction only to build the after book;
    // returning without commit restores it.
    store::rates::delete_billing_rate(db, who.org_id, id);
    auto after = costing::load(db, who.org_id);
    auto totals = costing::over_range(db, {&before, &after}, who.org_id, from, to);
    return std::optional<Preview>{
        revenue_preview(costing::cents(totals[1].revenue - totals[0].revenue), from_day)};
}

}  // namespace rotaly::org_settings
