// The demo's requests, made through the same rules staff and managers use, around today:
// swaps awaiting a colleague and awaiting a manager (one offered to nobody), an open shift
// with two rival claims, a claim flagged both outside availability and over the weekly
// limit, time off holding one and three shifts, and decided history of every state. The
// staff page's demo sign-in (the first staff member) has an offer to answer and an open
// shift to claim.

#include <date/tz.h>

#include <functional>
#include <set>
#include <tuple>

#include "demo/seed.hpp"
#include "domain/eligibility.hpp"
#include "domain/requests.hpp"
#include "domain/shifts.hpp"
#include "domain/timezone_math.hpp"
#include "store/accounts_store.hpp"
#include "store/requests_store.hpp"
#include "store/shift_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::demo {

namespace {

using std::chrono::hours;

struct RequestPlanner {
    SeedContext& ctx;
    Member manager;
    const date::time_zone* zone;  // the first location's (the organisation's)
    date::year_month_day today;

    const std::string& org_id() const { return ctx.org.org_id; }

    zones::Instant local(int day_offset, int hour) const {
        auto day = date::local_days{today} + date::days{day_offset};
        return zones::local_to_instant(zone, zones::LocalTime{day} + hours{hour});
    }
    std::string day_text(int offset) const {
        return zones::format_date(date::year_month_day{date::sys_days{today} + date::days{offset}});
    }

    // A published shift at the first location, with the given people (none: open for pickup).
    store::ShiftRow shift(int day_offset, int hour, int length,
                          const std::vector<std::string>& people, std::size_t type = 2,
                          std::size_t client = 0) {
        store::ShiftRow s;
        s.id = new_id();
        s.org_id = org_id();
        s.start_at = zones::format_instant(local(day_offset, hour));
        s.end_at = zones::format_instant(local(day_offset, hour) + hours{length});
        s.status = "published";
        s.location_id = ctx.org.location_ids[0];
        s.service_type_id = ctx.org.service_type_ids[type % ctx.org.service_type_ids.size()];
        s.client_id = ctx.org.client_ids[client % ctx.org.client_ids.size()];
        s.open_for_pickup = people.empty();
        s.created_at = s.updated_at = now_iso();
        store::shifts::insert(ctx.db, s);
        for (const auto& p : people) store::assignments::add(ctx.db, org_id(), s.id, p);
        return s;
    }

    // People who could pick the shift up (no overlap, time off or missing skill), in the
    // order of the staff list, without those excluded; `keep` narrows further.
    std::vector<std::string> able(const store::ShiftRow& s, const std::set<std::string>& exclude,
                                  const std::function<bool(const eligibility::Entry&)>& keep = {}) {
        std::vector<std::string> out;
        auto entries = eligibility::for_shift(ctx.db, org_id(), s.id);
        if (!entries) return out;
        for (const auto& e : entries.value())
            if (!e.assigned && !exclude.count(e.staff_id) && eligibility::may_pick_up(e) &&
                (!keep || keep(e)))
                out.push_back(e.staff_id);
        return out;
    }

    // A published shift `day_offset` ahead held by someone free then; answers the shift and
    // its holder ("" when nobody was free).
    std::pair<store::ShiftRow, std::string> held(int day_offset, int hour,
                                                 const std::set<std::string>& exclude) {
        auto s = shift(day_offset, hour, 4, {});
        auto people = able(s, exclude);
        s.open_for_pickup = false;
        store::shifts::update(ctx.db, s);
        if (people.empty()) return {s, ""};
        store::assignments::add(ctx.db, org_id(), s.id, people.front());
        return {s, people.front()};
    }

    // Tells the request's times as they happened: made `made` hours ago, answered by the
    // colleague `answered` and decided `decided` hours ago (times it never had stay empty).
    void happened(store::requests::Kind kind, const std::string& id, double made,
                  double answered = 0, double decided = 0) const {
        if (id.empty()) return;
        auto ago = [](double h) {
            return zones::format_instant(zones::now() -
                                         std::chrono::seconds{static_cast<long long>(h * 3600)});
        };
        store::requests::set_times(ctx.db, org_id(), kind, id, ago(made), ago(answered),
                                   ago(decided));
    }

