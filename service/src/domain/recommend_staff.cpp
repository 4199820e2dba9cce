#include "domain/recommend_staff.hpp"

#include <date/tz.h>

#include <algorithm>
#include <map>

#include "domain/availability.hpp"
#include "domain/rates.hpp"
#include "domain/recommend.hpp"
#include "domain/shifts.hpp"
#include "store/recommend_store.hpp"
#include "store/shift_store.hpp"

namespace rotaly::recommend {

namespace {

zones::Instant instant_of(const std::string& text) {
    auto t = zones::parse_instant(text);
    if (!t) throw Failure(invalid("Stored shift time is unreadable: " + text));
    return *t;
}

double hours_between(zones::Instant a, zones::Instant b) {
    return std::chrono::duration<double>(b - a).count() / 3600.0;
}

}  // namespace

Result<std::vector<Candidate>> for_shift(store::Connection& db, const Member& who,
                                         const std::string& shift_id) {
    auto shift = store::shifts::find(db, who.org_id, shift_id);
    if (!shift) return not_found("Shift not found");
    auto start = instant_of(shift->start_at);
    auto end = instant_of(shift->end_at);
    auto zone = shifts::zone_for(db, who.org_id, shift->location_id);
    auto org_zone = zones::zone_or_utc("", store::shift_people::org_zone(db, who.org_id));
    auto limit = store::shift_policy::of_org(db, who.org_id).weekly_hours_limit;

    // The week is Monday to Sunday in the organisation's zone, around the shift's start.
    auto start_day = zones::local_date_of(org_zone, start);
    auto monday = date::sys_days{start_day} - date::days{availability::day_of_week(start_day)};
    auto week_from = zones::start_of_local_day(org_zone, date::year_month_day{monday});
    auto week_to =
        zones::start_of_local_day(org_zone, date::year_month_day{monday + date::days{7}});

    auto required = shifts::required_skills_of(db, *shift);
    std::vector<std::string> required_ids;
    for (const auto& r : required) required_ids.push_back(r.first);

    auto skills = store::recommend_facts::skills_by_staff(db, who.org_id);
    std::map<std::string, std::vector<rates::PayRate>> pay;
    for (const auto& r : store::recommend_facts::pay_rates(db, who.org_id))
        if (auto d = zones::parse_date(r.effective_date))
            pay[r.staff_id].push_back({r.skill_id, r.rate, *d});
    std::map<std::string, std::vector<availability::Window>> windows;
    for (const auto& w : store::recommend_facts::availability(db, who.org_id)) {
        auto a = zones::parse_time_of_day(w.start_time);
        auto b = zones::parse_time_of_day(w.end_time);
        if (a && b) windows[w.staff_id].push_back({w.day_of_week, *a, *b});
    }
    std::map<std::string, double> week_hours;
    for (const auto& b : store::recommend_facts::booked(
             db, who.org_id, zones::format_instant(week_from), zones::format_instant(week_to))) {
        if (b.shift_id == shift_id) continue;
        auto bs = instant_of(b.start_at);
        if (bs < week_from || bs >= week_to) continue;  // counted in the week it starts
        week_hours[b.staff_id] += hours_between(bs, instant_of(b.end_at));
    }
    std::set<std::string> conflicted;
    for (const auto& b :
         store::recommend_facts::booked(db, who.org_id, shift->start_at, shift->end_at))
        if (b.shift_id != shift_id) conflicted.insert(b.staff_id);
    auto away = store::recommend_facts::on_time_off(db, who.org_id, zones::format_date(start_day));
    std::set<std::string> assigned;
    for (const auto& a : store::assignments::of_shift(db, who.org_id, shift_id))
        assigned.insert(a.staff_id);

    std::vector<Candidate> out;
    for (const auto& person : store::shift_people::active_staff(db, who.org_id)) {
        if (assigned.count(person.id) || away.count(person.id)) continue;
        Candidate c;
        c.staff_id = person.id;
        c.full_name = person.full_name;
        const auto& held = skills[person.id];
        for (const auto& [id, name] : required) {
            if (held.count(id))
                ++c.matching_skill_count;
            else
                c.missing_skills.push_back(name);
        }
        c.required_skill_count = static_cast<int>(required.size());
        // With no skill required there is nothing a rate could be missing for.
        c.has_pay_rate =
            required.empty() || rates::has_rate_for_any(pay[person.id], required_ids, start_day);
        const auto& own_windows = windows[person.id];
        c.availability_status = availability::status(own_windows, zone, start, end);
        c.has_conflict = conflicted.count(person.id) > 0;
        c.hours_this_week = week_hours[person.id];

        Facts f;
        f.has_availability_records = !own_windows.empty();
        f.availability_covers = c.availability_status == "available";
        f.required_skill_count = c.required_skill_count;
        f.matching_skill_count = c.matching_skill_count;
        f.has_pay_rate = c.has_pay_rate;
        f.has_conflict = c.has_conflict;
        f.hours_this_week = c.hours_this_week;
        f.shift_hours = hours_between(start, end);
        f.weekly_hours_limit = limit;
        auto scored = score(f);
        c.score = scored.score;
        c.would_exceed_weekly_limit = scored.would_exceed_weekly_limit;
        c.approaching_overtime = scored.approaching_overtime;
        out.push_back(std::move(c));
    }
    std::stable_sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.full_name < b.full_name;
    });
    return out;
}

}  // namespace rotaly::recommend
