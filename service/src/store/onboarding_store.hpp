#pragma once
// Whether an organisation holds at least one record of each kind the setup checklist asks for.

#include <string>

#include "store/db.hpp"

namespace rotaly::store::onboarding {

struct Counts {
    bool has_location = false;
    bool has_service_type = false;
    bool has_staff = false;
    bool has_client = false;
    bool has_shift = false;
    bool has_team_member = false;  // an office user other than an owner
};

Counts of_org(Connection& db, const std::string& org_id);

}  // namespace rotaly::store::onboarding