    int held_count(const std::string& staff_id, int from_offset, int to_offset) {
        return static_cast<int>(
            store::requests::held_between(ctx.db, org_id(), staff_id,
                                          zones::format_instant(local(from_offset, 0)),
                                          zones::format_instant(local(to_offset + 1, 0)))
                .size());
    }
};

void seed_swaps(RequestPlanner& p, const std::string& amelia) {
    auto& db = p.ctx.db;
    const auto& m = p.manager;
    auto swap = [&](int day, int hour, bool named, const std::set<std::string>& exclude,
                    const std::optional<std::string>& to,
                    const char* note) -> std::optional<store::requests::SwapRow> {
        auto [s, holder] = p.held(day, hour, exclude);
        if (holder.empty()) return std::nullopt;
        std::optional<std::string> target = to;
        if (named && !target) {
            std::set<std::string> skip = exclude;
            skip.insert(holder);
            auto colleagues = p.able(s, skip);
            if (colleagues.empty()) return std::nullopt;
            target = colleagues.front();
        }
        requests::swaps::NewSwap in{s.id, named ? target : std::nullopt,
                                    note ? std::optional<std::string>(note) : std::nullopt};
        auto made = requests::swaps::submit(db, m, holder, in);
        if (!made) return std::nullopt;
        return made.value();
    };
    using store::requests::Kind;
    // Offered to the demo sign-in, awaiting her answer.
    if (auto w =
            swap(2, 15, true, {amelia}, amelia, "School pick-up that afternoon - could you cover?"))
        p.happened(Kind::swap, w->id, 5.2);
    // Accepted by the colleague, awaiting a manager.
    if (auto w = swap(3, 14, true, {amelia}, std::nullopt, "Dentist appointment")) {
        (void)requests::swaps::accept(db, m, w->target_staff_id, w->id);
        p.happened(Kind::swap, w->id, 49.5, 26.3);
    }
    // Offered to nobody in particular.
    if (auto w =
            swap(4, 16, false, {amelia}, std::nullopt, "Anyone free? Happy to swap for a weekend."))
        p.happened(Kind::swap, w->id, 20.7);
    // Accepted by the first colleague who answered an open offer.
    if (auto w = swap(5, 13, false, {amelia}, std::nullopt, nullptr)) {
        if (auto s = store::shifts::find(db, p.org_id(), w->shift.shift_id)) {
            auto takers = p.able(*s, {amelia, w->requester_staff_id});
            if (!takers.empty()) (void)requests::swaps::accept(db, m, takers.front(), w->id);
        }
        p.happened(Kind::swap, w->id, 70.1, 44.8);
    }
    // History: declined by the colleague, approved, rejected, withdrawn.
    if (auto w = swap(6, 14, true, {amelia}, std::nullopt, "Car in for a service")) {
        (void)requests::swaps::decline(db, m, w->target_staff_id, w->id);
        p.happened(Kind::swap, w->id, 98.4, 75.2);
    }
    if (auto w = swap(7, 15, true, {amelia}, std::nullopt, "Family wedding")) {
        (void)requests::swaps::accept(db, m, w->target_staff_id, w->id);
        (void)requests::swaps::approve(db, m, w->id);
        p.happened(Kind::swap, w->id, 141.6, 118.9, 95.4);
    }
    if (auto w = swap(8, 14, true, {amelia}, std::nullopt, "Would rather keep mornings")) {
        (void)requests::swaps::reject(db, m, w->id);
        p.happened(Kind::swap, w->id, 122.3, 0, 100.1);
    }
    if (auto w = swap(9, 16, true, {amelia}, std::nullopt, nullptr)) {
        (void)requests::swaps::cancel(db, m, std::nullopt, w->id);
        p.happened(Kind::swap, w->id, 80.6, 0, 52.2);
    }
}

void seed_claims(RequestPlanner& p, const std::string& amelia) {
    auto& db = p.ctx.db;
    const auto& m = p.manager;
    auto claim = [&](const store::ShiftRow& s, const std::string& who, const char* note) {
        auto c = requests::claims::submit(db, m, who, s.id,
                                          note ? std::optional<std::string>(note) : std::nullopt);
        return c ? c.value().id : std::string();
    };
    using store::requests::Kind;
    // An open shift with two rival claims.
    auto rivals = p.shift(3, 15, 4, {}, 1, 2);
    auto people = p.able(rivals, {amelia});
    for (std::size_t i = 0; i < people.size() && i < 2; ++i)
        p.happened(Kind::claim,
                   claim(rivals, people[i], i == 0 ? "I know this client well" : nullptr),
                   i == 0 ? 30.4 : 9.1);

    // A claim outside the person's availability that would take them past the weekly limit:
    // a Friday of next week, after a heavy week of long days.
    int weekday = static_cast<int>(date::weekday{date::sys_days{p.today}}.iso_encoding());
    int monday = 8 - weekday;  // next week's Monday, 1 to 7 days ahead
    auto heavy = p.shift(monday + 4, 8, 10, {}, 4, 3);
    auto flagged = p.able(
        heavy, {amelia}, [](const eligibility::Entry& e) { return e.has("outside_availability"); });
    if (!flagged.empty()) {
        const auto& who = flagged.front();
        for (int d : {0, 1, 2, 3, 5}) {
            auto entry = eligibility::of_person(db, p.org_id(), heavy.id, who);
            if (!entry || entry.value().would_exceed_weekly_limit) break;
            if (p.held_count(who, monday + d, monday + d) > 0) continue;
            auto extra = p.shift(monday + d, 6, 12, {who}, 5, static_cast<std::size_t>(d));
            extra.notes = "Long day covering a colleague's leave";
            store::shifts::update(db, extra);
        }
        p.happened(Kind::claim, claim(heavy, who, "Extra hours would help this month"), 14.6);
    }

    // An open shift the demo sign-in may claim, left for her.
    for (int d = 5; d < 12; ++d) {
        auto mine = p.shift(d, 14, 4, {}, 2, static_cast<std::size_t>(d));
        if (!p.able(mine, {}, [&](const eligibility::Entry& e) {
                  return e.staff_id == amelia;
              }).empty())
            break;
        store::shifts::remove(db, p.org_id(), mine.id);  // not one she could take
    }

    // History: approved (its rival declined), declined, withdrawn, expired.
    auto taken = p.shift(6, 9, 4, {}, 2, 5);
    auto takers = p.able(taken, {amelia});
    if (takers.size() >= 2) {
        auto won = claim(taken, takers[0], nullptr);
        auto lost = claim(taken, takers[1], "Can do if needed");
        (void)requests::claims::approve(db, m, won);
        p.happened(Kind::claim, won, 97.3, 0, 50.8);
        p.happened(Kind::claim, lost, 73.9, 0, 50.8);
    }
    auto turned = p.shift(7, 10, 4, {}, 2, 6);
    if (auto who = p.able(turned, {amelia}); !who.empty()) {
        auto id = claim(turned, who.front(), nullptr);
        (void)requests::claims::decline(db, m, id);
        p.happened(Kind::claim, id, 121.5, 0, 99.2);
    }
    auto withdrawn = p.shift(8, 11, 4, {}, 2, 7);
    if (auto who = p.able(withdrawn, {amelia}); !who.empty()) {
        auto id = claim(withdrawn, who.front(), nullptr);
        (void)requests::claims::cancel(db, m, std::nullopt, id);
        p.happened(Kind::claim, id, 66.2, 0, 59.7);
    }
    // A claim nobody decided before its shift began: the shift now lies behind us.
    auto missed = p.shift(1, 12, 3, {}, 2, 8);
    if (auto who = p.able(missed, {amelia}); !who.empty()) {
        auto id = claim(missed, who.front(), nullptr);
        missed.start_at = zones::format_instant(p.local(-1, 12));
        missed.end_at = zones::format_instant(p.local(-1, 15));
        store::shifts::update(db, missed);
        if (!id.empty()) requests::claims::expire_started(db);
        // Made three days ago; it expired as the shift began.
        auto began = std::chrono::duration<double>(zones::now() - p.local(-1, 12)).count() / 3600;
        p.happened(Kind::claim, id, 71.4, 0, began);
    }
}

void seed_time_off(RequestPlanner& p, const std::string& amelia) {
    auto& db = p.ctx.db;
    const auto& m = p.manager;
    auto ask = [&](const std::string& who, int from, int to, const char* kind,
                   const char* reason) -> std::string {
        requests::time_off::NewTimeOff in{
            p.day_text(from), p.day_text(to), kind,
            reason ? std::optional<std::string>(reason) : std::nullopt};
        auto r = requests::time_off::submit(db, m, who, in);
        return r ? r.value().id : std::string();
    };
    using store::requests::Kind;
    std::set<std::string> used{amelia};
    // Amelia asks for next Friday off (the bell's demo notification says so).
    int friday =
        (5 - static_cast<int>(date::weekday{date::sys_days{p.today}}.iso_encoding()) + 7) % 7;
    p.happened(Kind::time_off,
               ask(amelia, friday == 0 ? 7 : friday, friday == 0 ? 7 : friday, "personal",
                   "My sister's graduation"),
               45.3);

    // Pending requests over one and over three shifts the person still holds.
    auto find_range = [&](int wanted, int max_len) -> std::tuple<std::string, int, int> {
        for (const auto& person : p.ctx.org.staff_ids) {
            if (used.count(person)) continue;
            for (int from = 3; from < 15; ++from)
                for (int len = 1; len <= max_len; ++len)
                    if (p.held_count(person, from, from + len - 1) == wanted)
                        return {person, from, from + len - 1};
        }
        return {"", 0, 0};
    };
    if (auto [who, from, to] = find_range(1, 1); !who.empty()) {
        p.happened(Kind::time_off, ask(who, from, to, "sick", "Minor surgery"), 7.8);
        used.insert(who);
    }
    if (auto [who, from, to] = find_range(3, 5); !who.empty()) {
        p.happened(Kind::time_off,
                   ask(who, from, to, "vacation", "Trip to the coast booked months ago"), 74.2);
        used.insert(who);
    }
    // History: approved, declined, withdrawn.
    std::vector<std::string> rest;
    for (const auto& person : p.ctx.org.staff_ids)
        if (!used.count(person)) rest.push_back(person);
    if (rest.size() >= 3) {
        auto approved = ask(rest[0], 20, 24, "vacation", "Summer holiday");
        (void)requests::time_off::approve(db, m, approved, std::string("Enjoy the break"));
        auto declined = ask(rest[1], 16, 16, "other", "Moving house");
        (void)requests::time_off::decline(
            db, m, declined, std::string("We are short that day - can you pick another date?"));
        auto withdrawn = ask(rest[2], 26, 27, "personal", nullptr);
        (void)requests::time_off::cancel(db, m, std::nullopt, withdrawn);
        p.happened(Kind::time_off, approved, 218.5, 0, 169.9);
        p.happened(Kind::time_off, declined, 146.1, 0, 122.6);
        p.happened(Kind::time_off, withdrawn, 243.7, 0, 194.4);
    }
}

}  // namespace

void seed_demo_requests(SeedContext& ctx) {
    const auto& org = ctx.org;
    if (org.staff_ids.size() < 6 || org.location_ids.empty() || org.client_ids.empty() ||
        org.service_type_ids.empty())
        return;
    Member manager;
    manager.id = org.manager_id;
    manager.org_id = org.org_id;
    manager.role = "manager";
    if (auto u = store::users::find(ctx.db, org.org_id, org.manager_id))
        manager.full_name = u->full_name;
    auto zone = shifts::zone_for(ctx.db, org.org_id, org.location_ids[0]);
    RequestPlanner p{ctx, manager, zone, zones::local_date_of(zone, zones::now())};
    const std::string& amelia = org.staff_ids[0];  // the staff page's demo sign-in
    seed_swaps(p, amelia);
    seed_claims(p, amelia);
    seed_time_off(p, amelia);
}

}  // namespace rotaly::demo
