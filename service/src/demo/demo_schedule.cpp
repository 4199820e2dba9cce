// The demo organisation's schedule: three weeks back and three weeks ahead of today with
// one-off shifts (worked, missed, published, drafts, open for pickup, cancelled), an
// overnight and a split shift, several series (one running through a daylight-saving change
// in its location's zone), assignments, clock events, availability, pay and billing rates.

#include <date/tz.h>

#include <map>
#include <set>

#include "demo/seed.hpp"
#include "domain/series.hpp"
#include "domain/shifts.hpp"
#include "domain/timezone_math.hpp"
#include "store/availability_store.hpp"
#include "store/rates_store.hpp"
#include "store/series_store.hpp"
#include "store/shift_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::demo {

namespace {

using std::chrono::hours;
using std::chrono::minutes;

// Indices into DemoOrg::service_type_ids, in the order the organisation step makes them.
enum Type { personal_care, medication, companionship, dementia, transport, domestic, office_cover };

struct Planner {
    SeedContext& ctx;
    const date::time_zone* org_zone;
    date::year_month_day today;
    std::set<std::pair<std::string, std::string>> booked;  // (staff id, local date)
    std::vector<std::string> active_staff;

    // Turns an offset from today into a calendar date string by plain day arithmetic on the
    // organisation's local date. For example, -14 gives the date a fortnight back, which becomes
    // the start date of the later pay rates.
    std::string day_text(int offset) const {
        return zones::format_date(date::year_month_day{date::sys_days{today} + date::days{offset}});
    }

    // Uniform draw from 0 to n-1, taken from the seed's shared generator, so n must be at least 1.
    // For example, roll(2) yields 0 or 1.
    int roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(ctx.rng); }

    // Takes the day from the organisation-zone today, then reads the wall-clock time in the
    // location's own zone. For example, day_offset 1 with 22 hours means 22:00 tomorrow at that
    // location, whatever its UTC offset.
    zones::Instant local(const std::string& location_id, int day_offset, minutes since_midnight) {
        auto zone = shifts::zone_for(ctx.db, ctx.org.org_id, location_id);
        auto day = date::local_days{today} + date::days{day_offset};
        return zones::local_to_instant(zone, zones::LocalTime{day} + since_midnight);
    }

    // A free active person for the day, or "" when everyone drawn is busy.
    std::string free_person(const std::string& day) {
        // Draws at most twelve times, with replacement, so repeated draws of already-booked people
        // can return "" even while someone is still free that day.
        for (int tries = 0; tries < 12; ++tries) {
            const auto& id =
                active_staff[static_cast<std::size_t>(roll(static_cast<int>(active_staff.size())))];
            // The set insert is both the check and the booking. A person returned here stays
            // booked for that day whether or not the caller goes on to assign them.
            if (booked.insert({id, day}).second) return id;
        }
        return "";
    }

    // Writes a shift with the given status and no assignment. The at() lookup throws for a type
    // index beyond the service types, which seed_demo_schedule rules out by requiring more than
    // office_cover of them.
    store::ShiftRow insert(const std::string& location_id, int type,
                           std::optional<std::string> client, zones::Instant start,
                           zones::Instant end, const std::string& status) {
        store::ShiftRow s;
        s.id = new_id();
        s.org_id = ctx.org.org_id;
        s.start_at = zones::format_instant(start);
        s.end_at = zones::format_instant(end);
        s.status = status;
        s.location_id = location_id;
        s.service_type_id = ctx.org.service_type_ids.at(static_cast<std::size_t>(type));
        s.client_id = std::move(client);
        s.created_at = s.updated_at = now_iso();
        store::shifts::insert(ctx.db, s);
        return s;
    }

    // Clock events are written only for worked shifts. Clock-in falls 5 minutes early to 9 late
    // (roll(15)-5 gives -5..9), and clock-out 10 early to 9 late.
    void assign_and_clock(const store::ShiftRow& s, const std::string& staff, bool worked) {
        store::assignments::add(ctx.db, ctx.org.org_id, s.id, staff);
        if (!worked) return;
        auto start = *zones::parse_instant(s.start_at);
        auto end = *zones::parse_instant(s.end_at);
        auto in = start + minutes{roll(15) - 5};
        auto out = end + minutes{roll(20) - 10};
        store::shift_clock::insert(ctx.db, ctx.org.org_id, s.id, staff, "clock_in",
                                   zones::format_instant(in), "mobile");
        store::shift_clock::insert(ctx.db, ctx.org.org_id, s.id, staff, "clock_out",
                                   zones::format_instant(out), "mobile");
    }

