/*
 * Writes in-app notification rows on the caller's connection, so each insert joins whatever
 * transaction the caller already holds. notify_user and notify_staff each insert one row with a
 * fresh id and the current time, and leave the row's last field as std::nullopt. notify_roles and
 * notify_permission list the organisation's users, skip inactive ones, and call notify_user once
 * for each user that passes their test, so one call can write many rows or none.
 */
#include "domain/notifications.hpp"

#include "domain/permissions.hpp"
#include "store/accounts_store.hpp"
#include "store/messages_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::notifications {

void notify_user(store::Connection& db, const std::string& org_id, const std::string& user_id,
                 const std::string& title, const std::string& body) {
    store::notifications::insert(db,
                                 {new_id(), org_id, user_id, title, body, now_iso(), std::nullopt});
}

void notify_roles(store::Connection& db, const std::string& org_id, std::string_view lowest_role,
                  const std::string& title, const std::string& body) {
    for (const auto& u : store::users::list(db, org_id)) {
        // Equal rank qualifies: a user whose role ranks the same as lowest_role is notified.
        if (u.active && permissions::role_rank(u.role) >= permissions::role_rank(lowest_role))
            notify_user(db, org_id, u.id, title, body);
    }
}

void notify_permission(store::Connection& db, const std::string& org_id,
                       std::string_view permission, const std::string& title,
                       const std::string& body) {
    for (const auto& u : store::users::list(db, org_id)) {
        if (!u.active) continue;
        // The role's permission set is looked up again for every active user, and count tests
        // whether the key is in it.
        if (permissions::for_role(db, org_id, u.role).count(std::string(permission)))
            notify_user(db, org_id, u.id, title, body);
    }
}

void notify_staff(store::Connection& db, const std::string& org_id, const std::string& staff_id,
                  const std::string& kind, const std::string& title, const std::string& body,
                  const std::optional<std::string>& shift_id) {
    store::staff_notifications::insert(
        db, {new_id(), org_id, staff_id, kind, title, body, shift_id, now_iso(), std::nullopt});
}

}  // namespace rotaly::notifications
