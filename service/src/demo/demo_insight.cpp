// The demo organisation's history for the dashboard, the reports and the forecasts: eighteen
// weeks of worked shifts before the three weeks the schedule step makes (on time, long,
// short, without clock-out, without clock-in), a weekday pattern per location, a rising, a
// falling and a new (thin) client, a client served at a loss, a pay rise and a billing change
// inside the history, unfilled shifts ahead, the manager's own dashboard arrangement, and an
// audit history written by the demo's users and the service through the recording path.

#include <array>
#include <nlohmann/json.hpp>

#include "demo/seed.hpp"
#include "domain/audit.hpp"
#include "domain/shifts.hpp"
#include "domain/timezone_math.hpp"
#include "store/actor.hpp"
#include "store/insight_store.hpp"
#include "store/rates_store.hpp"
#include "store/reference_store.hpp"
#include "store/shift_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::demo {

namespace {

using std::chrono::hours;
using std::chrono::minutes;

// Indices into DemoOrg::service_type_ids (the organisation step's order).
enum Type { personal_care, medication, companionship, dementia, transport, domestic };

constexpr int kFirstWeekBack = 21;  // the oldest week of history, in weeks before this one
constexpr int kLastWeekBack = 4;    // the schedule step covers the three weeks after it

struct History {
    SeedContext& ctx;
    date::sys_days this_monday;
    std::size_t next_staff = 0;
    int shift_no = 0;

    int roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(ctx.rng); }

    zones::Instant local(const std::string& location, date::sys_days day, int hour) {
        auto zone = shifts::zone_for(ctx.db, ctx.org.org_id, location);
        return zones::local_to_instant(
            zone, zones::LocalTime{date::local_days{date::year_month_day{day}}} + hours{hour});
    }

    const std::string& staff() {
        const auto& ids = ctx.org.staff_ids;
        return ids[next_staff++ % ids.size()];
    }

    store::ShiftRow insert(const std::string& location, int type,
                           const std::optional<std::string>& client, zones::Instant start,
                           zones::Instant end, const std::string& status) {
        store::ShiftRow s;
        s.id = new_id();
        s.org_id = ctx.org.org_id;
        s.start_at = zones::format_instant(start);
        s.end_at = zones::format_instant(end);
        s.status = status;
        s.location_id = location;
        s.service_type_id = ctx.org.service_type_ids.at(static_cast<std::size_t>(type));
        s.client_id = client;
        s.created_at = s.updated_at = now_iso();
        store::shifts::insert(ctx.db, s);
        return s;
    }

    // A worked shift in the past: mostly on time, some long, short, left open or not
    // clocked at all (then missed).
    void worked(const std::string& location, int type, const std::optional<std::string>& client,
                zones::Instant start, int length_hours) {
        auto end = start + hours{length_hours};
        int kind = ++shift_no % 20;
        bool no_show = kind == 7;
        auto s = insert(location, type, client, start, end, no_show ? "missed" : "completed");
        const auto& who = staff();
        store::assignments::add(ctx.db, ctx.org.org_id, s.id, who);
        if (no_show) return;
        auto in = start + minutes{roll(9) - 4};
        std::optional<zones::Instant> out = end + minutes{roll(9) - 4};
        if (kind == 3 || kind == 13) out = end + minutes{25 + roll(20)};  // long
        if (kind == 5 || kind == 15) out = end - minutes{30 + roll(20)};  // short
        if (kind == 11) out.reset();                                      // never clocked out
        store::shift_clock::insert(ctx.db, ctx.org.org_id, s.id, who, "clock_in",
                                   zones::format_instant(in), "mobile");
        if (out)
            store::shift_clock::insert(ctx.db, ctx.org.org_id, s.id, who, "clock_out",
                                       zones::format_instant(*out), "mobile");
    }
};

// Shifts per weekday (Monday first) at each location: the home office is busiest mid-week,
// the second location at weekends, the third only on weekdays.
constexpr std::array<std::array<int, 7>, 3> kPattern = {{
    {3, 4, 4, 4, 3, 1, 0},
    {1, 1, 1, 2, 2, 3, 3},
    {1, 1, 1, 1, 1, 0, 0},
}};

