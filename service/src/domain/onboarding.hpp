#pragma once
// The setup checklist's status: each key is true once the organisation holds at least one
// matching record, wherever it was created.

#include <nlohmann/json.hpp>
#include <string>

#include "store/db.hpp"

namespace rotaly::onboarding {

nlohmann::json status(store::Connection& db, const std::string& org_id);

}  // namespace rotaly::onboarding
