#include "domain/eligibility_facts.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "store/actor.hpp"
#include "store/version_store.hpp"
#include "util/result.hpp"

namespace rotaly::eligibility::detail {

namespace {

// Organisations kept at once, and weeks of bookings kept per organisation; past either the
// least recently used organisation, or every week, is dropped.
constexpr std::size_t kMaxOrgs = 16;
constexpr std::size_t kMaxWeeks = 26;

zones::Instant instant_of(const std::string& text) {
    auto t = zones::parse_instant(text);
    if (!t) throw Failure(invalid("Stored shift time is unreadable: " + text));
    return *t;
}

std::shared_ptr<OrgFacts> read_facts(store::Connection& db, const std::string& org_id) {
    auto f = std::make_shared<OrgFacts>();
    f->org_zone_name = store::shift_people::org_zone(db, org_id);
    f->org_zone = zones::zone_or_utc("", f->org_zone_name);
    f->limit = store::shift_policy::of_org(db, org_id).weekly_hours_limit;
    for (auto& [staff_id, held] : store::recommend_facts::skills_by_staff(db, org_id))
        f->skills.emplace(staff_id, std::move(held));
    for (const auto& r : store::recommend_facts::pay_rates(db, org_id))
        if (auto d = zones::parse_date(r.effective_date))
            f->pay[r.staff_id].push_back({r.skill_id, r.rate, *d});
    for (const auto& w : store::recommend_facts::availability(db, org_id)) {
        auto a = zones::parse_time_of_day(w.start_time);
        auto b = zones::parse_time_of_day(w.end_time);
        if (a && b) f->windows[w.staff_id].push_back({w.day_of_week, *a, *b});
    }
    f->active_staff = store::shift_people::active_staff(db, org_id);
    // Ordered here once, by the bytes of the name, so answers are in the same order on both
    // engines whatever the database's collation, and judging keeps that order.
    std::stable_sort(f->active_staff.begin(), f->active_staff.end(),
                     [](const store::StaffBrief& a, const store::StaffBrief& b) {
                         if (a.full_name != b.full_name) return a.full_name < b.full_name;
                         return a.id < b.id;
                     });
    for (auto& r : store::recommend_facts::approved_time_off(db, org_id))
        f->time_off[r.staff_id].push_back(std::move(r));
    return f;
}

struct Kept {
    store::org_versions::Stamp stamp;
    std::shared_ptr<const OrgFacts> facts;
    std::uint64_t used = 0;
};

struct Cache {
    std::mutex mutex;
    std::map<std::string, Kept> by_org;
    std::uint64_t clock = 0;
};

Cache& cache() {
    static Cache c;
    return c;
}

}  // namespace

std::shared_ptr<const WeekBookings> OrgFacts::week(store::Connection& db, const std::string& org_id,
                                                   zones::Instant from, zones::Instant to) const {
    {
        std::lock_guard lock(weeks_mutex_);
        if (auto it = weeks_.find(from); it != weeks_.end()) return it->second;
    }
    auto out = std::make_shared<WeekBookings>();
    // Counted in the week it starts.
    for (const auto& b : store::recommend_facts::booked_starting(
             db, org_id, zones::format_instant(from), zones::format_instant(to))) {
        auto bs = instant_of(b.start_at);
        auto be = instant_of(b.end_at);
        (*out)[b.staff_id].push_back({b.shift_id, bs, be,
                                      std::chrono::duration<double>(be - bs).count() / 3600.0,
                                      b.location_name, b.location_zone});
    }
    std::lock_guard lock(weeks_mutex_);
    if (weeks_.size() >= kMaxWeeks) weeks_.clear();
    return weeks_.emplace(from, std::move(out)).first->second;
}

std::shared_ptr<const OrgFacts> org_facts(store::Connection& db, const std::string& org_id) {
    if (!store::current_write_id().empty()) return read_facts(db, org_id);
    // The version first: facts read after it are at least as new, so a write landing in
    // between only costs a second read on the next request.
    auto stamp = store::org_versions::stamp(db, org_id);
    if (!stamp) return read_facts(db, org_id);
    auto& c = cache();
    {
        std::lock_guard lock(c.mutex);
        if (auto it = c.by_org.find(org_id); it != c.by_org.end() && it->second.stamp == *stamp) {
            it->second.used = ++c.clock;
            return it->second.facts;
        }
    }
    std::shared_ptr<const OrgFacts> facts = read_facts(db, org_id);
    std::lock_guard lock(c.mutex);
    if (c.by_org.size() >= kMaxOrgs && !c.by_org.count(org_id)) {
        auto oldest = c.by_org.begin();
        for (auto it = c.by_org.begin(); it != c.by_org.end(); ++it)
            if (it->second.used < oldest->second.used) oldest = it;
        c.by_org.erase(oldest);
    }
    c.by_org[org_id] = Kept{*stamp, facts, ++c.clock};
    return facts;
}

}  // namespace rotaly::eligibility::detail
