// Staff mobile logins and invitations: made by the office, used through the mobile sign-in,
// with the mails read from the mail log; staff sessions reach no office route.

#include <fstream>
#include <future>
#include <set>

#include "shift_test_support.hpp"
#include "store/accounts_store.hpp"
#include "support/route_sweep.hpp"

namespace rotaly::testing {
namespace {

// The newest mail to the address, as the mail log holds it (null when none).
json last_mail(const std::string& log_path, const std::string& to) {
    // Each line of the log is parsed as its own JSON document, so the log is read as one mail per
    // line.
    std::ifstream in(log_path);
    std::string line;
    json found;
    while (std::getline(in, line)) {
        // With exceptions off, a line that does not parse gives a discarded value instead of
        // throwing; is_object() then skips it.
        auto j = json::parse(line, nullptr, false);
        // A later match overwrites an earlier one, so the last matching line wins; found stays
        // null when no line matches.
        if (j.is_object() && j.value("to", "") == to) found = j;
    }
    return found;
}

std::string whole_log(const std::string& log_path) {
    std::ifstream in(log_path);
    // Reads the whole file into one string, so the tests can search it for a password anywhere in
    // any mail; a missing file gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MobileLoginTest : public ShiftServiceTest {
  protected:
    // The role sent is always "staff"; without a member passed in, the call is made as the
    // fixture's owner.
    Response provision(const std::string& staff_id, const std::string& email,
                       const std::string& password = "temp-pass-1", const Member* who = nullptr) {
        return post("/api/staff/" + staff_id + "/provision-login",
                    {{"email", email}, {"password", password}, {"role", "staff"}},
                    who ? *who : owner);
    }
    Response staff_login(const std::string& email, const std::string& password,
                         std::optional<std::string> org_id = std::nullopt) {
        json body = {{"email", email}, {"password", password}};
        // org_id is only sent when given; it picks which workplace the session opens at for an
        // account linked to more than one.
        if (org_id) body["org_id"] = *org_id;
        return post("/api/auth/staff-login", body);
    }
};

TEST_F(MobileLoginTest,
       a_created_login_signs_in_to_the_mobile_app_only_and_its_code_sets_a_password) {
    auto id = make_staff(owner, "Mia Tor");
    // The address is sent padded and mixed-case; the mail is then found under the trimmed
    // lower-case form, which only works if the service stores it that way.
    auto made = provision(id, " Mia.Tor@Example.test ", "temp-pass-1");
    ASSERT_EQ(made.status, 200) << made;
    EXPECT_FALSE(made.data["user_id"].is_null());

    // The welcome mail carries a code, never the temporary password.
    auto mail = last_mail(mail_log_path(), "mia.tor@example.test");
    ASSERT_TRUE(mail.is_object());
    EXPECT_EQ(mail["code"].get<std::string>().size(), 6u);
    // The temporary password must appear nowhere in the mail log, not just be absent from this one
    // mail.
    EXPECT_EQ(whole_log(mail_log_path()).find("temp-pass-1"), std::string::npos);

    auto s = staff_login("mia.tor@example.test", "temp-pass-1");
    ASSERT_EQ(s.status, 200) << s;
    EXPECT_EQ(s.data["role"], "staff");
    EXPECT_EQ(s.data["org_id"], owner.org_id);
    EXPECT_EQ(s.data["staff_id"], id);
    // A login made by one organisation lists exactly that workplace.
    EXPECT_EQ(s.data["workplaces"].size(), 1u);
    EXPECT_EQ(s.data["workplaces"][0]["org_name"], "Acme Care");

    // The right credentials on the office sign-in are refused with 403, not 401, and the text
    // points the person to the mobile app.
    auto desk = post("/api/auth/desktop-login",
                     {{"email", "mia.tor@example.test"}, {"password", "temp-pass-1"}});
    EXPECT_EQ(desk.status, 403) << desk;
    EXPECT_NE(desk.error().find("mobile app"), std::string::npos) << desk;

    // The code from the mail sets a password of the person's own and ends the old session.
    auto reset = post(
        "/api/auth/reset-password",
        {{"email", "mia.tor@example.test"}, {"code", mail["code"]}, {"new_password", "mine-123"}});
    EXPECT_EQ(reset.status, 204) << reset;
    EXPECT_EQ(get("/api/auth/session", s.data.value("token", "")).status, 401);
    // The temporary password stops working once the code has set a new one.
    EXPECT_EQ(staff_login("mia.tor@example.test", "temp-pass-1").status, 401);
    EXPECT_EQ(staff_login("mia.tor@example.test", "mine-123").status, 200);

    // Staff logins are not team members.
    auto db = app().pool().acquire();
    // Reads straight from the store: none of the organisation's listed users carries the staff
    // role.
    for (const auto& u : store::users::list(*db, owner.org_id)) EXPECT_NE(u.role, "staff");
}

TEST_F(MobileLoginTest, creating_a_login_is_refused_with_reasons) {
    auto id = make_staff(owner, "Ola Ray");
    auto other = make_staff(owner, "Uma Fey");
    // Giving the first person a login first is what makes the last case below a 409.
    ASSERT_EQ(provision(id, "ola@example.test").status, 200);
    struct Case {
        const char* label;
        std::string staff_id;
        json body;
        int status;
    };
    // Each case aims at one rule; all but the last target the person with no login, so a refusal
    // there must leave them without one.
    const std::vector<Case> cases = {
        {"a role other than staff",
         other,
         {{"email", "uma@example.test"}, {"password", "secret-1"}, {"role", "manager"}},
         400},
        {"a password of 5",
         other,
         {{"email", "uma@example.test"}, {"password", "12345"}, {"role", "staff"}},
         400},
        {"an address with an account",
         other,
         {{"email", owner.email}, {"password", "secret-1"}, {"role", "staff"}},
         409},
        {"a person who has a login",
         id,
         {{"email", "ola2@example.test"}, {"password", "secret-1"}, {"role", "staff"}},
         409},
    };
    for (const auto& c : cases) {
        auto r = post("/api/staff/" + c.staff_id + "/provision-login", c.body, owner);
        EXPECT_EQ(r.status, c.status) << c.label << ": " << r;
        // Every refusal carries an error text, whatever its status.
        EXPECT_FALSE(r.error().empty()) << c.label;
    }
    // None of the refused calls linked an account to the second person, and no account for the
    // address was left behind.
    EXPECT_TRUE(get("/api/staff/" + other, owner).data["user_id"].is_null());
    EXPECT_EQ(staff_login("uma@example.test", "secret-1").status, 401);
}

TEST_F(MobileLoginTest, two_calls_making_a_login_at_once_give_one_login_and_a_conflict) {
    auto id = make_staff(owner, "Ivy Lam");
    // Both calls run on their own threads and capture id by reference; get() on both futures
    // before the test ends keeps that reference valid.
    auto a = std::async(std::launch::async, [&] { return provision(id, "ivy.a@example.test"); });
    auto b = std::async(std::launch::async, [&] { return provision(id, "ivy.b@example.test"); });
    // A multiset compares the two statuses regardless of which call finished first.
    std::multiset<int> statuses = {a.get().status, b.get().status};
    EXPECT_EQ(statuses, (std::multiset<int>{200, 409}));

    // Two workplaces making a login for one address at once: one account.
    auto other = register_org("Other Co", "owner@other.test");
    auto mine = make_staff(owner, "Zed One");
    auto theirs = make_staff(other, "Zed One");
    auto c = std::async(std::launch::async,
                        [&] { return provision(mine, "zed@example.test", "secret-1"); });
    auto d = std::async(std::launch::async,
                        [&] { return provision(theirs, "zed@example.test", "secret-1", &other); });
    statuses = {c.get().status, d.get().status};
    EXPECT_EQ(statuses, (std::multiset<int>{200, 409}));
}

TEST_F(MobileLoginTest,
       an_invitation_links_an_existing_account_and_a_revoked_or_replaced_code_is_dead) {
    // The person already has a login at another workplace.
    auto other = register_org("Bayside", "owner@bayside.test");
    auto there = make_staff(other, "Noor Haddad");
    ASSERT_EQ(provision(there, "noor@example.test", "noor-pass", &other).status, 200);
    auto here = make_staff(owner, "Noor Haddad");

    // Inviting an address that has no account still answers 200 but says no user was found, and no
    // invitation is stored.
    auto none = post("/api/staff/" + here + "/invite",
                     {{"email", "nobody@example.test"}, {"role", "staff"}}, owner);
    ASSERT_EQ(none.status, 200) << none;
    EXPECT_EQ(none.data["invited_user_found"], false);
    EXPECT_EQ(get("/api/org-invites", owner).data, json::array());

    auto first = post("/api/staff/" + here + "/invite",
                      {{"email", "noor@example.test"}, {"role", "staff"}}, owner);
    ASSERT_EQ(first.status, 200) << first;
    EXPECT_EQ(first.data["invited_user_found"], true);
    // The code is read from the newest mail to the address, which at this point is the first
    // invitation.
    auto old_code = last_mail(mail_log_path(), "noor@example.test")["code"].get<std::string>();
    // A second invitation replaces the first: one listed, the old code dead.
    auto second = post("/api/staff/" + here + "/invite",
                       {{"email", "noor@example.test"}, {"role", "staff"}}, owner);
    ASSERT_EQ(second.status, 200);
    auto code = last_mail(mail_log_path(), "noor@example.test")["code"].get<std::string>();
    auto invites = get("/api/org-invites", owner);
    ASSERT_EQ(invites.data.size(), 1u) << invites;
    EXPECT_EQ(invites.data[0]["staff_id"], here);
    EXPECT_EQ(invites.data[0]["email"], "noor@example.test");
    // An invitation alone does not link the account to the staff record; only acceptance does.
    EXPECT_TRUE(get("/api/staff/" + here, owner).data["user_id"].is_null());
    auto accept = [&](const std::string& c, const std::string& password = "noor-pass") {
        return post("/api/auth/accept-invite",
                    {{"email", "noor@example.test"}, {"password", password}, {"code", c}});
    };
    // The old-code check only runs when the two mails carry different codes, since with equal
    // codes it would test the live invitation.
    if (old_code != code) EXPECT_EQ(accept(old_code).status, 400);
    // A wrong password is refused with 401 and does not use up the invitation, as the accept just
    // below still succeeds.
    EXPECT_EQ(accept(code, "wrong-pass").status, 401);

    auto ok = accept(code);
    ASSERT_EQ(ok.status, 200) << ok;
    EXPECT_EQ(ok.data["org_id"], owner.org_id);
    EXPECT_EQ(get("/api/org-invites", owner).data, json::array());
    EXPECT_FALSE(get("/api/staff/" + here, owner).data["user_id"].is_null());
    // A second accept with the same code fails once it has been used.
    EXPECT_EQ(accept(code).status, 400) << "an invitation is used once";

    // With org_id given, the session opens at this workplace, and both workplaces are listed.
    auto both = staff_login("noor@example.test", "noor-pass", owner.org_id);
    ASSERT_EQ(both.status, 200) << both;
    EXPECT_EQ(both.data["org_id"], owner.org_id);
    EXPECT_EQ(both.data["staff_id"], here);
    EXPECT_EQ(both.data["workplaces"].size(), 2u);

    // This organisation did not make that account: it may not set its password.
    auto reset =
        post("/api/staff/" + here + "/reset-password", {{"new_password", "taken-1"}}, owner);
    // The account was made by the other organisation, so this office's reset is refused with 409
    // and the old password still works.
    EXPECT_EQ(reset.status, 409) << reset;
    EXPECT_EQ(staff_login("noor@example.test", "noor-pass").status, 200);

    // Another person here cannot be invited to the same account; a revoked code is dead.
    auto twin = make_staff(owner, "N. Haddad");
    // A second staff record here cannot be invited to an account already linked to this
    // organisation.
    EXPECT_EQ(post("/api/staff/" + twin + "/invite",
                   {{"email", "noor@example.test"}, {"role", "staff"}}, owner)
                  .status,
              409);
    auto third = make_staff(owner, "Pia Sol");
    ASSERT_EQ(
        provision(make_staff(other, "Pia Sol"), "pia@example.test", "pia-pass1", &other).status,
        200);
    auto inv = post("/api/staff/" + third + "/invite",
                    {{"email", "pia@example.test"}, {"role", "staff"}}, owner);
    ASSERT_EQ(inv.status, 200);
    auto pia_code = last_mail(mail_log_path(), "pia@example.test")["code"].get<std::string>();
    auto inv_id = inv.data["invitation"]["id"].get<std::string>();
    // Another organisation's delete gets 404 and leaves the invitation in place, as the owner's
    // delete right after still gets 204.
    EXPECT_EQ(del("/api/org-invites/" + inv_id, other).status, 404);
    EXPECT_EQ(del("/api/org-invites/" + inv_id, owner).status, 204);
    // After revocation the mailed code is refused, and the staff record stays unlinked.
    EXPECT_EQ(post("/api/auth/accept-invite",
                   {{"email", "pia@example.test"}, {"password", "pia-pass1"}, {"code", pia_code}})
                  .status,
              400);
    EXPECT_TRUE(get("/api/staff/" + third, owner).data["user_id"].is_null());
}

TEST_F(MobileLoginTest, acceptance_racing_revocation_ends_one_way) {
    auto other = register_org("Bayside", "owner@bayside.test");
    ASSERT_EQ(
        provision(make_staff(other, "Ren Ito"), "ren@example.test", "ren-pass1", &other).status,
        200);
    auto here = make_staff(owner, "Ren Ito");
    auto inv = post("/api/staff/" + here + "/invite",
                    {{"email", "ren@example.test"}, {"role", "staff"}}, owner);
    ASSERT_EQ(inv.status, 200);
    auto code = last_mail(mail_log_path(), "ren@example.test")["code"].get<std::string>();
    // Accept and revoke run at once; the lambdas capture code and inv by reference, and both
    // futures are read before those go out of scope.
    auto accept = std::async(std::launch::async, [&] {
        return post("/api/auth/accept-invite",
                    {{"email", "ren@example.test"}, {"password", "ren-pass1"}, {"code", code}});
    });
    auto revoke = std::async(std::launch::async, [&] {
        return del("/api/org-invites/" + inv.data["invitation"]["id"].get<std::string>(), owner);
    });
    auto a = accept.get();
    auto r = revoke.get();
    // The outcome is judged by the link state, since either side may win the race.
    bool linked = !get("/api/staff/" + here, owner).data["user_id"].is_null();
    // Either way no invitation is left listed.
    EXPECT_EQ(get("/api/org-invites", owner).data, json::array());
    // Linked means acceptance won, so the revoke found nothing; unlinked means the revoke won, so
    // the accept must have failed.
    if (linked) {
        EXPECT_EQ(a.status, 200) << a;
        EXPECT_EQ(r.status, 404) << r;
    } else {
        EXPECT_EQ(r.status, 204) << r;
        EXPECT_NE(a.status, 200) << a;
    }
}

TEST_F(MobileLoginTest, the_office_resets_its_own_logins_and_deactivation_ends_the_sign_in) {
    auto id = make_staff(owner, "Cal Berg");
    ASSERT_EQ(provision(id, "cal@example.test", "first-pass").status, 200);
    auto session = staff_login("cal@example.test", "first-pass");
    ASSERT_EQ(session.status, 200);
    auto token = session.data.value("token", "");
    EXPECT_EQ(get("/api/auth/session", token).status, 200);

    // A new password of five characters is refused before anything changes.
    EXPECT_EQ(
        post("/api/staff/" + id + "/reset-password", {{"new_password", "12345"}}, owner).status,
        400);
    auto r = post("/api/staff/" + id + "/reset-password", {{"new_password", "second-pass"}}, owner);
    EXPECT_EQ(r.status, 204) << r;
    EXPECT_EQ(get("/api/auth/session", token).status, 401) << "a reset ends the sessions";
    auto mail = last_mail(mail_log_path(), "cal@example.test");
    // The person is told by mail that the password changed, but the new password itself is not in
    // the log.
    EXPECT_EQ(mail["subject"], "Your Rotaly password was changed");
    EXPECT_EQ(whole_log(mail_log_path()).find("second-pass"), std::string::npos);
    auto again = staff_login("cal@example.test", "second-pass");
    ASSERT_EQ(again.status, 200);

    // Deactivation ends the live session at once.
    ASSERT_EQ(post("/api/staff/" + id + "/deactivate", json::object(), owner).status, 200);
    EXPECT_EQ(get("/api/auth/session", again.data.value("token", "")).status, 401);
    // Correct credentials on a deactivated record give 403, not 401.
    EXPECT_EQ(staff_login("cal@example.test", "second-pass").status, 403);
    // Setting active back to true through a plain staff update restores the sign-in.
    ASSERT_EQ(put("/api/staff/" + id, {{"full_name", "Cal Berg"}, {"active", true}}, owner).status,
              200);
    EXPECT_EQ(staff_login("cal@example.test", "second-pass").status, 200);
}

// Built on the plain service fixture, so it carries its own sign-in helper with no org_id choice.
class DemoPeopleTest : public ServiceTest {
  protected:
    Response staff_login(const std::string& email, const std::string& password) {
        return post("/api/auth/staff-login", {{"email", email}, {"password", password}});
    }
};

TEST_F(DemoPeopleTest, the_demo_has_mobile_logins_a_pending_invitation_and_clashes) {
    auto demo = seed_demo();
    // Every demo person signs in with the one password from the service config.
    const auto& pw = app().config().demo_password;
    auto amelia = staff_login("amelia.carter@staff.demo.rotaly.test", pw);
    ASSERT_EQ(amelia.status, 200) << amelia;
    EXPECT_EQ(amelia.data["org_id"], demo.owner.org_id);
    auto invites = get("/api/org-invites", demo.manager);
    ASSERT_EQ(invites.data.size(), 1u) << invites;
    // The demo holds exactly one pending invitation, to this address.
    EXPECT_EQ(invites.data[0]["email"], "liam.nguyen@mail.demo.rotaly.test");
    // The invited account works at the second workplace only, until it accepts.
    auto liam = staff_login("liam.nguyen@mail.demo.rotaly.test", pw);
    ASSERT_EQ(liam.status, 200) << liam;
    EXPECT_EQ(liam.data["workplaces"].size(), 1u);
    EXPECT_NE(liam.data["org_id"], demo.owner.org_id);
    // The code is kept as JSON and checked to be a string, so a missing mail fails the test
    // instead of throwing.
    auto code = last_mail(mail_log_path(), "liam.nguyen@mail.demo.rotaly.test")["code"];
    ASSERT_TRUE(code.is_string());
    EXPECT_EQ(
        post("/api/auth/accept-invite",
             {{"email", "liam.nguyen@mail.demo.rotaly.test"}, {"password", pw}, {"code", code}})
            .status,
        200);
    // After acceptance the same account lists both workplaces.
    EXPECT_EQ(staff_login("liam.nguyen@mail.demo.rotaly.test", pw).data["workplaces"].size(), 2u);

    // Collects the conflict reasons of every staff member; the demo must hold both kinds and no
    // other.
    std::set<std::string> reasons;
    for (const auto& person : get("/api/staff", demo.owner).data)
        for (const auto& c :
             get("/api/staff/" + person["id"].get<std::string>() + "/conflicts", demo.owner).data)
            reasons.insert(c["reason"].get<std::string>());
    EXPECT_EQ(reasons, (std::set<std::string>{"outside_availability", "time_off"}));
    int with_email = 0;
    // is_string() adds 1 for each client with an e-mail and 0 otherwise.
    for (const auto& c : get("/api/clients", demo.owner).data) with_email += c["email"].is_string();
    EXPECT_GE(with_email, 5);
}

// A staff session against the router's whole table: every office route refuses it.
class StaffSessionSweep : public RouteSweepTest {};

TEST_F(StaffSessionSweep, a_staff_session_gets_403_from_every_office_route) {
    auto org = seed_first_org();
    auto made =
        post("/api/staff/" + org.ids["staff"] + "/provision-login",
             {{"email", "sweep.staff@example.test"}, {"password", "staff-pass"}, {"role", "staff"}},
             org.people.owner);
    // Any 2xx counts as the login being made.
    ASSERT_EQ(made.status / 100, 2) << made;
    auto login = post("/api/auth/staff-login",
                      {{"email", "sweep.staff@example.test"}, {"password", "staff-pass"}});
    ASSERT_EQ(login.status, 200) << login;
    // The staff member is built by hand from the login's token, since fill_body may need its
    // e-mail and password.
    Member staff;
    staff.token = login.data.value("token", "");
    staff.email = "sweep.staff@example.test";
    staff.password = "staff-pass";
    // A digest of the organisation's data before the sweep; any row changed by a refused route
    // would show up in the comparison at the end.
    auto before = digest(org.people.owner.org_id);
    int refused = 0;
    for (const auto& r : route_table()) {
        // The staff clock's own routes are the ones a staff session may reach; the console's
        // routes know no member or staff session at all (401, checked by the route sweep).
        if (!r.access.needs_session() || r.access.kind() == http::Access::Kind::staff ||
            r.access.kind() == http::Access::Kind::operator_console)
            continue;
        const auto* sample = sample_of(r);
        std::optional<json> body;
        // Routes with a sample body get it filled with the organisation's ids and the staff
        // member; the others are sent with no body.
        if (sample && sample->body) body = fill_body(*sample->body, org.ids, staff);
        auto res =
            send(r, fill_path(r.pattern, org.ids), sample ? sample->query : "", body, staff.token);
        EXPECT_EQ(res.status, 403) << label(r) << ": " << res;
        ++refused;
    }
    // More than 40 routes must have been tried, so a route table or skip rule that left the sweep
    // nearly empty would fail here.
    EXPECT_GT(refused, 40);
    // changed_tables gives an empty string when no table differs between the two digests.
    EXPECT_EQ(changed_tables(before, digest(org.people.owner.org_id)), "");
    // The session itself is live: the open session read names the staff role.
    auto who = get("/api/auth/session", staff.token);
    EXPECT_EQ(who.status, 200);
    EXPECT_EQ(who.data["role"], "staff");
}

}  // namespace
}  // namespace rotaly::testing
