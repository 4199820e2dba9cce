// The default role matrix, the member's own keys and the service enforcing them.

#include "domain/permissions.hpp"

#include "support/service_fixture.hpp"

namespace rotaly::testing {
namespace {

// Each test registers its own organisation with register_org, and every user it adds sits under
// that owner.
class PermissionsTest : public ServiceTest {};

// scheduler_keys is the base set of eight. A scheduler's default is that base plus reports.view,
// which makes nine keys. A manager's default is the base plus four more, reports.view among them,
// which makes twelve keys.
TEST_F(PermissionsTest, each_role_holds_the_default_keys) {
    auto owner = register_org("Acme", "ada@acme.test");
    const std::vector<std::string> scheduler_keys = {
        "shifts.create", "shifts.edit",  "shifts.cancel", "shifts.reassign",
        "requests.view", "swaps.manage", "claims.manage", "time_off.manage"};
    std::vector<std::string> manager_keys = scheduler_keys;
    manager_keys.insert(manager_keys.end(),
                        {"staff.manage", "clients.manage", "reports.view", "service_types.manage"});
    auto with_reports = scheduler_keys;
    with_reports.push_back("reports.view");
    struct Case {
        const char* role;
        std::vector<std::string> keys;
    } cases[] = {
        {"office_user", {"reports.view"}},
        {"scheduler", with_reports},
        {"manager", manager_keys},
    };
    int n = 0;
    for (const auto& c : cases) {
        // n++ gives each added user a distinct address (user0, user1, user2) within the one
        // organisation.
        auto m = add_user(owner, c.role, "user" + std::to_string(n++) + "@acme.test");
        auto r = get("/api/permissions/me", m);
        ASSERT_EQ(r.status, 200) << r;
        // Both sides become sets, so the order of the response and any repeated keys in it do not
        // affect the comparison.
        std::set<std::string> got(r.data.begin(), r.data.end());
        EXPECT_EQ(got, std::set<std::string>(c.keys.begin(), c.keys.end())) << c.role << ": " << r;
    }
    // The owner is checked only by count: its key list must be exactly as long as the whole
    // catalogue.
    auto all = get("/api/permissions/me", owner).data;
    EXPECT_EQ(all.size(), permissions::catalogue().size());
}

TEST_F(PermissionsTest, the_matrix_lists_every_non_owner_pair_and_changes_take_effect) {
    auto owner = register_org("Acme", "ada@acme.test");
    auto scheduler = add_user(owner, "scheduler", "sam@acme.test");
    auto roles = get("/api/permissions/roles", owner).data;
    // The matrix has three rows per catalogue key, one for each non-owner role, and no row may
    // name the owner.
    EXPECT_EQ(roles.size(), 3 * permissions::catalogue().size());
    for (const auto& g : roles) EXPECT_NE(g["role"], "owner");

    // Revoking requests.view from the scheduler role must show up in the keys of a scheduler who
    // was added before the change.
    auto r =
        put("/api/permissions/roles",
            {{"role", "scheduler"}, {"permission", "requests.view"}, {"granted", false}}, owner);
    ASSERT_EQ(r.status, 200) << r;
    auto keys = get("/api/permissions/me", scheduler).data;
    EXPECT_EQ(std::find(keys.begin(), keys.end(), "requests.view"), keys.end());

    // Managers may read the matrix but only holders of settings.manage change it.
    auto manager = add_user(owner, "manager", "max@acme.test");
    EXPECT_EQ(get("/api/permissions/roles", manager).status, 200);
    EXPECT_EQ(
        put("/api/permissions/roles",
            {{"role", "scheduler"}, {"permission", "shifts.edit"}, {"granted", false}}, manager)
            .status,
        403);
    // A scheduler cannot even read the matrix.
    EXPECT_EQ(get("/api/permissions/roles", scheduler).status, 403);

    // Granting settings.manage to managers lets them.
    ASSERT_EQ(
        put("/api/permissions/roles",
            {{"role", "manager"}, {"permission", "settings.manage"}, {"granted", true}}, owner)
            .status,
        200);
    // After the grant, the features endpoint answers 200 for the manager, who was added before the
    // grant.
    EXPECT_EQ(put("/api/settings/features", {{"clients_enabled", false}}, manager).status, 200);
}

}  // namespace
}  // namespace rotaly::testing
