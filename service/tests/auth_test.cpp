#include "support/service_fixture.hpp"

namespace rotaly::testing {
namespace {

class AuthTest : public ServiceTest {};

TEST_F(AuthTest, a_registered_owner_signs_in_after_verifying) {
  auto owner = register_org("Acme Care", "owner@acme.test");
  ASSERT_FALSE(owner.token.empty());
  EXPECT_EQ(owner.role, "owner");
  auto session = get("/api/auth/session", owner);
  EXPECT_EQ(session.status, 200) << session;
  EXPECT_EQ(session.data["org_id"], owner.org_id);
}

}  // namespace
}  // namespace rotaly::testing
