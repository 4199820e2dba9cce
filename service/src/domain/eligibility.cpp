/*
 * Judges how suitable each staff member is for a shift, and why. A Batch holds the organisation's
 * cached facts plus its own per-location zone map. judge gathers per-shift facts once: overlapping
 * bookings across every week that may hold them, time off over the shift's local days, and current
 * assignments. It then builds one Entry per person with reason codes, skill counts, pay-rate
 * presence, week hours and a score from recommend::score. week_hours, held_overlapping and
 * advisory answer narrower questions from the same week bookings. for_shift and of_person look up
 * the shift and people before judging.
 */
#include "domain/eligibility.hpp"

#include <date/tz.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "domain/availability.hpp"
#include "domain/eligibility_facts.hpp"
#include "domain/policy.hpp"
#include "domain/rates.hpp"
#include "domain/recommend.hpp"
#include "domain/shifts.hpp"
#include "store/recommend_store.hpp"
#include "store/shift_store.hpp"

namespace rotaly::eligibility {

namespace {

// Throws a Failure instead of returning a Result, so an unreadable stored time ends the request.
zones::Instant instant_of(const std::string& text) {
    auto t = zones::parse_instant(text);
    if (!t) throw Failure(invalid("Stored shift time is unreadable: " + text));
    return *t;
}

double hours_between(zones::Instant a, zones::Instant b) {
    return std::chrono::duration<double>(b - a).count() / 3600.0;
}

// 37.5 gives "37.5" and 40 gives "40.0".
std::string one_decimal(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string hours_text(double v) {
    auto t = one_decimal(v);
    // Drops a trailing ".0", so 40.0 becomes "40" while 37.5 is kept.
    if (t.size() > 2 && t.compare(t.size() - 2, 2, ".0") == 0) t.resize(t.size() - 2);
    return t;
}

// "HH:MM" of a time of day; written by hand, as reasons for hundreds of people are built
// per request.
std::string hh_mm(std::chrono::seconds since_midnight) {
    // Wraps any count into 0–86399, so -60 becomes 86340, shown as "23:59".
    auto s = static_cast<int>(((since_midnight.count() % 86400) + 86400) % 86400);
    int h = s / 3600, m = (s / 60) % 60;
    // 34200 seconds gives h 9 and m 30, built as "09:30".
    return {static_cast<char>('0' + h / 10), static_cast<char>('0' + h % 10), ':',
            static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10)};
}

std::string clock_of(const date::time_zone* zone, zones::Instant t) {
    auto local = zones::instant_to_local(zone, t);
    // Local time minus its floored local day is the time since local midnight.
    return hh_mm(
        std::chrono::duration_cast<std::chrono::seconds>(local - date::floor<date::days>(local)));
}

// Indexed by availability::day_of_week, where 0 is Monday, as monday_of relies on.
const char* kDayNames[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                           "Friday", "Saturday", "Sunday"};

std::string join(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    // Puts the separator before every part except the first.
    for (const auto& p : parts) out += (out.empty() ? "" : sep) + p;
    return out;
}

std::string kind_word(const std::string& kind) {
    if (kind == "vacation") return "Vacation";
    if (kind == "sick") return "Sick leave";
    if (kind == "personal") return "Personal";
    return "Time off";
}

std::string time_off_text(const store::recommend_facts::TimeOffRow& r) {
    // A single day is shown once; a range is joined with an en dash.
    auto days = r.start_date == r.end_date ? r.start_date : r.start_date + "–" + r.end_date;
    return "On approved time off (" + kind_word(r.kind) + ") " + days;
}

std::string availability_text(const std::vector<availability::Window>& windows,
                              const date::time_zone* zone, zones::Instant start) {
    auto local = zones::instant_to_local(zone, start);
    int dow = availability::day_of_week(date::year_month_day{date::floor<date::days>(local)});
    std::vector<std::string> spans;
    for (const auto& w : windows)
        if (w.day_of_week == dow) spans.push_back(hh_mm(w.start_time) + "–" + hh_mm(w.end_time));
    // No window on that weekday at all; otherwise the day's windows are listed.
    if (spans.empty()) return std::string("Not available on ") + kDayNames[dow] + "s";
    return std::string("Outside availability: ") + kDayNames[dow] + " " + join(spans, ", ");
}

// The Monday of the organisation's week (Monday to Sunday in its zone) around `t`.
date::sys_days monday_of(const detail::OrgFacts& facts, zones::Instant t) {
    auto day = zones::local_date_of(facts.org_zone, t);
    // A Thursday has day_of_week 3, so stepping back three days gives its Monday.
    return date::sys_days{day} - date::days{availability::day_of_week(day)};
}

std::shared_ptr<const detail::WeekBookings> week_from(store::Connection& db,
                                                      const std::string& org_id,
                                                      const detail::OrgFacts& facts,
                                                      date::sys_days monday) {
    // The week runs from local midnight on Monday to local midnight on the next Monday in the
    // organisation's zone.
    return facts.week(
        db, org_id, zones::start_of_local_day(facts.org_zone, date::year_month_day{monday}),
        zones::start_of_local_day(facts.org_zone, date::year_month_day{monday + date::days{7}}));
}

// The organisation's bookings of the week around `start`.
std::shared_ptr<const detail::WeekBookings> week_of(store::Connection& db,
                                                    const std::string& org_id,
                                                    const detail::OrgFacts& facts,
                                                    zones::Instant start) {
    return week_from(db, org_id, facts, monday_of(facts, start));
}

// A booking overlapping [from, to). A shift is at most kMaxShiftHours long, so one
// overlapping `from` started at most that long before it.
bool overlaps(const detail::Booking& b, zones::Instant from, zones::Instant to) {
    // The standard overlap test is start < to and end > from. The first test only narrows it to
    // bookings that could reach from.
    return b.start >= from - std::chrono::hours{store::kMaxShiftHours} && b.start < to &&
           b.end > from;
}

// Calls `each` with every kept week (shared, so it outlives the cache's hold) that may hold a
// booking overlapping [from, to): each shift is booked in the one week it starts in.
template <typename Each>
void for_weeks_around(store::Connection& db, const std::string& org_id,
                      const detail::OrgFacts& facts, zones::Instant from, zones::Instant to,
                      Each each) {
    // The loop runs from the week kMaxShiftHours before from through the week of to's last second.
    // A shift starting Monday 00:30 therefore also reads the previous week, where a Sunday-night
    // booking may sit.
    auto last = monday_of(facts, to - std::chrono::seconds{1});
    for (auto monday = monday_of(facts, from - std::chrono::hours{store::kMaxShiftHours});
         monday <= last; monday += date::days{7})
        each(week_from(db, org_id, facts, monday));
}

// Hours the person is booked that week, this shift aside.
double hours_in(const detail::WeekBookings& week, const std::string& shift_id,
                const std::string& staff_id) {
    // A person with no bookings that week has 0 hours.
    double hours = 0;
    if (auto it = week.find(staff_id); it != week.end())
        for (const auto& b : it->second)
            if (b.shift_id != shift_id) hours += b.hours;
    return hours;
}

}  // namespace

// The organisation's facts (kept between requests while its version holds), and what this
// batch has looked up itself.
struct Batch::Facts {
    std::shared_ptr<const detail::OrgFacts> org;
    // Keyed by optional location, so shifts without one share a single entry.
    std::map<std::optional<std::string>, const date::time_zone*> zones;  // by location
};

Batch::Batch(store::Connection& db, std::string org_id)
    : db_(db), org_id_(std::move(org_id)), f_(std::make_unique<Facts>()) {
    // Loaded once at construction and held for the batch's lifetime.
    f_->org = detail::org_facts(db_, org_id_);
}

Batch::~Batch() = default;

const std::vector<store::StaffBrief>& Batch::active_staff() const {
    return f_->org->active_staff;
}

std::vector<Entry> Batch::judge(const store::ShiftRow& shift,
                                const std::vector<store::StaffBrief>& people,
                                const std::optional<Window>& moved) {
    auto& db = db_;
    const auto& org_id = org_id_;
    auto& facts = *f_->org;
    // A moved window replaces the stored times, so a proposed move is judged without saving it.
    auto start = moved ? moved->start : instant_of(shift.start_at);
    auto end = moved ? moved->end : instant_of(shift.end_at);
    const auto& org_zone_name = facts.org_zone_name;
    auto org_zone = facts.org_zone;
    // Availability is read on the wall clock where the work happens.
    auto zone_it = f_->zones.find(shift.location_id);
    if (zone_it == f_->zones.end())
        zone_it =
            f_->zones.emplace(shift.location_id, shifts::zone_for(db, org_id, shift.location_id))
                .first;
    auto zone = zone_it->second;
    auto limit = facts.limit;

    auto start_day = zones::local_date_of(org_zone, start);
    // Whole days of time off in the organisation's zone; an overnight shift touches two.
    auto last_day =
        zones::local_date_of(org_zone, end > start ? end - std::chrono::seconds{1} : end);

    auto required = shifts::required_skills_of(db, shift);
    std::vector<std::string> required_ids;
    for (const auto& r : required) required_ids.push_back(r.first);

    const auto& skills = facts.skills;
    const auto& pay = facts.pay;
    const auto& windows = facts.windows;
    static const std::set<std::string> no_skills;
    static const std::vector<rates::PayRate> no_rates;
    static const std::vector<availability::Window> no_windows;
    auto week = week_of(db, org_id, facts, start);
    // Each person's other shifts overlapping this one, earliest first.
    std::map<std::string, std::vector<const detail::Booking*>> overlapping;
    // Holds the weeks' shared pointers so the Booking pointers kept in overlapping stay valid
    // until judge returns.
    std::vector<std::shared_ptr<const detail::WeekBookings>> weeks_read;
    for_weeks_around(db, org_id, facts, start, end, [&](auto kept) {
        weeks_read.push_back(kept);
        for (const auto& [staff_id, bookings] : *kept)
            for (const auto& b : bookings)
                // A shift never overlaps itself.
                if (overlaps(b, start, end) && b.shift_id != shift.id)
                    overlapping[staff_id].push_back(&b);
    });
    std::map<std::string, std::vector<std::string>> overlaps_of;
    for (auto& [staff_id, bookings] : overlapping) {
        std::sort(
            bookings.begin(), bookings.end(),
            [](const detail::Booking* a, const detail::Booking* b) { return a->start < b->start; });
        for (const auto* b : bookings) {
            // Booking times are shown on the clock of the booking's location, else of the
            // organisation.
            auto where = zones::zone_or_utc(b->location_zone.value_or(""), org_zone_name);
            auto text = clock_of(where, b->start) + "–" + clock_of(where, b->end);
            if (b->location_name) text += " at " + *b->location_name;
            overlaps_of[staff_id].push_back(std::move(text));
        }
    }
    std::map<std::string, std::vector<std::string>> away;
    auto first_text = zones::format_date(start_day);
    auto last_text = zones::format_date(last_day);
    // A time-off range counts when it starts by the shift's last day and ends on or after its
    // first. The test compares date texts.
    for (const auto& [staff_id, rows] : facts.time_off)
        for (const auto& r : rows)
            if (r.start_date <= last_text && r.end_date >= first_text)
                away[staff_id].push_back(time_off_text(r));
    std::set<std::string> assigned;
    for (const auto& a : store::assignments::of_shift(db, org_id, shift.id))
        assigned.insert(a.staff_id);

    std::vector<Entry> out;
    out.reserve(people.size());
    for (const auto& person : people) {
        Entry e;
        e.staff_id = person.id;
        e.full_name = person.full_name;
        e.assigned = assigned.count(person.id) > 0;
        if (auto it = away.find(person.id); it != away.end()) {
            e.on_time_off = true;
            e.reasons.push_back({"time_off", join(it->second, "; ")});
        }
        if (auto it = overlaps_of.find(person.id); it != overlaps_of.end()) {
            e.has_conflict = true;
            e.reasons.push_back({"overlap", "Overlaps " + join(it->second, "; ")});
        }
        auto w_it = windows.find(person.id);
        const auto& own_windows = w_it == windows.end() ? no_windows : w_it->second;
        e.availability_status = availability::status(own_windows, zone, start, end);
        // Only "unavailable" adds a reason; any other status adds none.
        if (e.availability_status == "unavailable")
            e.reasons.push_back(
                {"outside_availability", availability_text(own_windows, zone, start)});
        auto s_it = skills.find(person.id);
        const auto& held = s_it == skills.end() ? no_skills : s_it->second;
        for (const auto& [id, name] : required) {
            if (held.count(id))
                ++e.matching_skill_count;
            else
                e.missing_skills.push_back(name);
        }
        e.required_skill_count = static_cast<int>(required.size());
        if (!e.missing_skills.empty())
            e.reasons.push_back(
                {"missing_skills", "Missing skills: " + join(e.missing_skills, ", ")});
        // With no skill required there is nothing a rate could be missing for.
        auto p_it = pay.find(person.id);
        e.has_pay_rate =
            required.empty() || rates::has_rate_for_any(p_it == pay.end() ? no_rates : p_it->second,
                                                        required_ids, start_day);
        // Excludes this shift, so an assigned person's current booking is not counted twice.
        e.hours_this_week = hours_in(*week, shift.id, person.id);

        recommend::Facts f;
        f.has_availability_records = !own_windows.empty();
        // Only "available" counts as covering; every other status counts as not.
        f.availability_covers = e.availability_status == "available";
        f.required_skill_count = e.required_skill_count;
        f.matching_skill_count = e.matching_skill_count;
        f.has_pay_rate = e.has_pay_rate;
        f.has_conflict = e.has_conflict;
        f.hours_this_week = e.hours_this_week;
        // Taken from the moved window when one is given.
        f.shift_hours = hours_between(start, end);
        f.weekly_hours_limit = limit;
        auto scored = recommend::score(f);
        e.score = scored.score;
        e.would_exceed_weekly_limit = scored.would_exceed_weekly_limit;
        e.approaching_overtime = scored.approaching_overtime;
        // With 36 booked hours, an 8-hour shift and a limit of 40, the text is "Would reach 44.0 h
        // this week (limit 40 h)".
        if (e.would_exceed_weekly_limit)
            e.reasons.push_back({"over_weekly_hours",
                                 "Would reach " + one_decimal(e.hours_this_week + f.shift_hours) +
                                     " h this week (limit " + hours_text(limit) + " h)"});
        out.push_back(std::move(e));
    }
    return out;
}

double Batch::week_hours(zones::Instant start, const std::string& shift_id,
                         const std::string& staff_id) {
    // Reads the cached week containing start, excluding shift_id's own booking.
    return hours_in(*week_of(db_, org_id_, *f_->org, start), shift_id, staff_id);
}

int Batch::held_overlapping(const std::string& staff_id, zones::Instant from, zones::Instant to) {
    int count = 0;
    // Unlike judge, excludes no shift, so a booking of the shift being asked about is counted too.
    for_weeks_around(db_, org_id_, *f_->org, from, to, [&](const auto& week) {
        if (auto it = week->find(staff_id); it != week->end())
            for (const auto& b : it->second)
                if (overlaps(b, from, to)) ++count;
    });
    return count;
}

Batch::Advisory Batch::advisory(const std::string& shift_id, zones::Instant start,
                                zones::Instant end, const std::optional<std::string>& zone_name,
                                const std::string& staff_id) {
    const auto& facts = *f_->org;
    // The zone falls back from the given name to the organisation's zone.
    auto zone = zones::zone_or_utc(zone_name.value_or(""), facts.org_zone_name);
    Advisory out;
    auto w = facts.windows.find(staff_id);
    static const std::vector<availability::Window> none;
    out.outside_availability = availability::status(w == facts.windows.end() ? none : w->second,
                                                    zone, start, end) == "unavailable";
    out.would_exceed_weekly_limit =
        policy::weekly_load(facts.limit, week_hours(start, shift_id, staff_id) +
                                             hours_between(start, end)) == policy::WeeklyLoad::over;
    return out;
}

bool Entry::has(const std::string& code) const {
    return std::any_of(reasons.begin(), reasons.end(),
                       [&](const Reason& r) { return r.code == code; });
}

Result<std::vector<Entry>> for_shift(store::Connection& db, const std::string& org_id,
                                     const std::string& shift_id,
                                     const std::optional<Window>& moved) {
    auto shift = store::shifts::find(db, org_id, shift_id);
    if (!shift) return not_found("Shift not found");
    // Checked before a Batch is built, so a bad window loads no facts. A 25-hour window is
    // refused.
    if (moved && !(moved->start < moved->end)) return invalid("end_at must be after start_at");
    if (moved && moved->end - moved->start > std::chrono::hours{store::kMaxShiftHours})
        return invalid("A shift cannot be longer than 24 hours");
    Batch batch(db, org_id);
    // Active staff are kept by name, then id, and judging keeps their order.
    return batch.judge(*shift, batch.active_staff(), moved);
}

Result<Entry> of_person(store::Connection& db, const std::string& org_id,
                        const std::string& shift_id, const std::string& staff_id) {
    auto shift = store::shifts::find(db, org_id, shift_id);
    if (!shift) return not_found("Shift not found");
    auto person = store::shift_people::staff(db, org_id, staff_id);
    if (!person) return not_found("Staff member not found");
    // One person in gives exactly one Entry, which front returns.
    return Batch(db, org_id).judge(*shift, {*person}).front();
}

bool may_pick_up(const Entry& e) {
    // Availability, pay rate and weekly hours do not block a pickup; only these three reasons do.
    return !e.has("missing_skills") && !e.has("overlap") && !e.has("time_off");
}

}  // namespace rotaly::eligibility
