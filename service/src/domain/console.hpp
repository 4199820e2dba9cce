#pragma once
// What the operator console does to organisations and support tickets. Suspension sets the
// organisation's status: its members' sign-ins and calls are refused with
// sessions::suspended_message until it is reactivated, and agent runs skip it.

#include <string>

#include "store/db.hpp"
#include "util/result.hpp"

namespace rotaly::console {

// Suspends (active false) or reactivates an organisation; not_found when there is none.
// Setting the status it already has changes nothing and succeeds.
Status set_org_active(store::Connection& db, const std::string& org_id, bool active);

// `status` must be "open" or "closed"; not_found for an unknown ticket.
Status set_ticket_status(store::Connection& db, const std::string& ticket_id,
                         const std::string& status);

}  // namespace rotaly::console
