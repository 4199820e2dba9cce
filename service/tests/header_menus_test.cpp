// Notifications, support messages and the profile of the signed-in user.

#include "domain/notifications.hpp"
#include "store/messages_store.hpp"
#include "support/service_fixture.hpp"

namespace rotaly::testing {
namespace {

class HeaderMenusTest : public ServiceTest {
  protected:
    // Creates a notification directly through a pooled database connection instead of over HTTP.
    // The body is always "details of " plus the title, which the list test checks against.
    void notify(const Member& m, const std::string& title) {
        auto conn = app().pool().acquire();
        notifications::notify_user(*conn, m.org_id, m.user_id, title, "details of " + title);
    }
};

// The owner gets two notifications and the manager one. Listing, counting and marking as read must
// each stay within the caller's own notifications.
TEST_F(HeaderMenusTest, notifications_list_newest_first_and_count_unread) {
    auto owner = register_org("Acme", "ada@acme.test");
    auto manager = add_user(owner, "manager", "max@acme.test");
    notify(owner, "first");
    notify(owner, "second");
    notify(manager, "for the manager");

    auto list = get("/api/notifications", owner).data;
    // Only the owner's two appear; the manager's notification is left out of the owner's list.
    ASSERT_EQ(list.size(), 2u);
    // "second" was created after "first", so newest-first order puts it at index 0.
    EXPECT_EQ(list[0]["title"], "second");
    EXPECT_EQ(list[0]["body"], "details of second");
    EXPECT_EQ(list[0]["read"], false);
    // Twenty-four characters is the length of an instant with millisecond fraction and a trailing
    // Z, as in the message shown with the assertion.
    EXPECT_EQ(list[0]["created_at"].get<std::string>().size(), 24u)
        << "2025-03-01T09:00:00.000Z form";
    EXPECT_EQ(get("/api/notifications/unread-count", owner).data, json({{"count", 2}}));

    // list[1] is the older "first" notification. Marking it read answers 204, the unread count
    // drops from 2 to 1, and a fresh list shows index 1 as read.
    EXPECT_EQ(post("/api/notifications/" + list[1]["id"].get<std::string>() + "/read",
                   json::object(), owner)
                  .status,
              204);
    EXPECT_EQ(get("/api/notifications/unread-count", owner).data["count"], 1);
    EXPECT_EQ(get("/api/notifications", owner).data[1]["read"], true);

    // Another user's notification is not found, and stays unread.
    auto managers = get("/api/notifications", manager).data;
    // The owner tries to mark the manager's notification as read. The answer is 404 rather than a
    // permission error, and the manager's count staying at 1 shows that nothing was changed.
    auto r = post("/api/notifications/" + managers[0]["id"].get<std::string>() + "/read",
                  json::object(), owner);
    EXPECT_EQ(r.status, 404) << r;
    EXPECT_EQ(get("/api/notifications/unread-count", manager).data["count"], 1);

    // read-all clears only the caller's unread notifications: the owner drops to 0 while the
    // manager keeps 1.
    EXPECT_EQ(post("/api/notifications/read-all", json::object(), owner).status, 204);
    EXPECT_EQ(get("/api/notifications/unread-count", owner).data["count"], 0);
    EXPECT_EQ(get("/api/notifications/unread-count", manager).data["count"], 1);
}

// One notification goes to the scheduler role and above, another to holders of "staff.manage". The
// expected counts show the owner and manager receive both, the scheduler only the role one, and
// the office user neither.
TEST_F(HeaderMenusTest, notify_roles_reaches_exactly_the_roles_at_or_above) {
    auto owner = register_org("Acme", "ada@acme.test");
    auto manager = add_user(owner, "manager", "max@acme.test");
    auto scheduler = add_user(owner, "scheduler", "sam@acme.test");
    auto office = add_user(owner, "office_user", "olly@acme.test");
    {
        auto conn = app().pool().acquire();
        notifications::notify_roles(*conn, owner.org_id, "scheduler", "Series ready",
                                    "12 shifts made");
        notifications::notify_permission(*conn, owner.org_id, "staff.manage", "New staff", "x");
    }
    EXPECT_EQ(get("/api/notifications/unread-count", owner).data["count"], 2);
    EXPECT_EQ(get("/api/notifications/unread-count", manager).data["count"], 2);
    EXPECT_EQ(get("/api/notifications/unread-count", scheduler).data["count"], 1);
    EXPECT_EQ(get("/api/notifications/unread-count", office).data["count"], 0);
}

// The sender's name, email, organisation and role are taken from the signed-in account, not from
// the request body.
TEST_F(HeaderMenusTest, support_stores_the_ticket_with_the_senders_details_and_context) {
    auto owner = register_org("Acme Care", "ada@acme.test", "owner-password", "Ada Owner");
    json context = {{"app_version", "1.1.7"}, {"page", "/schedule"}, {"role", "owner"}};
    auto r = post("/api/support",
                  {{"subject", "  Grid is slow "}, {"message", "It lags."}, {"context", context}},
                  owner);
    // A stored ticket answers 204 with an empty body.
    ASSERT_EQ(r.status, 204) << r;
    EXPECT_TRUE(r.body.empty());
    auto conn = app().pool().acquire();
    auto tickets = store::support::for_org(*conn, owner.org_id);
    ASSERT_EQ(tickets.size(), 1u);
    // The spaces around "  Grid is slow " are trimmed from the subject, while the message is kept
    // as sent.
    EXPECT_EQ(tickets[0].subject, "Grid is slow");
    EXPECT_EQ(tickets[0].message, "It lags.");
    EXPECT_EQ(tickets[0].sender_name, "Ada Owner");
    EXPECT_EQ(tickets[0].sender_email, "ada@acme.test");
    EXPECT_EQ(tickets[0].org_name, "Acme Care");
    EXPECT_EQ(tickets[0].role, "owner");
    // The context object is stored as JSON text and must parse back equal to what was sent.
    EXPECT_EQ(json::parse(tickets[0].context), context);
}

// The name is trimmed and the email lowercased on save. The session then shows the new name, and
// signing in with a different-case spelling of the new address reaches the same user.
TEST_F(HeaderMenusTest, profile_reads_and_changes_name_and_email) {
    auto owner = register_org("Acme", "ada@acme.test", "owner-password", "Ada Owner");
    auto p = get("/api/profile", owner);
    ASSERT_EQ(p.status, 200);
    EXPECT_EQ(p.data["full_name"], "Ada Owner");
    EXPECT_EQ(p.data["email"], "ada@acme.test");

    auto r = put("/api/profile", {{"full_name", "  Ada Lovelace "}, {"email", "Ada.L@Acme.test"}},
                 owner);
    ASSERT_EQ(r.status, 200) << r;
    EXPECT_EQ(r.data["full_name"], "Ada Lovelace");
    EXPECT_EQ(r.data["email"], "ada.l@acme.test");
    EXPECT_EQ(get("/api/auth/session", owner).data["full_name"], "Ada Lovelace");
    EXPECT_EQ(sign_in("ADA.L@acme.test", "owner-password").user_id, owner.user_id);
}

// Each case must be refused with its status and an error text containing the given fragment.
TEST_F(HeaderMenusTest, profile_refusals) {
    auto owner = register_org("Acme", "ada@acme.test", "owner-password");
    // The manager exists so the "address taken" case has an account to clash with; its address is
    // sent in upper case to show the clash check ignores case.
    add_user(owner, "manager", "max@acme.test");
    struct Case {
        const char* label;
        json body;
        int status;
        const char* text;
    } cases[] = {
        {"wrong current password",
         {{"current_password", "nope-nope"}, {"new_password", "new-password"}},
         400,
         "Current password is incorrect"},
        {"short new password",
         {{"current_password", "owner-password"}, {"new_password", "short"}},
         400,
         "at least 8"},
        {"new without current", {{"new_password", "new-password"}}, 400, "current password"},
        {"address taken, other case", {{"email", "MAX@acme.test"}}, 409, "already uses"},
        {"bad address", {{"email", "max-at-acme"}}, 400, "valid email"},
        {"empty name", {{"full_name", "   "}}, 400, "Full name"},
    };
    // All cases run against the same owner. Afterwards the email must be unchanged and the
    // original password must still sign in, so no refused request may apply part of its body.
    for (const auto& c : cases) {
        auto r = put("/api/profile", c.body, owner);
        EXPECT_EQ(r.status, c.status) << c.label << ": " << r;
        EXPECT_NE(r.error().find(c.text), std::string::npos) << c.label << ": " << r;
    }
    EXPECT_EQ(get("/api/profile", owner).data["email"], "ada@acme.test") << "nothing changed";
    EXPECT_EQ(sign_in("ada@acme.test", "owner-password").role, "owner");
}

// A second sign-in stands for another device with its own session. After the change only the
// session that made it stays valid, the new password signs in, and a "Password changed"
// notification is the newest.
TEST_F(HeaderMenusTest, changing_the_password_keeps_this_session_and_ends_the_others) {
    auto owner = register_org("Acme", "ada@acme.test", "owner-password");
    auto other_device = sign_in("ada@acme.test", "owner-password");
    auto r = put("/api/profile",
                 {{"current_password", "owner-password"}, {"new_password", "brand-new-pw"}}, owner);
    ASSERT_EQ(r.status, 200) << r;
    EXPECT_EQ(get("/api/profile", owner).status, 200);
    EXPECT_EQ(get("/api/profile", other_device).status, 401);
    EXPECT_EQ(sign_in("ada@acme.test", "brand-new-pw").user_id, owner.user_id);
    auto notes = get("/api/notifications", owner).data;
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0]["title"], "Password changed");
}

}  // namespace
}  // namespace rotaly::testing