std::string new_client(SeedContext& ctx, const char* name, const char* address, const char* notes) {
    store::ClientRow row;
    row.id = new_id();
    row.org_id = ctx.org.org_id;
    row.full_name = name;
    row.address = address;
    row.notes = notes;
    row.created_at = row.updated_at = now_iso();
    store::clients::insert(ctx.db, row);
    return row.id;
}

}  // namespace

void seed_demo_insight(SeedContext& ctx) {
    auto& db = ctx.db;
    const auto& org = ctx.org;
    if (org.location_ids.empty() || org.client_ids.size() < 8 || org.staff_ids.size() < 6 ||
        org.service_type_ids.size() < 6)
        return;
    const auto* zone = shifts::zone_for(db, org.org_id, std::nullopt);
    auto today = date::sys_days{zones::local_date_of(zone, zones::now())};
    History h{ctx, today - (date::weekday{today} - date::Monday)};
    auto day_text = [&](int weeks_back) {
        return zones::format_date(date::year_month_day{h.this_monday - date::days{7 * weeks_back}});
    };

    // Rates: a pay rise for a third of the staff and a dearer personal-care rate, both in the
    // middle of the history; a care home that negotiated a rate below what its carers cost.
    for (std::size_t i = 2; i < org.staff_ids.size(); i += 3)
        for (const auto& skill :
             store::shift_people::skill_ids_of_staff(db, org.org_id, org.staff_ids[i]))
            store::rates::insert_pay_rate(db, org.org_id,
                                          {new_id(), org.staff_ids[i], skill, 33.0, day_text(10)});
    store::rates::insert_billing_rate(
        db, org.org_id,
        {new_id(), org.service_type_ids[personal_care], std::nullopt, 39.5, day_text(12)});
    auto loss = new_client(ctx, "Priory Lodge Care Home", "40 Priory Rd, New York, NY 10025",
                           "Block contract: two carers every weekday morning.");
    store::rates::insert_billing_rate(
        db, org.org_id, {new_id(), org.service_type_ids[personal_care], loss, 16.0, day_text(30)});
    auto thin = new_client(ctx, "Theodore Marsh", "12 Cranberry St, Brooklyn, NY 11201",
                           "New client from the hospital discharge team.");
    const auto& rising = org.client_ids[7];
    const auto& falling = org.client_ids[2];

    // The weekday pattern per location, with clients spread over the visits.
    for (int k = kFirstWeekBack; k >= kLastWeekBack; --k) {
        auto monday = h.this_monday - date::days{7 * k};
        for (std::size_t l = 0; l < org.location_ids.size() && l < kPattern.size(); ++l)
            for (int d = 0; d < 7; ++d)
                for (int n = 0; n < kPattern[l][static_cast<std::size_t>(d)]; ++n) {
                    const auto& client = org.client_ids[(l * 3 + static_cast<std::size_t>(n)) %
                                                        (org.client_ids.size() - 1)];
                    h.worked(org.location_ids[l], (d + n) % 6, client,
                             h.local(org.location_ids[l], monday + date::days{d}, 8 + 4 * n), 3);
                }
    }
    // Clients whose demand changes: one rising from one visit a week to five, one falling
    // from five to one (through the last three weeks too), and the care home every weekday.
    const auto& home = org.location_ids[0];
    for (int k = kFirstWeekBack; k >= 1; --k) {
        auto monday = h.this_monday - date::days{7 * k};
        int up = 1 + (kFirstWeekBack - k) * 4 / (kFirstWeekBack - 1);
        int down = 5 - (kFirstWeekBack - k) * 4 / (kFirstWeekBack - 1);
        for (int v = 0; v < up; ++v)
            h.worked(home, companionship, rising, h.local(home, monday + date::days{v}, 14), 2);
        for (int v = 0; v < down; ++v)
            h.worked(home, domestic, falling, h.local(home, monday + date::days{v}, 17), 2);
        if (k <= 18)
            for (int v = 0; v < 5; ++v)
                h.worked(home, personal_care, loss, h.local(home, monday + date::days{v}, 7), 2);
    }
    // The new client: two weeks of visits so far, more booked.
    for (int k = 2; k >= 1; --k)
        for (int v : {1, 3})
            h.worked(home, personal_care, thin,
                     h.local(home, h.this_monday - date::days{7 * k - v}, 10), 1);

    // Unfilled shifts ahead: published, nobody assigned yet.
    for (int d : {2, 3, 5, 8, 10})
        h.insert(org.location_ids[static_cast<std::size_t>(d) % org.location_ids.size()],
                 d % 2 ? medication : personal_care, d % 2 ? thin : rising,
                 h.local(home, today + date::days{d}, 9), h.local(home, today + date::days{d}, 12),
                 "published");

    // The manager's own arrangement: money across the top, the trend full width.
    nlohmann::json layout = nlohmann::json::array({
        {{"i", "w2"}, {"type", "fin_cost"}, {"x", 0}, {"y", 0}, {"w", 4}, {"h", 3}},
        {{"i", "w1"}, {"type", "fin_revenue"}, {"x", 4}, {"y", 0}, {"w", 4}, {"h", 3}},
        {{"i", "w3"}, {"type", "fin_margin"}, {"x", 8}, {"y", 0}, {"w", 4}, {"h", 3}},
        {{"i", "w5"}, {"type", "fin_trend"}, {"x", 0}, {"y", 3}, {"w", 12}, {"h", 8}},
        {{"i", "sch_unfilled-1735689600000"},
         {"type", "sch_unfilled"},
         {"x", 0},
         {"y", 11},
         {"w", 3},
         {"h", 3}},
        {{"i", "w7"}, {"type", "fin_top_clients"}, {"x", 3}, {"y", 11}, {"w", 5}, {"h", 8}},
        {{"i", "w9"}, {"type", "sch_upcoming"}, {"x", 8}, {"y", 11}, {"w", 4}, {"h", 8}},
    });
    store::insight::save_layout(db, org.org_id, org.manager_id, layout.dump(), now_iso());

    // An audit history through the recording path: the seed's writes are quiet, these are not.
    {
        store::QuietWrites recorded(false);
        auto upcoming =
            store::shifts::starting_between(db, org.org_id, zones::format_instant(zones::now()),
                                            zones::format_instant(zones::now() + hours{24 * 14}));
        struct Who {
            std::string id;
            const char* name;
        };
        std::array<Who, 2> people = {
            {{org.scheduler_id, "Priya Shah"}, {org.manager_id, "Marcus Reid"}}};
        std::size_t done = 0;
        for (auto& s : upcoming) {
            if (done >= 8 || s.series_id) continue;
            const auto& who = people[done % people.size()];
            store::ActingAs acting({who.id, who.name});
            store::refresh_transaction(db);
            if (s.status == "draft") {
                s.status = "published";
            } else if (done % 3 == 1) {
                s.notes = "Client asked for a later start.";
                auto a = *zones::parse_instant(s.start_at) + minutes{30};
                auto b = *zones::parse_instant(s.end_at) + minutes{30};
                s.start_at = zones::format_instant(a);
                s.end_at = zones::format_instant(b);
            } else if (done % 3 == 2) {
                store::assignments::add(db, org.org_id, s.id, h.staff());
                ++done;
                continue;
            } else {
                s.notes = "Bring the new hoist sling.";
            }
            s.updated_at = now_iso();
            store::shifts::update(db, s);
            ++done;
        }
        // The service's own change: a week of a series generated by the top-up.
        if (!upcoming.empty()) {
            store::ActingAs nobody(store::Actor{});
            store::refresh_transaction(db);
            audit::record(
                db, org.org_id, nullptr, "occurrences_generated", "shift_series",
                upcoming.front().series_id.value_or(upcoming.front().id), nullptr,
                {{"created", 7},
                 {"through", zones::format_date(date::year_month_day{today + date::days{90}})}});
        }
    }
    store::refresh_transaction(db);
    // Spread the entries over the last days, as they happened.
    auto st = db.prepare("SELECT id FROM audit_log WHERE org_id = ?1 ORDER BY created_at, id");
    st.bind_all(org.org_id);
    std::vector<std::string> ids;
    while (st.step()) ids.push_back(st.text(0));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto when = zones::now() - hours{static_cast<int>((ids.size() - i) * 7)};
        db.prepare("UPDATE audit_log SET created_at = ?1 WHERE id = ?2")
            .bind_all(zones::format_instant(when), ids[i])
            .run();
    }
}

}  // namespace rotaly::demo
