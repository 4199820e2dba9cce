#pragma once
// The catalogue of permission keys and the default role matrix. The owner holds every
// key; the other roles hold what the organisation's matrix grants them.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/db.hpp"
#include "util/result.hpp"

namespace rotaly::permissions {

struct Permission {
    std::string_view key;
    std::string_view label;
    std::string_view lowest_role;  // the default: this role and every higher one hold it
};

// In the order of the matrix rows.
const std::vector<Permission>& catalogue();
bool is_known_key(std::string_view key);

// 4 owner, 3 manager, 2 scheduler, 1 office_user, 0 for anything else.
int role_rank(std::string_view role);
bool is_role(std::string_view role);

// The grants a new organisation starts with (every non-owner role x every key).
void seed_defaults(store::Connection& db, const std::string& org_id);

// The keys a member of the role holds in the organisation.
std::set<std::string> for_role(store::Connection& db, const std::string& org_id,
                               const std::string& role);

// Changes one cell of the matrix. The owner's column is fixed.
Status set_grant(store::Connection& db, const std::string& org_id, const std::string& role,
                 const std::string& key, bool granted);

}  // namespace rotaly::permissions
