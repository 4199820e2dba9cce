/*
 * Reads and writes an organisation's role-permission grants in role_permissions, with every query
 * filtered on org_id. list returns each stored row, including denied ones. granted_to returns only
 * the granted permissions of one role. upsert sets one grant.
 */
#include "store/permissions_store.hpp"

namespace rotaly::store::permissions {

std::vector<Grant> list(Connection& db, const std::string& org_id) {
    auto st = db.prepare(
        "SELECT role, permission, granted FROM role_permissions WHERE org_id = ?1 ORDER BY role, "
        "permission");
    st.bind_all(org_id);
    std::vector<Grant> out;
    while (st.step()) out.push_back({st.text(0), st.text(1), st.boolean(2)});
    return out;
}

std::vector<std::string> granted_to(Connection& db, const std::string& org_id,
                                    const std::string& role) {
    auto st = db.prepare(
        "SELECT permission FROM role_permissions WHERE org_id = ?1 AND role = ?2 AND granted = 1");
    st.bind_all(org_id, role);
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.text(0));
    return out;
}

void upsert(Connection& db, const std::string& org_id, const Grant& g) {
    // A second call for the same org, role and permission overwrites granted through ON CONFLICT
    // instead of adding a row, so revoking is an upsert with granted false.
    db.prepare(
          "INSERT INTO role_permissions (org_id, role, permission, granted) VALUES (?1,?2,?3,?4) "
          "ON CONFLICT (org_id, role, permission) DO UPDATE SET granted = excluded.granted")
        .bind_all(org_id, g.role, g.permission, g.granted)
        .run();
}

}  // namespace rotaly::store::permissions
