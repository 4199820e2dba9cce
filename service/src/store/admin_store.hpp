#pragma once
// The operator console's reads and writes across organisations: organisations with their
// head counts and status, support tickets of every organisation.

#include <optional>
#include <string>
#include <vector>

#include "store/db.hpp"
#include "store/messages_store.hpp"

namespace rotaly::store::console {

struct OrgSummary {
    std::string id;
    std::string name;
    std::string created_at;
    std::int64_t user_count = 0;   // office users (not staff mobile logins)
    std::int64_t staff_count = 0;  // active staff members
    std::string status;            // active | suspended
};

// Oldest first.
std::vector<OrgSummary> organisations(Connection& db);
// False when there is no such organisation.
bool set_org_status(Connection& db, const std::string& org_id, const std::string& status);

// Every organisation's tickets, newest first.
std::vector<SupportTicketRow> tickets(Connection& db);
std::optional<SupportTicketRow> find_ticket(Connection& db, const std::string& id);
void set_ticket_status(Connection& db, const std::string& org_id, const std::string& id,
                       const std::string& status);

}  // namespace rotaly::store::console
