#pragma once
// Office-user accounts of an organisation as the owner manages them: the list, accounts
// made with a temporary password, and deactivation.
//
// Accounts made here are verified (they sign in at once) and never owners. The temporary
// password is stored only as its argon2id hash and is never mailed or logged. A location
// scope is stored and shown; it does not narrow what the account may see or do.
// Deactivation ends the person's sessions at once and refuses their next sign-in.

#include <optional>
#include <string>
#include <vector>

#include "app/config.hpp"
#include "domain/member.hpp"
#include "store/setup_store.hpp"
#include "util/result.hpp"

namespace rotaly::team {

struct NewMember {
    std::string full_name;
    std::string email;
    std::string password;
    std::string role;
    std::optional<std::string> location_id;
};

std::vector<store::team::MemberRow> list(store::Connection& db, const Member& who);
Result<store::team::MemberRow> create(store::Connection& db, PasswordCost cost, const Member& who,
                                      const NewMember& in);
Status deactivate(store::Connection& db, const Member& who, const std::string& user_id);

}  // namespace rotaly::team
