// The demo's people beyond the records: staff with mobile logins, a small second workplace
// whose staff member is invited here (pending), client e-mails, and the clashes the staff
// screens show (an assignment outside availability, an approved day off over a shift).

#include <date/tz.h>

#include "app/app.hpp"
#include "demo/seed.hpp"
#include "domain/accounts.hpp"
#include "domain/mail.hpp"
#include "domain/passwords.hpp"
#include "domain/shifts.hpp"
#include "domain/timezone_math.hpp"
#include "store/people_store.hpp"
#include "store/reference_store.hpp"
#include "store/shift_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::demo {

namespace {

// A verified mobile login of the staff record, with the demo password.
void give_login(SeedContext& ctx, const std::string& org_id, const std::string& staff_id,
                const std::string& email) {
    auto staff = store::staff::find(ctx.db, org_id, staff_id);
    if (!staff) return;
    store::UserRow user{
        new_id(), org_id,
        email,    staff->full_name,
        "staff",  passwords::hash(ctx.app.config().demo_password, ctx.app.config().password_cost),
        true,     true,
        now_iso()};
    store::users::insert(ctx.db, user);
    store::people::set_staff_user(ctx.db, org_id, staff_id, user.id, now_iso());
}

std::string email_handle(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == ' ')
            out += '.';
        else if (std::isalnum(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace

void seed_demo_people(SeedContext& ctx) {
    auto& db = ctx.db;
    const auto& org = ctx.org;
    if (org.staff_ids.size() < 4 || org.client_ids.empty() || org.location_ids.empty()) return;

    // Clients: e-mail addresses for most (two are reached by phone only).
    for (std::size_t i = 0; i < org.client_ids.size(); ++i) {
        if (i % 5 == 2) continue;
        auto c = store::clients::find(db, org.org_id, org.client_ids[i]);
        if (!c) continue;
        c->email = email_handle(c->full_name) + "@clients.demo.rotaly.test";
        store::clients::update(db, *c);
    }

    // Mobile logins of the first three staff, signed in with their staff e-mail and the demo
    // password (README.md names the first).
    for (std::size_t i = 0; i < 3; ++i) {
        auto s = store::staff::find(db, org.org_id, org.staff_ids[i]);
        if (s && s->email) give_login(ctx, org.org_id, s->id, *s->email);
    }

    // A small second workplace where one of our staff also works; its login is invited here.
    auto other = accounts::create_org(db, "Bayside Companions", org.timezone);
    accounts::create_user(db, ctx.app.config().password_cost, other.id,
                          "owner@bayside.demo.rotaly.test", "Grace Whitaker", "owner",
                          ctx.app.config().demo_password, true)
        .take();
    const std::string invited_index_name =
        store::staff::find(db, org.org_id, org.staff_ids[3])->full_name;
    std::string at = now_iso();
    std::vector<std::string> bayside_staff;
    for (const char* name : {"Rowan Ellery", invited_index_name.c_str()}) {
        store::StaffRow s;
        s.id = new_id();
        s.org_id = other.id;
        s.full_name = name;
        s.email = email_handle(name) + "@mail.demo.rotaly.test";
        s.employment_type = "Casual";
        s.created_at = s.updated_at = at;
        store::staff::insert(db, s);
        bayside_staff.push_back(s.id);
    }
    const std::string invited_email = email_handle(invited_index_name) + "@mail.demo.rotaly.test";
    give_login(ctx, other.id, bayside_staff[1], invited_email);
    auto account = store::users::find_by_email(db, invited_email);
    auto code = passwords::random_code();
    store::people::insert_invite(
        db, {new_id(), org.org_id, org.staff_ids[3], account->id, invited_email,
             passwords::code_digest(ctx.app.signing_key(), code), org.manager_id, at,
             format_instant(now() + std::chrono::hours(24 * 14))});
    send_mail(db, ctx.app.mail_log(),
              {org.org_id, invited_email, "Invitation to join Harbourview Home Care in Rotaly",
               "Harbourview Home Care invited you to its staff in the Rotaly mobile app. Open the "
               "app, choose \"Accept invitation\" and enter the code " +
                   code + " with your usual email and password. The invitation expires in 14 days.",
               code});

    // Clashes: an evening visit for someone available only in office hours, and an approved
    // day off over a shift someone already holds.
    auto zone = shifts::zone_for(db, org.org_id, org.location_ids[0]);
    auto today = zones::local_date_of(zone, zones::now());
    auto at_local = [&](int day_offset, int hour) {
        auto day = date::local_days{today} + date::days{day_offset};
        return zones::format_instant(
            zones::local_to_instant(zone, zones::LocalTime{day} + std::chrono::hours{hour}));
    };
    // Staff 2 is available Monday to Friday 08:00-18:00 (the schedule step's pattern).
    store::ShiftRow late;
    late.id = new_id();
    late.org_id = org.org_id;
    late.start_at = at_local(3, 19);
    late.end_at = at_local(3, 23);
    late.status = "published";
    late.location_id = org.location_ids[0];
    late.client_id = org.client_ids[0];
    if (!org.service_type_ids.empty()) late.service_type_id = org.service_type_ids[0];
    late.notes = "Evening cover after a hospital discharge";
    late.created_at = late.updated_at = at;
    store::shifts::insert(db, late);
    store::assignments::add(db, org.org_id, late.id, org.staff_ids[2]);

    // An approved day off over a shift someone already holds: the first staff member with a
    // shift four to twelve days ahead.
    for (const auto& person : org.staff_ids) {
        auto held = store::people::assigned_starting(db, org.org_id, person, at_local(4, 0),
                                                     at_local(12, 0));
        if (held.empty()) continue;
        auto day = zones::format_date(zones::local_date_of(
            zones::zone_or_utc("", org.timezone), *zones::parse_instant(held.front().start_at)));
        store::people::insert_approved_time_off(db, org.org_id, person, day, day, "Family wedding");
        break;
    }
}

}  // namespace rotaly::demo
