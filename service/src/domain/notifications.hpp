#pragma once
// In-app notifications of office users (the header bell). Any rule of the service that
// should tell people something calls one of these inside its own transaction.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/db.hpp"

namespace rotaly::notifications {

void notify_user(store::Connection& db, const std::string& org_id, const std::string& user_id,
                 const std::string& title, const std::string& body);
// Every active office user of the organisation whose role ranks at least `lowest_role`.
void notify_roles(store::Connection& db, const std::string& org_id, std::string_view lowest_role,
                  const std::string& title, const std::string& body);
// Every active office user holding the permission key (owners always do).
void notify_permission(store::Connection& db, const std::string& org_id,
                       std::string_view permission, const std::string& title,
                       const std::string& body);

// An entry in a staff member's own list, read on the staff page. `kind` names the rule
// (e.g. "time_off_decided", "swap_offer", "shift_alert").
void notify_staff(store::Connection& db, const std::string& org_id, const std::string& staff_id,
                  const std::string& kind, const std::string& title, const std::string& body,
                  const std::optional<std::string>& shift_id = std::nullopt);

}  // namespace rotaly::notifications
