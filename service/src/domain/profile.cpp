/*
 * Checks a requested profile change in full before writing anything. It then stores the name and
 * e-mail address, replaces the password hash when a password was given, and notifies the user of
 * each password or address change. The returned row carries the new name and address.
 */
#include "domain/profile.hpp"

#include "domain/accounts.hpp"
#include "domain/notifications.hpp"
#include "domain/passwords.hpp"
#include "util/time.hpp"

namespace rotaly::profile {

Result<store::UserRow> update(store::Connection& db, PasswordCost cost, const std::string& org_id,
                              const std::string& user_id, const std::string& session_id,
                              const Change& change) {
    auto user = store::users::find(db, org_id, user_id);
    if (!user) return not_found("Your account was not found.");
    std::string name = user->full_name;
    std::string email = user->email;
    if (change.full_name) {
        if (change.full_name->empty()) return invalid("Full name cannot be empty.");
        name = *change.full_name;
    }
    if (change.email) {
        auto normal = accounts::normalise_email(*change.email);
        if (!normal) return normal.error();
        // An unchanged address skips the lookup, so the user's own account never counts as a
        // conflict.
        if (normal.value() != user->email) {
            auto other = store::users::find_by_email(db, normal.value());
            if (other) return conflict("Another account already uses this email address.");
        }
        email = normal.value();
    }
    // Supplying either password field starts a password change, so a new password sent without the
    // current one is refused rather than ignored.
    bool password_change = change.current_password || change.new_password;
    if (password_change) {
        if (!change.current_password || change.current_password->empty())
            return invalid("Enter your current password to set a new one.");
        if (!change.new_password || change.new_password->size() < min_new_password)
            return invalid("New password must be at least 8 characters.");
        if (!passwords::verify(user->password_hash, *change.current_password))
            return invalid("Current password is incorrect.");
    }
    store::users::update_profile(db, org_id, user_id, name, email);
    if (password_change) {
        store::users::set_password_hash(db, user_id, passwords::hash(*change.new_password, cost));
        // The current session_id is passed along with the user, so the device making the change
        // stays signed in.
        store::sessions::revoke_all_for_user(db, user_id, now_iso(), session_id);
        notifications::notify_user(
            db, org_id, user_id, "Password changed",
            "Your password was changed. Other devices have been signed out.");
    }
    // Compared with the stored address after normalising, so resubmitting the same address sends
    // no notice.
    if (email != user->email)
        notifications::notify_user(db, org_id, user_id, "Email address changed",
                                   "You now sign in with " + email + ".");
    user->full_name = name;
    user->email = email;
    return *user;
}

}  // namespace rotaly::profile
