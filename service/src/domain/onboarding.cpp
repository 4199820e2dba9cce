/*
 * Builds the setup checklist as a JSON object of booleans. Six flags come straight from one store
 * query of the organisation's records. The seventh, has_permission_override, is computed here by
 * comparing the stored permission grants with the defaults that role ranks imply.
 */
#include "domain/onboarding.hpp"

#include "domain/permissions.hpp"
#include "store/onboarding_store.hpp"
#include "store/permissions_store.hpp"

namespace rotaly::onboarding {

namespace {

// A grant that differs from the role's default, or a default grant that was removed.
bool has_override(store::Connection& db, const std::string& org_id) {
    auto grants = store::permissions::list(db, org_id);
    for (const auto& p : permissions::catalogue()) {
        for (const char* role : {"manager", "scheduler", "office_user"}) {
            // A role holds a permission by default when its rank is at least the rank of the
            // permission's lowest_role.
            bool by_default = permissions::role_rank(role) >= permissions::role_rank(p.lowest_role);
            bool granted = false;
            // The last stored row that matches both role and key decides; with no matching row the
            // grant counts as false.
            for (const auto& g : grants)
                if (g.role == role && g.permission == p.key) granted = g.granted;
            // The first mismatch for any permission and role ends the scan.
            if (granted != by_default) return true;
        }
    }
    return false;
}

}  // namespace

nlohmann::json status(store::Connection& db, const std::string& org_id) {
    auto c = store::onboarding::of_org(db, org_id);
    return {{"has_location", c.has_location},
            {"has_service_type", c.has_service_type},
            {"has_staff", c.has_staff},
            {"has_client", c.has_client},
            {"has_shift", c.has_shift},
            {"has_team_member", c.has_team_member},
            {"has_permission_override", has_override(db, org_id)}};
}

}  // namespace rotaly::onboarding
