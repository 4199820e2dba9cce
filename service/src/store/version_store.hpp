#pragma once
// The version of an organisation's schedule data: triggers raise it in the transaction of
// every change (migration 015), so equal versions mean equal data.

#include <cstdint>
#include <string>

#include "store/db.hpp"

namespace rotaly::store::org_versions {

std::int64_t current(Connection& db, const std::string& org_id);

}  // namespace rotaly::store::org_versions
