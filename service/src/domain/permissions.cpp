/*
 * Permission keys come from a fixed catalogue, and each key names the lowest role that holds it by
 * default. seed_defaults writes one grant row for every non-owner role and key by comparing role
 * ranks, and for_role reads those rows back. The owner skips storage entirely and always gets the
 * whole catalogue. set_grant changes one stored cell and refuses the owner, unknown roles and
 * unknown keys.
 */
#include "domain/permissions.hpp"

#include "store/permissions_store.hpp"

namespace rotaly::permissions {

const std::vector<Permission>& catalogue() {
    // The function-local static is built once, on the first call. Its string_view fields point at
    // string literals, so the views stay valid for the whole program.
    static const std::vector<Permission> list = {
        {"shifts.create", "Create shifts", "scheduler"},
        {"shifts.edit", "Edit shifts", "scheduler"},
        {"shifts.cancel", "Cancel shifts", "scheduler"},
        {"shifts.reassign", "Reassign staff on shifts", "scheduler"},
        {"requests.view", "View the Requests page", "scheduler"},
        {"swaps.manage", "Approve/reject shift swaps", "scheduler"},
        {"claims.manage", "Approve/decline open-shift claims", "scheduler"},
        {"time_off.manage", "Approve/decline time off", "scheduler"},
        {"staff.manage", "Manage staff", "manager"},
        {"clients.manage", "Manage clients", "manager"},
        {"reports.view", "View reports", "office_user"},
        {"settings.manage", "Manage settings", "owner"},
        {"locations.manage", "Manage locations", "owner"},
        {"service_types.manage", "Manage service types", "manager"},
        {"agents.manage", "Configure office agents", "owner"},
    };
    return list;
}

bool is_known_key(std::string_view key) {
    for (const auto& p : catalogue())
        if (p.key == key) return true;
    return false;
}

int role_rank(std::string_view role) {
    if (role == "owner") return 4;
    if (role == "manager") return 3;
    if (role == "scheduler") return 2;
    if (role == "office_user") return 1;
    return 0;
}

bool is_role(std::string_view role) {
    return role_rank(role) > 0;
}

void seed_defaults(store::Connection& db, const std::string& org_id) {
    for (const char* role : {"manager", "scheduler", "office_user"}) {
        for (const auto& p : catalogue()) {
            // Example: scheduler (rank 2) against "reports.view" (lowest office_user, rank 1) is
            // granted; against "staff.manage" (lowest manager, rank 3) it is denied.
            bool granted = role_rank(role) >= role_rank(p.lowest_role);
            store::permissions::upsert(db, org_id, {role, std::string(p.key), granted});
        }
    }
}

std::set<std::string> for_role(store::Connection& db, const std::string& org_id,
                               const std::string& role) {
    std::set<std::string> out;
    if (role == "owner") {
        for (const auto& p : catalogue()) out.insert(std::string(p.key));
        return out;
    }
    // Stored keys that are no longer in the catalogue are dropped here, so a leftover row grants
    // nothing.
    for (auto& key : store::permissions::granted_to(db, org_id, role))
        if (is_known_key(key)) out.insert(std::move(key));
    return out;
}

Status set_grant(store::Connection& db, const std::string& org_id, const std::string& role,
                 const std::string& key, bool granted) {
    if (role == "owner")
        return forbidden("The owner's permissions are fixed and cannot be changed.");
    // is_role also accepts "owner", but the owner has already returned above, so only manager,
    // scheduler and office_user get past this point.
    if (!is_role(role)) return invalid("role must be one of manager, scheduler or office_user");
    if (!is_known_key(key)) return invalid("Unknown permission: " + key);
    store::permissions::upsert(db, org_id, {role, key, granted});
    return ok();
}

}  // namespace rotaly::permissions
