// The operator console: accounts added only on the command line, the operator's sign-in and
// session, organisations and their suspension, support tickets of every organisation.

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "domain/operators.hpp"
#include "support/service_fixture.hpp"
#include "support/service_process.hpp"

namespace rotaly::testing {
namespace {

// Fixture for the operator console: it runs the service binary as a one-off command against this
// test's database, adds an operator directly, and counts rows with raw SQL.
class AdminConsole : public ServiceTest {
  protected:
    // Runs `rotaly-service --db <this test's database> --add-admin ...` with `password` as
    // its standard input, beside the running test service.
    ServiceProcess add_admin(const std::vector<std::string>& extra, const std::string& password) {
        // Each run gets its own numbered password file, so a case never reads an earlier case's
        // input.
        const std::string input = dir() + "/password" + std::to_string(++runs_) + ".txt";
        std::ofstream(input) << password << "\n";
        std::vector<std::string> args = {"--db", database(), "--signing-key",
                                         dir() + "/signing.key"};
        args.insert(args.end(), extra.begin(), extra.end());
        // The exit code from waiting up to 60 seconds is kept in last_exit_, which is what exit_of
        // returns.
        auto p = start_service(args, dir(), nullptr, input);
        last_exit_ = p.wait(std::chrono::seconds(60));
        return p;
    }
    // Runs the command and returns its exit code, copying standard error into err when err is
    // given.
    int exit_of(const std::vector<std::string>& extra, const std::string& password,
                std::string* err = nullptr) {
        auto p = add_admin(extra, password);
        if (err) *err = p.err();
        return last_exit_;
    }
    // Adds an operator directly (as the command does) and signs in: the console token.
    std::string sign_in_operator(const std::string& email = "ops@console.test",
                                 const std::string& password = "operator-password") {
        {
            // The inner scope commits and releases the connection before the HTTP sign-in, so that
            // request sees the new operator.
            auto conn = app().pool().acquire();
            store::Transaction tx(*conn);
            // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that
            // return void.
            EXPECT_TRUE(
                operators::add(*conn, PasswordCost::minimal, email, "Oona Operator", password)
                    .ok());
            tx.commit();
        }
        auto r = post("/api/admin/login", {{"email", email}, {"password", password}});
        EXPECT_EQ(r.status, 200) << r;
        // The token is empty when the response carries none.
        return r.data.value("token", "");
    }
    // Returns -1 when the query yields no row, which keeps that case apart from a count of 0.
    std::int64_t count(const std::string& sql) {
        auto conn = app().pool().acquire();
        auto st = conn->prepare(sql);
        return st.step() ? st.integer(0) : -1;
    }
    int runs_ = 0;
    int last_exit_ = -1;  // of the last add_admin
};

// The email is given with spaces and capitals; both the output and the later sign-in use the
// trimmed lower-case form.
TEST_F(AdminConsole, the_command_adds_an_operator_beside_the_running_service_who_can_sign_in) {
    auto p = add_admin({"--add-admin", " Ops@Console.TEST ", "--admin-name", "Oona Operator"},
                       "a-long-operator-password");
    ASSERT_EQ(last_exit_, 0) << p.err();
    EXPECT_NE(p.out().find("ops@console.test"), std::string::npos) << p.out();
    // The command must exit after adding the operator, not start serving, so "listening" must not
    // appear on standard error.
    EXPECT_EQ(p.err().find("listening"), std::string::npos) << "it must not serve: " << p.err();

    auto r = post("/api/admin/login",
                  {{"email", "ops@console.test"}, {"password", "a-long-operator-password"}});
    ASSERT_EQ(r.status, 200) << r;
    EXPECT_EQ(r.data.value("full_name", ""), "Oona Operator");
    EXPECT_FALSE(r.data.value("id", "").empty());
    const std::string token = r.data.value("token", "");
    ASSERT_FALSE(token.empty());
    // Only a hash of the token is stored; the password only as an argon2id hash.
    EXPECT_EQ(count("SELECT count(*) FROM operator_sessions WHERE token_hash = '" +
                    operators::token_hash(token) + "'"),
              1);
    // A query with the raw token finds no row, which shows the token is not stored as given.
    EXPECT_EQ(count("SELECT count(*) FROM operator_sessions WHERE token_hash = '" + token + "'"),
              0);
    EXPECT_EQ(count("SELECT count(*) FROM operators WHERE password_hash LIKE '$argon2id$%'"), 1);
    EXPECT_EQ(get("/api/admin/orgs", token).status, 200);
}

// The first add succeeds, so the "address taken" case has something to clash with; its upper-case
// FIRST checks that the clash ignores case.
TEST_F(AdminConsole, the_command_refuses_bad_accounts_and_stores_nothing) {
    ASSERT_EQ(
        exit_of({"--add-admin", "first@console.test", "--admin-name", "First"}, "twelve-chars"), 0);
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::string password;
        int exit_code;
        const char* says;
    };
    // Exit code 1 is a refused account and 2 is a missing argument. An empty "says" matches any
    // message, because find of an empty string returns 0.
    const std::vector<Case> cases = {
        {"11-character password",
         {"--add-admin", "b@console.test", "--admin-name", "B"},
         "eleven-char",
         1,
         "at least 12 characters"},
        {"empty password", {"--add-admin", "b@console.test", "--admin-name", "B"}, "", 1, "12"},
        {"an address taken",
         {"--add-admin", "FIRST@console.test", "--admin-name", "Again"},
         "another-long-password",
         1,
         "already exists"},
        {"not an address",
         {"--add-admin", "nobody", "--admin-name", "N"},
         "another-long-password",
         1,
         ""},
        {"no name", {"--add-admin", "c@console.test"}, "another-long-password", 2, "--admin-name"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(exit_of(c.args, c.password, &err), c.exit_code) << c.label << ": " << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.label << ": " << err;
    }
    // Only the first operator is stored, so no refused case wrote anything.
    EXPECT_EQ(count("SELECT count(*) FROM operators"), 1);
}

// Seeding the demo adds no operator but does add an organisation with staff that is suspended,
// plus tickets in both statuses.
TEST_F(AdminConsole, the_demo_creates_no_operator_and_fills_the_console) {
    seed_demo();
    EXPECT_EQ(count("SELECT count(*) FROM operators"), 0);
    const std::string op = sign_in_operator();
    auto orgs = get("/api/admin/orgs", op);
    ASSERT_EQ(orgs.status, 200) << orgs;
    int suspended = 0;
    for (const auto& o : orgs.data) {
        // The default of true counts a row without "active" as active, so it is not counted as
        // suspended.
        if (o.value("active", true)) continue;
        ++suspended;
        EXPECT_GT(o.value("staff_count", 0), 0) << o;
        // Its members cannot sign in: their passwords are nobody's, the demo's included.
    }
    EXPECT_EQ(suspended, 1) << orgs;
    // 401, not the 403 that a suspended member with the right password gets in a later test: the
    // demo password does not match this member.
    EXPECT_EQ(post("/api/auth/desktop-login",
                   {{"email", "owner@northgate.demo.rotaly.test"}, {"password", "demo-password"}})
                  .status,
              401);
    auto tickets = get("/api/admin/support-tickets", op);
    std::set<std::string> statuses;
    for (const auto& t : tickets.data) statuses.insert(t.value("status", ""));
    EXPECT_EQ(statuses, (std::set<std::string>{"open", "closed"})) << tickets;
    // Neither the demo member's credentials nor guessable passwords open the console.
    for (const char* pw : {"demo-password", "operator-password", "admin", "admin-password"})
        EXPECT_EQ(post("/api/admin/login", {{"email", "owner@demo.rotaly.test"}, {"password", pw}})
                      .status,
                  401);
}

// The four more failures below make five only if "wrong password" is the one case counted here:
// the unknown operator and the member name other emails, and the 400 case must not count.
TEST_F(AdminConsole, sign_in_refuses_wrong_passwords_with_a_message_and_locks_after_five) {
    sign_in_operator("ops@console.test", "operator-password");
    auto owner = register_org("Acme", "owner@acme.test");
    struct Case {
        const char* label;
        json body;
        int status;
        const char* error;
    };
    // A wrong password and an unknown operator get the same message, so the reply does not show
    // which emails belong to operators.
    const std::vector<Case> cases = {
        {"wrong password",
         {{"email", "ops@console.test"}, {"password", "wrong-password"}},
         401,
         "Invalid email or password."},
        {"unknown operator",
         {{"email", "nobody@console.test"}, {"password", "operator-password"}},
         401,
         "Invalid email or password."},
        {"a member's own credentials",
         {{"email", "owner@acme.test"}, {"password", "owner-password"}},
         401,
         "Invalid email or password."},
        {"no password", {{"email", "ops@console.test"}}, 400, "password is required"},
    };
    for (const auto& c : cases) {
        auto r = post("/api/admin/login", c.body);
        EXPECT_EQ(r.status, c.status) << c.label << ": " << r;
        EXPECT_EQ(r.error(), c.error) << c.label;
    }
    // Four more failures make five for this operator: then even the right password waits.
    for (int i = 0; i < 4; ++i)
        post("/api/admin/login", {{"email", "ops@console.test"}, {"password", "wrong-again"}});
    // Once the account is locked, even the right password is refused with 429.
    auto locked = post("/api/admin/login",
                       {{"email", "ops@console.test"}, {"password", "operator-password"}});
    EXPECT_EQ(locked.status, 429) << locked;
    // A member's sign-in is counted apart.
    EXPECT_EQ(sign_in("owner@acme.test", "owner-password").token.empty(), false);
}

// Acme has two users, the owner and the scheduler, and two staff records; Bravo adds a second
// organisation.
TEST_F(AdminConsole, organisations_list_counts_people_and_suspension_locks_members_out) {
    const std::string op = sign_in_operator();
    auto acme = register_org("Acme Care", "owner@acme.test");
    auto sched = add_user(acme, "scheduler", "s@acme.test");
    make_staff(acme, "Ann Active");
    make_staff(acme, "Bo Busy");
    auto other = register_org("Bravo Homes", "owner@bravo.test", "bravo-password");

    auto orgs = get("/api/admin/orgs", op);
    ASSERT_EQ(orgs.status, 200) << orgs;
    ASSERT_EQ(orgs.data.size(), 2u) << orgs;
    // This relies on Acme, registered first, coming first in the list.
    const auto& a = orgs.data[0];
    EXPECT_EQ(a.value("id", ""), acme.org_id);
    EXPECT_EQ(a.value("name", ""), "Acme Care");
    EXPECT_EQ(a.value("user_count", -1), 2);
    EXPECT_EQ(a.value("staff_count", -1), 2);
    EXPECT_EQ(a.value("active", false), true);
    EXPECT_FALSE(a.value("created_at", "").empty());

    auto suspended = post("/api/admin/orgs/" + acme.org_id + "/suspend", json::object(), op);
    ASSERT_EQ(suspended.status, 204) << suspended;
    EXPECT_EQ(get("/api/admin/orgs", op).data[0].value("active", true), false);
    const std::string says = "Your organisation's account is suspended. Please contact support.";
    // Signed-in members are refused on their next call, and signing in again is refused.
    for (const auto* who : {&acme, &sched}) {
        // Sessions made before the suspension get 401, while a fresh sign-in below gets 403; both
        // carry the same message.
        auto r = get("/api/staff", *who);
        EXPECT_EQ(r.status, 401) << r;
        EXPECT_EQ(r.error(), says);
    }
    auto again = post("/api/auth/desktop-login",
                      {{"email", "owner@acme.test"}, {"password", "owner-password"}});
    EXPECT_EQ(again.status, 403) << again;
    EXPECT_EQ(again.error(), says);
    // The other organisation works on.
    EXPECT_EQ(get("/api/staff", other).status, 200);
    // Suspending twice is no error; a suspension is in the organisation's audit trail.
    EXPECT_EQ(post("/api/admin/orgs/" + acme.org_id + "/suspend", json::object(), op).status, 204);

    // After reactivation, the session made before the suspension works again, so suspension
    // refuses sessions without deleting them.
    ASSERT_EQ(post("/api/admin/orgs/" + acme.org_id + "/reactivate", json::object(), op).status,
              204);
    EXPECT_EQ(get("/api/staff", acme).status, 200) << "the session lives on after reactivation";
    EXPECT_FALSE(sign_in("owner@acme.test", "owner-password").token.empty());
    // There are two audit rows across three calls, so the repeated suspend added none. The actor
    // name is the operator's name with an "(operator)" suffix.
    EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE org_id = '" + acme.org_id +
                    "' AND table_name = 'organisations' AND actor_name = 'Oona Operator "
                    "(operator)'"),
              2);