    // Stores the series and at once generates its shifts from the anchor date up to the
    // organisation's window end. staff_all depends on those rows existing as soon as this returns.
    store::SeriesRow series(const std::string& rrule, const std::string& location_id, int type,
                            const char* start, const char* end, bool publish,
                            std::optional<std::string> client, int anchor_offset) {
        store::SeriesRow s;
        s.id = new_id();
        s.org_id = ctx.org.org_id;
        s.rrule = rrule;
        s.anchor_date = day_text(anchor_offset);
        s.start_time = start;
        s.end_time = end;
        s.location_id = location_id;
        s.service_type_id = ctx.org.service_type_ids.at(static_cast<std::size_t>(type));
        s.client_id = std::move(client);
        s.publish = publish;
        s.created_by = ctx.org.scheduler_id;
        s.created_at = s.updated_at = now_iso();
        store::series::insert(ctx.db, s);
        series::generate_rows(ctx.db, s, series::window_end(ctx.db, ctx.org.org_id));
        return s;
    }
};

// Each skill of each staff member gets a base pay rate of 18.0 to 32.0 in 0.5 steps (roll(29)
// gives 0..28) from a year ago. Every fourth person (i%4==0) gets a further rate, 1.5 higher, from
// a fortnight ago.
void seed_rates_and_availability(Planner& p) {
    auto& db = p.ctx.db;
    const auto& org = p.ctx.org;
    auto year_ago = p.day_text(-365);
    auto fortnight_ago = p.day_text(-14);
    // First day of the month after today's. The year_month arithmetic carries December over into
    // January of the next year.
    auto next_month = zones::format_date(date::year_month_day{
        date::sys_days{(date::year_month{p.today.year(), p.today.month()} + date::months{1}) / 1}});
    for (std::size_t i = 0; i < org.staff_ids.size(); ++i) {
        const auto& staff = org.staff_ids[i];
        auto skills = store::shift_people::skill_ids_of_staff(db, org.org_id, staff);
        for (const auto& skill : skills) {
            double rate = 18.0 + static_cast<double>(p.roll(29)) * 0.5;
            store::rates::insert_pay_rate(db, org.org_id, {new_id(), staff, skill, rate, year_ago});
            if (i % 4 == 0)
                store::rates::insert_pay_rate(db, org.org_id,
                                              {new_id(), staff, skill, rate + 1.5, fortnight_ago});
            // A raise agreed for next month for a few people.
            if (i % 6 == 1)
                store::rates::insert_pay_rate(db, org.org_id,
                                              {new_id(), staff, skill, rate + 1.25, next_month});
        }
        std::vector<store::availability::WindowRow> windows;
        // The pattern depends on the position in the staff list. For example, i=5 has no windows,
        // i=6 has days 5 and 6 from 09:00 to 17:00, i=3 has days 0-4 from 07:00 to 15:00, and i=2
        // has days 0-4 from 08:00 to 18:00.
        switch (i % 5) {
            case 0:
                break;  // availability not set
            case 1:
                windows = {{5, "09:00:00", "17:00:00"}, {6, "09:00:00", "17:00:00"}};
                break;
            default:
                for (int d = 0; d < 5; ++d)
                    windows.push_back({d, i % 3 == 0 ? "07:00:00" : "08:00:00",
                                       i % 3 == 0 ? "15:00:00" : "18:00:00"});
        }
        store::availability::replace(db, org.org_id, staff, windows);
    }
    // Default billing rate for each service type, by index: 35.0, 40.0, 45.0 and so on, with no
    // client attached.
    for (std::size_t t = 0; t < org.service_type_ids.size(); ++t) {
        double rate = 35.0 + static_cast<double>(t) * 5.0;
        store::rates::insert_billing_rate(
            db, org.org_id, {new_id(), org.service_type_ids[t], std::nullopt, rate, year_ago});
    }
    // Client-specific overrides. Personal care costs 52.5 and 57.5 for the first two clients.
    // Medication costs 52.0 and 54.0 for clients 2 and 3 (48 + 2×c), effective from a fortnight
    // ago.
    for (std::size_t c = 0; c < 2 && c < org.client_ids.size(); ++c)
        store::rates::insert_billing_rate(db, org.org_id,
                                          {new_id(), org.service_type_ids[personal_care],
                                           org.client_ids[c], 52.5 + 5.0 * c, year_ago});
    // Negotiated client rates for medication rounds.
    for (std::size_t c = 2; c < 4 && c < org.client_ids.size(); ++c)
        store::rates::insert_billing_rate(db, org.org_id,
                                          {new_id(), org.service_type_ids[medication],
                                           org.client_ids[c], 48.0 + 2.0 * c, fortnight_ago});
}

