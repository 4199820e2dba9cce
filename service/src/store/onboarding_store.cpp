/*
 * Answers the setup checklist with one query of six EXISTS tests, each scoped to the organisation
 * and read into one Counts flag.
 */
#include "store/onboarding_store.hpp"

namespace rotaly::store::onboarding {

Counts of_org(Connection& db, const std::string& org_id) {
    auto st = db.prepare(
        "SELECT EXISTS(SELECT 1 FROM locations WHERE org_id = ?1), "
        "EXISTS(SELECT 1 FROM service_types WHERE org_id = ?1), "
        "EXISTS(SELECT 1 FROM staff WHERE org_id = ?1), "
        "EXISTS(SELECT 1 FROM clients WHERE org_id = ?1), "
        "EXISTS(SELECT 1 FROM shifts WHERE org_id = ?1), "
        "EXISTS(SELECT 1 FROM users WHERE org_id = ?1 AND role IN ('manager', 'scheduler', "
        "'office_user'))");
    st.bind_all(org_id);
    Counts c;
    // The query has no FROM and so yields one row; if step still returns none, every flag keeps
    // its default false.
    if (st.step()) {
        c.has_location = st.boolean(0);
        c.has_service_type = st.boolean(1);
        c.has_staff = st.boolean(2);
        c.has_client = st.boolean(3);
        c.has_shift = st.boolean(4);
        // Only users with one of the three listed roles count; a user with any other role does not
        // set this flag.
        c.has_team_member = st.boolean(5);
    }
    return c;
}

}  // namespace rotaly::store::onboarding
