#pragma once
// Notifications of office users and support tickets.

#include <optional>
#include <string>
#include <vector>

#include "store/db.hpp"

namespace rotaly::store {

struct NotificationRow {
    std::string id;
    std::string org_id;
    std::string user_id;
    std::string title;
    std::string body;
    std::string created_at;
    std::optional<std::string> read_at;
};

// An entry of a staff member's own notification list.
struct StaffNotificationRow {
    std::string id;
    std::string org_id;
    std::string staff_id;
    std::string kind;
    std::string title;
    std::string body;
    std::optional<std::string> shift_id;
    std::string created_at;
    std::optional<std::string> read_at;
};

struct SupportTicketRow {
    std::string id;
    std::string org_id;
    std::string user_id;
    std::string sender_name;
    std::string sender_email;
    std::string org_name;
    std::string role;
    std::string subject;
    std::string message;
    std::string context;  // JSON text
    std::string status;
    std::string created_at;
};

namespace notifications {
void insert(Connection& db, const NotificationRow& row);
// Newest first, at most `limit`.
std::vector<NotificationRow> for_user(Connection& db, const std::string& org_id,
                                      const std::string& user_id, int limit);
std::int64_t unread_count(Connection& db, const std::string& org_id, const std::string& user_id);
// False when the notification is not the user's.
bool mark_read(Connection& db, const std::string& org_id, const std::string& user_id,
               const std::string& id, const std::string& at);
void mark_all_read(Connection& db, const std::string& org_id, const std::string& user_id,
                   const std::string& at);
}  // namespace notifications

namespace staff_notifications {
void insert(Connection& db, const StaffNotificationRow& row);
// Newest first, at most `limit`.
std::vector<StaffNotificationRow> for_staff(Connection& db, const std::string& org_id,
                                            const std::string& staff_id, int limit);
// False when the entry is not the person's.
bool mark_read(Connection& db, const std::string& org_id, const std::string& staff_id,
               const std::string& id, const std::string& at);
}  // namespace staff_notifications

namespace support {
void insert(Connection& db, const SupportTicketRow& row);
std::vector<SupportTicketRow> for_org(Connection& db, const std::string& org_id);
}  // namespace support

}  // namespace rotaly::store