// Covers the 43 days from three weeks back to three weeks ahead. Weekends get 3 shifts a day and
// weekdays 7.
void seed_one_off_shifts(Planner& p) {
    auto& db = p.ctx.db;
    const auto& org = p.ctx.org;
    static const char* reasons[] = {"Client in hospital", "Client cancelled the visit",
                                    "Staff shortage - merged visits"};
    for (int d = -21; d <= 21; ++d) {
        auto weekday = date::weekday{date::sys_days{p.today} + date::days{d}};
        int count = (weekday == date::Saturday || weekday == date::Sunday) ? 3 : 7;
        for (int k = 0; k < count; ++k) {
            // About 60% of shifts go to the first location. The rest split evenly between the
            // second and third, so this indexes three locations.
            const auto& location =
                org.location_ids[static_cast<std::size_t>(p.roll(10) < 6 ? 0 : 1 + p.roll(2))];
            int type = p.roll(6);
            std::optional<std::string> client;
            // Four shifts in five get a random client; the rest have none.
            if (p.roll(5) != 0)
                client = org.client_ids[static_cast<std::size_t>(
                    p.roll(static_cast<int>(org.client_ids.size())))];
            // Starts fall between 07:00 and 17:30 local, on the hour or half hour, and shifts last
            // 2 to 7 hours.
            auto start = p.local(location, d, hours{7 + p.roll(11)} + minutes{30 * p.roll(2)});
            auto end = start + hours{2 + p.roll(6)};
            bool past = end < zones::now();
            // fate runs from 0 to 19. A past shift is completed, or missed when fate is 0. A
            // future shift is a draft for fate 0-5 and published otherwise. Fate 19 makes any
            // shift cancelled. A future published shift with fate 16-18 becomes open for pickup.
            int fate = p.roll(20);
            std::string status = past ? "completed" : (fate < 6 ? "draft" : "published");
            if (past && fate == 0) status = "missed";
            if (fate == 19) status = "cancelled";
            bool open = !past && status == "published" && fate >= 16;
            auto s = p.insert(location, type, client, start, end, status);
            // A cancelled shift gets a random reason but still goes on to receive a person below.
            if (status == "cancelled") {
                s.cancellation_reason = reasons[p.roll(3)];
                store::shifts::update(db, s);
            }
            if (open) {
                s.open_for_pickup = true;
                store::shifts::update(db, s);
                continue;  // an open shift has nobody on it
            }
            // The booking key is the organisation-relative day text, so a person gets at most one
            // one-off or special shift per day through free_person.
            auto person = p.free_person(p.day_text(d));
            if (person.empty()) continue;
            // A missed shift keeps its assignment without clock events and is flagged as an
            // automatic no-show.
            p.assign_and_clock(s, person, status == "completed");
            if (status == "missed")
                store::no_shows::flag(db, org.org_id, s.id, person, "auto", std::nullopt,
                                      std::nullopt);
        }
    }
}

void seed_special_shifts(Planner& p) {
    const auto& org = p.ctx.org;
    const auto& downtown = org.location_ids[0];
    // Overnight: 22:00 tomorrow to 06:00 the morning after.
    auto night =
        p.insert(downtown, companionship, org.client_ids[3 % org.client_ids.size()],
                 p.local(downtown, 1, hours{22}), p.local(downtown, 2, hours{6}), "published");
    night.notes = "Sleep-in; call the on-call manager after midnight";
    night.break_minutes = 30;
    store::shifts::update(p.ctx.db, night);
    // Booked against day 1 only, although the shift ends on day 2.
    if (auto person = p.free_person(p.day_text(1)); !person.empty())
        p.assign_and_clock(night, person, false);

    // Split: personal care in the morning, domestic help in the afternoon.
    auto start = p.local(downtown, 2, hours{9});
    auto middle = p.local(downtown, 2, hours{13});
    auto end = p.local(downtown, 2, hours{17});
    auto split = p.insert(downtown, personal_care, org.client_ids[0], start, end, "published");
    // The two segments meet at 13:00 and together span exactly the shift's 09:00-17:00.
    store::segments::replace(p.ctx.db, org.org_id, split.id,
                             {{"", "", org.service_type_ids[personal_care],
                               zones::format_instant(start), zones::format_instant(middle)},
                              {"", "", org.service_type_ids[domestic],
                               zones::format_instant(middle), zones::format_instant(end)}});
    if (auto person = p.free_person(p.day_text(2)); !person.empty())
        p.assign_and_clock(split, person, false);
}

