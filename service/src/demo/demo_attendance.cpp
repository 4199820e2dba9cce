// The demo's attendance, relative to now: people on the clock on the shifts running now
// (mostly from their phones, one entered by a manager, one on a break), one person late, a
// shift ready for the first mobile login to clock in to, a pending missed shift with the
// person's explanation, decided flags and a corrected punch. A later --demo start renews a
// stale scene: punches still open on shifts that have ended are closed at the shift's end
// and the live part is built again around the new now.

#include <algorithm>
#include <set>

#include "app/app.hpp"
#include "demo/seed.hpp"
#include "domain/attendance.hpp"
#include "domain/audit.hpp"
#include "domain/shifts.hpp"
#include "domain/timezone_math.hpp"
#include "store/accounts_store.hpp"
#include "store/actor.hpp"
#include "store/attendance_store.hpp"
#include "store/reference_store.hpp"
#include "store/shift_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::demo {

namespace {

namespace att = store::attendance;
using std::chrono::hours;
using std::chrono::minutes;

struct Scene {
    store::Connection& db;
    std::string org_id;
    Member manager;
    std::vector<std::string> staff;  // active staff; [0] has a mobile login
    std::vector<store::LocationRow> fenced;
    zones::Instant now = zones::now();
    int phone = 0;

    std::string at(zones::Instant t) const { return zones::format_instant(t); }

    att::PunchRow punch(const std::string& shift_id, const std::string& staff_id,
                        const std::string& type, zones::Instant t,
                        const std::optional<store::LocationRow>& where, bool manual) {
        att::PunchRow p;
        p.id = new_id();
        p.org_id = org_id;
        p.shift_id = shift_id;
        p.staff_id = staff_id;
        p.event_type = type;
        p.occurred_at = at(t);
        p.created_at = now_iso();
        if (manual) {
            p.source = "manual";
            p.entered_by = manager.id;
        } else {
            p.source = "mobile";
            p.device_id = "demo-phone-" + std::to_string(++phone);
            if (where && where->latitude && where->longitude) {
                // A few metres off the centre, as a phone reads it.
                p.latitude = *where->latitude + 0.0002 * (phone % 3);
                p.longitude = *where->longitude - 0.0002 * (phone % 2);
            }
        }
        att::insert(db, p);
        return p;
    }

    // Whether the person has no shift and no punch from half an hour before `start` to half an
    // hour after `end`, so a shift added there neither overlaps nor ends under another's punches.
    bool free(const std::string& staff_id, zones::Instant start, zones::Instant end) {
        auto from = at(start - minutes{30});
        auto to = at(end + minutes{30});
        if (!att::shifts_of_staff(db, org_id, staff_id, from, to).empty()) return false;
        for (const auto& p : att::of_staff_from(db, org_id, staff_id, from))
            if (p.occurred_at < to) return false;
        return true;
    }

