// Two organisations side by side: nothing one member calls reads or changes the other's records.

#include "domain/notifications.hpp"
#include "store/accounts_store.hpp"
#include "store/messages_store.hpp"
#include "support/service_fixture.hpp"

namespace rotaly::testing {
namespace {

// Builds two organisations with one record of every kind each, so every list and lookup has
// something from the other side that could leak.
class TenancyTest : public ServiceTest {
  protected:
    struct Org {
        Member owner;
        std::string staff, client, location, service_type, skill, notification;
    };

    // Every record name starts with the organisation name, which lets the test search bodies for
    // "Bravo".
    Org make_org(const std::string& name, const std::string& email, const std::string& tz) {
        Org o;
        o.owner = register_org(name, email);
        o.skill = make_skill(o.owner, name + " skill");
        o.staff = make_staff(o.owner, name + " staffer", {o.skill});
        o.client = make_client(o.owner, name + " client");
        o.location = make_location(o.owner, name + " site", tz);
        o.service_type = make_service_type(o.owner, name + " visit", "#112233", {o.skill});
        auto conn = app().pool().acquire();
        // The timezone is written to the store directly; the first test gives the two
        // organisations different zones so a leaked setting would show.
        store::orgs::set_timezone(*conn, o.owner.org_id, tz);
        notifications::notify_user(*conn, o.owner.org_id, o.owner.user_id, name + " news", "body");
        // for_user with limit 1 must return the notification just sent; at(0) throws if the list
        // is empty.
        o.notification =
            store::notifications::for_user(*conn, o.owner.org_id, o.owner.user_id, 1).at(0).id;
        return o;
    }
};

TEST_F(TenancyTest, no_endpoint_reads_or_changes_another_organisations_records) {
    Org a = make_org("Alpha", "a@alpha.test", "Europe/London");
    Org b = make_org("Bravo", "b@bravo.test", "Asia/Tokyo");
    // The owner's user id and the org id are included too, so a body naming B's owner or
    // organisation counts as a leak.
    const std::vector<std::string> b_ids = {b.staff,         b.client,      b.location,
                                            b.service_type,  b.skill,       b.notification,
                                            b.owner.user_id, b.owner.org_id};

    // Reads of one record by another organisation's id.
    struct Lookup {
        const char* method;
        std::string path;
    } lookups[] = {
        {"GET", "/api/staff/" + b.staff},
        {"GET", "/api/clients/" + b.client},
        {"POST", "/api/notifications/" + b.notification + "/read"},
    };
    // Each lookup sends A's token with one of B's ids and must answer 404.
    for (const auto& l : lookups) {
        auto r = call(l.method, l.path, std::nullopt, a.owner.token);
        EXPECT_EQ(r.status, 404) << l.method << " " << l.path << ": " << r;
    }

    // Lists: none of B's ids or names show up for A.
    for (const char* path :
         {"/api/staff", "/api/clients", "/api/locations", "/api/service-types", "/api/skills",
          "/api/notifications", "/api/permissions/roles", "/api/profile", "/api/auth/session",
          "/api/settings/timezone", "/api/settings/features", "/api/settings/work-settings"}) {
        auto r = get(path, a.owner);
        ASSERT_EQ(r.status, 200) << path << ": " << r;
        // A plain substring search over the raw body, so an id anywhere in the JSON counts.
        for (const auto& id : b_ids)
            EXPECT_EQ(r.body.find(id), std::string::npos) << path << " shows " << id;
        EXPECT_EQ(r.body.find("Bravo"), std::string::npos) << path << ": " << r.body;
    }
    EXPECT_EQ(get("/api/settings/timezone", a.owner).data, "Europe/London");
    // A sees its own single notification, not B's as well.
    EXPECT_EQ(get("/api/notifications/unread-count", a.owner).data["count"], 1);

    // Changes made by A stay in A.
    ASSERT_EQ(put("/api/settings/features", {{"clients_enabled", false}}, a.owner).status, 200);
    ASSERT_EQ(
        put("/api/permissions/roles",
            {{"role", "scheduler"}, {"permission", "shifts.edit"}, {"granted", false}}, a.owner)
            .status,
        200);
    ASSERT_EQ(post("/api/notifications/read-all", json::object(), a.owner).status, 204);
    ASSERT_EQ(post("/api/support", {{"subject", "Help"}, {"message", "Please"}}, a.owner).status,
              204);

    // After A's changes, B's feature flag, unread count, permission grant and support requests
    // must still be as make_org left them.
    EXPECT_EQ(get("/api/settings/features", b.owner).data["clients_enabled"], true);
    EXPECT_EQ(get("/api/notifications/unread-count", b.owner).data["count"], 1);
    auto b_roles = get("/api/permissions/roles", b.owner).data;
    // Starts false, so the check also fails when B's role list has no scheduler shifts.edit row.
    bool b_scheduler_edits = false;
    for (const auto& g : b_roles)
        if (g["role"] == "scheduler" && g["permission"] == "shifts.edit")
            b_scheduler_edits = g["granted"];
    EXPECT_TRUE(b_scheduler_edits);
    auto conn = app().pool().acquire();
    // The support request A posted is stored under A's organisation only.
    EXPECT_TRUE(store::support::for_org(*conn, b.owner.org_id).empty());
    EXPECT_EQ(store::support::for_org(*conn, a.owner.org_id).size(), 1u);
}

TEST_F(TenancyTest, a_token_of_one_organisation_cannot_be_pointed_at_another) {
    Org a = make_org("Alpha", "a@alpha.test", "UTC");
    Org b = make_org("Bravo", "b@bravo.test", "UTC");
    // The organisation comes from the session, never from the request.
    auto r = get("/api/staff?org_id=" + b.owner.org_id, a.owner);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body.find(b.staff), std::string::npos);
    // An X-Org-Id header naming B gets the same treatment.
    auto r2 = raw("GET", "/api/staff", "",
                  {{"Authorization", "Bearer " + a.owner.token}, {"X-Org-Id", b.owner.org_id}});
    EXPECT_EQ(r2.body.find(b.staff), std::string::npos);
}

}  // namespace
}  // namespace rotaly::testing
