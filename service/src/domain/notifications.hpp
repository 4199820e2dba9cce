#pragma once
// In-app notifications of office users (the header bell). Any rule of the service that
// should tell people something calls one of these inside its own transaction.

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

}  // namespace rotaly::notifications