    store::ShiftRow shift(const store::LocationRow& where, zones::Instant start, zones::Instant end,
                          const std::string& status, const std::string& staff_id) {
        store::ShiftRow s;
        s.id = new_id();
        s.org_id = org_id;
        s.start_at = at(start);
        s.end_at = at(end);
        s.status = status;
        s.location_id = where.id;
        s.created_at = s.updated_at = now_iso();
        store::shifts::insert(db, s);
        store::assignments::add(db, org_id, s.id, staff_id);
        return s;
    }
};

std::optional<Scene> scene_of(store::Connection& db, const std::string& org_id) {
    auto manager = store::users::find_by_email(db, "manager@demo.rotaly.test");
    if (!manager || manager->org_id != org_id) return std::nullopt;
    Scene sc{db, org_id, {}, {}, {}};
    sc.manager.id = manager->id;
    sc.manager.org_id = org_id;
    sc.manager.full_name = manager->full_name;
    sc.manager.role = "manager";
    for (const auto& s : store::shift_people::active_staff(db, org_id)) sc.staff.push_back(s.id);
    // The first person with a mobile login goes first: their shift is the one to clock in to.
    for (const auto& s : store::staff::list(db, org_id))
        if (s.active && s.user_id) {
            auto it = std::find(sc.staff.begin(), sc.staff.end(), s.id);
            if (it != sc.staff.end()) std::rotate(sc.staff.begin(), it, it + 1);
            break;
        }
    for (const auto& l : store::locations::list(db, org_id))
        if (l.active && l.latitude && l.longitude) sc.fenced.push_back(l);
    if (sc.staff.size() < 12 || sc.fenced.empty()) return std::nullopt;
    return sc;
}

// Closes punches left open on shifts that have ended, at the shift's end.
void close_old_punches(Scene& sc) {
    for (const auto& staff_id : sc.staff) {
        auto last = att::of_staff_from(sc.db, sc.org_id, staff_id, sc.at(sc.now - hours{24 * 30}));
        if (last.empty()) continue;
        const auto& p = last.back();
        if (attendance::state_after(p.event_type) == attendance::ClockState::out || !p.shift_id)
            continue;
        auto s = att::shift_brief(sc.db, sc.org_id, *p.shift_id);
        if (!s || *zones::parse_instant(s->end_at) > sc.now) continue;
        sc.punch(s->id, staff_id, attendance::clock_out, *zones::parse_instant(s->end_at),
                 std::nullopt, p.device_id == std::nullopt);
        attendance::settle(sc.db, sc.org_id, s->id);
    }
}

// The live part: people clocked in on the shifts running now, one late, one shift ready to
// clock in to from the staff clock.
void build_live(Scene& sc) {
    const auto& home = sc.fenced[0];
    // Everyone on a shift running now is on the clock, except the one who is late.
    std::set<std::string> busy;
    int n = 0;
    bool had_break = false;
    auto running = att::late(sc.db, sc.org_id, sc.at(sc.now), sc.at(sc.now), std::nullopt);
    for (const auto& r : running) {
        if (busy.count(r.staff_id)) continue;
        busy.insert(r.staff_id);
        auto start = *zones::parse_instant(r.start_at);
        auto s = att::shift_brief(sc.db, sc.org_id, r.shift_id);
        std::optional<store::LocationRow> where;
        for (const auto& l : sc.fenced)
            if (s && s->location_id == l.id) where = l;
        auto in = start + minutes{(n * 7) % 11 - 4};
        if (in > sc.now) in = sc.now - minutes{1};
        sc.punch(r.shift_id, r.staff_id, "clock_in", in, where, n == 1);
        if (n == 2) {
            auto pause = std::max(in + minutes{1}, sc.now - minutes{12});
            if (pause < sc.now) {
                sc.punch(r.shift_id, r.staff_id, "break_start", pause, where, false);
                had_break = true;
            }
        }
        attendance::settle(sc.db, sc.org_id, r.shift_id);
        ++n;
    }
    // Fill the board when few shifts happen to run now: a morning of visits at the office.
    for (std::size_t i = 4; (n < 5 || !had_break) && i < sc.staff.size(); ++i) {
        auto start = sc.now - hours{1 + n % 3} - minutes{10 * n};
        auto end = sc.now + hours{2 + n % 2};
        if (busy.count(sc.staff[i]) || !sc.free(sc.staff[i], start, end)) continue;
        busy.insert(sc.staff[i]);
        auto s = sc.shift(home, start, end, "published", sc.staff[i]);
        sc.punch(s.id, sc.staff[i], "clock_in", start + minutes{n % 4}, home, n == 1);
        if (!had_break && n >= 2) {
            sc.punch(s.id, sc.staff[i], "break_start", sc.now - minutes{12}, home, false);
            had_break = true;
        }
        attendance::settle(sc.db, sc.org_id, s.id);
        ++n;
    }
    // Late: started 25 minutes ago, nobody clocked in.
    for (std::size_t i = 10; i < sc.staff.size(); ++i) {
        if (busy.count(sc.staff[i]) ||
            !sc.free(sc.staff[i], sc.now - minutes{25}, sc.now + hours{3}))
            continue;
        busy.insert(sc.staff[i]);
        sc.shift(home, sc.now - minutes{25}, sc.now + hours{3}, "published", sc.staff[i]);
        break;
    }
    // The first mobile login's next shift, at the office, starting in half an hour.
    sc.shift(home, sc.now + minutes{30}, sc.now + hours{4}, "published", sc.staff[0]);
    att::set_scene_built(sc.db, sc.org_id, now_iso());
}

// The review queue: a pending missed shift with an explanation, three decided flags, and a
// corrected punch on yesterday's shift.
void build_history(Scene& sc) {
    const auto& home = sc.fenced[0];
    const auto& other = sc.fenced.size() > 1 ? sc.fenced[1] : home;
    auto yesterday = sc.now - hours{24};
    // Pending, explained.
    auto missed =
        sc.shift(other, yesterday - hours{3}, yesterday + hours{1}, "missed", sc.staff[5]);
    store::no_shows::flag(sc.db, sc.org_id, missed.id, sc.staff[5], "auto", std::nullopt,
                          std::nullopt);
    if (auto f = att::flag_of(sc.db, sc.org_id, missed.id, sc.staff[5]))
        att::explain_flag(sc.db, sc.org_id, f->id, "transport",
                          "The 7:40 bus never came and I couldn't get through to the office.");
    // Decided: unexcused, excused, worked.
    struct Decided {
        std::size_t staff;
        int days_back;
        const char* outcome;
        const char* note;
        const char* code;
    };
    for (const auto& d :
         {Decided{6, 3, "unexcused", "Second missed visit this month; spoke to them.", nullptr},
          Decided{7, 4, "excused", "Sick note received.", "sick"},
          Decided{8, 5, "worked", "Phone died; client confirmed the visit.",
                  "forgot_to_clock_in"}}) {
        auto day = sc.now - hours{24 * d.days_back};
        auto s = sc.shift(home, day - hours{4}, day,
                          d.outcome == std::string("worked") ? "completed" : "missed",
                          sc.staff[d.staff]);
        store::no_shows::flag(sc.db, sc.org_id, s.id, sc.staff[d.staff], "auto", std::nullopt,
                              std::nullopt);
        auto f = att::flag_of(sc.db, sc.org_id, s.id, sc.staff[d.staff]);
        if (!f) continue;
        if (d.code) att::explain_flag(sc.db, sc.org_id, f->id, d.code, std::nullopt);
        att::resolve_flag(sc.db, sc.org_id, f->id, d.outcome, sc.manager.id, d.note);
    }
    // A corrected punch: the clock-in a phone recorded late, set back to the real start.
    auto start = yesterday - hours{6};
    auto worked = sc.shift(home, start, start + hours{4}, "completed", sc.staff[9]);
    auto in = sc.punch(worked.id, sc.staff[9], "clock_in", start + minutes{14}, home, false);
    sc.punch(worked.id, sc.staff[9], attendance::clock_out, start + hours{4} + minutes{3}, home,
             false);
    auto before = attendance::punch_json(*att::find(sc.db, sc.org_id, in.id));
    att::set_time(sc.db, sc.org_id, in.id, sc.at(start), in.occurred_at, sc.manager.id);
    audit::record(sc.db, sc.org_id, &sc.manager, "clock_event_adjusted", "clock_events", in.id,
                  before, attendance::punch_json(*att::find(sc.db, sc.org_id, in.id)));
}

}  // namespace

void seed_demo_attendance(SeedContext& ctx) {
    // Break tracking on, so the demo can show someone on a break.
    auto settings = store::settings::get(ctx.db, ctx.org.org_id);
    store::settings::set_work(ctx.db, ctx.org.org_id, settings.weekly_hours_limit,
                              settings.overtime_multiplier, true);
    auto sc = scene_of(ctx.db, ctx.org.org_id);
    if (!sc) return;
    build_history(*sc);
    build_live(*sc);
}

bool renew_attendance_scene(App& app) {
    auto conn = app.pool().acquire();
    auto manager = store::users::find_by_email(*conn, "manager@demo.rotaly.test");
    if (!manager) return false;
    store::QuietWrites quiet;  // the demo's clock, not anyone's change
    store::Transaction tx(*conn, manager->org_id);
    auto built = att::scene_built_at(*conn, manager->org_id);
    if (built && *zones::parse_instant(*built) > zones::now() - hours{2}) return false;
    auto sc = scene_of(*conn, manager->org_id);
    if (!sc) return false;
    close_old_punches(*sc);
    build_live(*sc);
    tx.commit();
    return true;
}

}  // namespace rotaly::demo
