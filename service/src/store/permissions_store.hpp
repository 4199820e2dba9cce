/*
 * Declares the permission grant record and the three organisation-scoped calls on it.
 */
#pragma once
#include <string>
#include <vector>

#include "store/db.hpp"

namespace rotaly::store::permissions {

struct Grant {
    std::string role;
    std::string permission;
    // Defaults to false, so a Grant built without this field records a denial.
    bool granted = false;
};

std::vector<Grant> list(Connection& db, const std::string& org_id);
std::vector<std::string> granted_to(Connection& db, const std::string& org_id,
                                    const std::string& role);
void upsert(Connection& db, const std::string& org_id, const Grant& grant);

}  // namespace rotaly::store::permissions