    // Both actions answer 404 for an unknown organisation id.
    for (const char* action : {"suspend", "reactivate"}) {
        auto r = post(std::string("/api/admin/orgs/no-such-org/") + action, json::object(), op);
        EXPECT_EQ(r.status, 404) << action << ": " << r;
    }
}

TEST_F(AdminConsole, tickets_of_every_organisation_and_their_status) {
    const std::string op = sign_in_operator();
    auto acme = register_org("Acme Care", "owner@acme.test", "owner-password", "Olive Owner");
    auto office = add_user(acme, "office_user", "o@acme.test", "Otto Office");
    auto bravo = register_org("Bravo Homes", "owner@bravo.test", "bravo-password", "Bea Bravo");
    // The office user files the ticket, so the listed user name, email and role are that user's,
    // not the owner's.
    ASSERT_EQ(post("/api/support",
                   {{"subject", "Export & totals"},
                    {"message", "Line one\nLine two"},
                    {"context", {{"app_version", "1.4.2"}, {"page", "/reports"}}}},
                   office)
                  .status,
              204);
    ASSERT_EQ(post("/api/support", {{"subject", "Bravo help"}, {"message", "Hi"}}, bravo).status,
              204);

    auto list = get("/api/admin/support-tickets", op);
    ASSERT_EQ(list.status, 200) << list;
    ASSERT_EQ(list.data.size(), 2u) << list;
    // The ticket is found by organisation name, so this test does not depend on list order.
    json acme_ticket;
    for (const auto& t : list.data)
        if (t.value("org_name", "") == "Acme Care") acme_ticket = t;
    ASSERT_TRUE(acme_ticket.is_object()) << list;
    EXPECT_EQ(acme_ticket.value("subject", ""), "Export & totals");
    EXPECT_EQ(acme_ticket.value("message", ""), "Line one\nLine two");
    EXPECT_EQ(acme_ticket.value("status", ""), "open");
    EXPECT_EQ(acme_ticket.value("user_name", ""), "Otto Office");
    EXPECT_EQ(acme_ticket.value("user_email", ""), "o@acme.test");
    EXPECT_EQ(acme_ticket.value("role", ""), "office_user");
    EXPECT_EQ(acme_ticket["context"].value("app_version", ""), "1.4.2");
    EXPECT_EQ(acme_ticket["context"].value("page", ""), "/reports");
    const std::string id = acme_ticket.value("id", "");

    struct Case {
        const char* label;
        json body;
        int status;
        const char* stored;
    };
    // The cases run in order on one ticket, so "stored" is the status left by the last accepted
    // change: the refused bodies leave "closed" until it is reopened.
    const std::vector<Case> cases = {
        {"closed", {{"status", "closed"}}, 204, "closed"},
        {"unknown value", {{"status", "done"}}, 400, "closed"},
        {"upper case", {{"status", "OPEN"}}, 400, "closed"},
        {"missing", json::object(), 400, "closed"},
        {"reopened", {{"status", "open"}}, 204, "open"},
    };
    // Looks the ticket up in a fresh listing and returns "missing" when it is not there.
    auto status_of = [&](const std::string& ticket) {
        for (const auto& t : get("/api/admin/support-tickets", op).data)
            if (t.value("id", "") == ticket) return t.value("status", "");
        return std::string("missing");
    };
    for (const auto& c : cases) {
        auto r = post("/api/admin/support-tickets/" + id + "/status", c.body, op);
        EXPECT_EQ(r.status, c.status) << c.label << ": " << r;
        // A refused status change must carry a message.
        if (c.status == 400) {
            EXPECT_FALSE(r.error().empty()) << c.label;
        }
        EXPECT_EQ(status_of(id), c.stored) << c.label;
    }
    // An unknown ticket id answers 404.
    auto missing =
        post("/api/admin/support-tickets/no-such-ticket/status", {{"status", "closed"}}, op);
    EXPECT_EQ(missing.status, 404) << missing;
}

}  // namespace
}  // namespace rotaly::testing
