#pragma once
// The signed-in office user's own name, e-mail address and password.

#include <optional>
#include <string>

#include "app/config.hpp"
#include "store/accounts_store.hpp"
#include "util/result.hpp"

namespace rotaly::profile {

inline constexpr std::size_t min_new_password = 8;

struct Change {
    std::optional<std::string> full_name;
    std::optional<std::string> email;
    std::optional<std::string> current_password;
    std::optional<std::string> new_password;
};

// Applies the change. A new password needs the current one; a new e-mail address must be
// free (compared in lower case). Changing the password ends the user's other sessions.
Result<store::UserRow> update(store::Connection& db, PasswordCost cost, const std::string& org_id,
                              const std::string& user_id, const std::string& session_id,
                              const Change& change);

}  // namespace rotaly::profile
