#pragma once
// A fingerprint of everything one organisation has stored, for checks that a call changed
// nothing of it (the route sweep, the fault tests). Tables are found in the schema
// catalogue: every table with an org_id column, plus the organisation's own row, so a
// table added by a later migration is covered without a change here.

#include <map>
#include <string>

#include "store/db.hpp"

namespace rotaly::store {

// Table name -> "<rows>:<hash>" of the organisation's rows in it (order-independent).
using OrgDigest = std::map<std::string, std::string>;

OrgDigest org_digest(Connection& db, const std::string& org_id);

}  // namespace rotaly::store