void seed_series(Planner& p) {
    auto& db = p.ctx.db;
    const auto& org = p.ctx.org;
    // Puts one person on every generated shift of the series without touching booked. Shifts
    // already ended are marked completed, with clock events at exactly the scheduled times.
    auto staff_all = [&](const store::SeriesRow& s, const std::string& person) {
        for (const auto& shift : store::shifts::of_series(db, org.org_id, s.id)) {
            store::assignments::add(db, org.org_id, shift.id, person);
            if (*zones::parse_instant(shift.end_at) < zones::now()) {
                auto done = shift;
                done.status = "completed";
                store::shifts::update(db, done);
                store::shift_clock::insert(db, org.org_id, shift.id, person, "clock_in",
                                           shift.start_at, "mobile");
                store::shift_clock::insert(db, org.org_id, shift.id, person, "clock_out",
                                           shift.end_at, "mobile");
            }
        }
    };
    // Monday-to-Friday personal care, 08:00-12:00 at the first location, anchored three weeks
    // back. The Saturday series after it is unpublished and left unstaffed.
    auto weekday_care =
        p.series("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", org.location_ids[0], personal_care, "08:00:00",
                 "12:00:00", true, org.client_ids[1], -21);
    staff_all(weekday_care, p.active_staff[0]);
    p.series("FREQ=WEEKLY;BYDAY=SA", org.location_ids[2], companionship, "10:00:00", "14:00:00",
             false, org.client_ids[org.client_ids.size() - 1], -21);
    // Every second Tuesday, limited to six occurrences counted from the anchor three weeks back.
    auto transport_run = p.series("FREQ=WEEKLY;INTERVAL=2;BYDAY=TU;COUNT=6", org.location_ids[1],
                                  transport, "13:00:00", "16:00:00", true, std::nullopt, -21);
    staff_all(transport_run, p.active_staff[1]);

    // A daily round at whichever location's zone changes its clocks soonest, so the demo
    // shows 09:00 staying 09:00 across the change.
    std::string chosen = org.location_ids[0];
    // get_info(now).end is when the zone's current offset period ends. A location is chosen only
    // when its period ends strictly sooner than every earlier one, so the first location wins any
    // ties.
    auto soonest = zones::Instant::max();
    for (const auto& loc : org.location_ids) {
        auto zone = shifts::zone_for(db, org.org_id, loc);
        auto next_change = zone->get_info(zones::now()).end;
        if (next_change < soonest) {
            soonest = next_change;
            chosen = loc;
        }
    }
    p.series("FREQ=DAILY", chosen, medication, "09:00:00", "17:00:00", true, std::nullopt, -21);
}

}  // namespace

void seed_demo_schedule(SeedContext& ctx) {
    auto org_zone = zones::zone_or_utc("", ctx.org.timezone);
    // today comes from the organisation's timezone and is shared by every day offset. booked and
    // active_staff start empty.
    Planner p{ctx, org_zone, zones::local_date_of(org_zone, zones::now()), {}, {}};
    for (const auto& s : store::shift_people::active_staff(ctx.db, ctx.org.org_id))
        p.active_staff.push_back(s.id);
    // Two active staff are needed because seed_series staffs its series with active_staff[0] and
    // [1]. The service-type check makes every Type index valid.
    if (p.active_staff.size() < 2 || ctx.org.location_ids.empty() || ctx.org.client_ids.empty() ||
        ctx.org.service_type_ids.size() <= office_cover)
        return;
    // Series are seeded before the one-off and special shifts. Their assignments never enter
    // booked, so free_person may later give the same people extra shifts on those days.
    seed_rates_and_availability(p);
    seed_series(p);
    seed_special_shifts(p);
    seed_one_off_shifts(p);
}

}  // namespace rotaly::demo
