#pragma once
// Staff mobile logins: accounts of role "staff" made by an organisation for one of its staff,
// invitations that link an account the person already has (from another workplace), the
// mobile sign-in, and the office's password reset of a login it made. One e-mail address is
// one account across every organisation.

#include <chrono>
#include <string>
#include <vector>

#include "domain/accounts.hpp"
#include "domain/member.hpp"
#include "store/people_store.hpp"
#include "util/result.hpp"

namespace rotaly::mobile_logins {

inline constexpr std::size_t min_password = 6;
// How long the welcome code of a new login and an invitation's code stay valid.
inline constexpr std::chrono::hours welcome_code_lifetime{24 * 7};
inline constexpr std::chrono::hours invite_lifetime{24 * 14};

// Makes a verified staff account with the temporary password, links it to the record and
// mails the person a code with which they choose their own password. Answers the account.
Result<store::UserRow> provision(store::Connection& db, const accounts::Env& env, const Member& who,
                                 const std::string& staff_id, const std::string& email,
                                 const std::string& role, const std::string& password_hash);

struct InviteResult {
    bool invited_user_found = false;
    std::optional<store::people::InviteRow> invite;
};
Result<InviteResult> invite(store::Connection& db, const accounts::Env& env, const Member& who,
                            const std::string& staff_id, const std::string& email,
                            const std::string& role);
Status revoke_invite(store::Connection& db, const Member& who, const std::string& id);

struct Workplace {
    std::string org_id;
    std::string org_name;
    std::string staff_id;
};
// The account and password were checked by the caller; links the invitation's staff record
// and removes the invitation.
Result<Workplace> accept_invite(store::Connection& db, const accounts::Env& env,
                                LoginLimiter& limiter, const std::string& email,
                                const std::string& password, const std::string& code,
                                const std::string& address);

struct StaffSignIn {
    std::string token;
    std::int64_t expires_at = 0;
    store::UserRow user;
    Workplace workplace;
    std::vector<Workplace> workplaces;
};
Result<StaffSignIn> sign_in(store::Connection& db, const accounts::Env& env, LoginLimiter& limiter,
                            const std::string& email, const std::string& password,
                            const std::optional<std::string>& org_id, const std::string& address);

// Sets a new password on a staff login this organisation made, ends its sessions and mails
// the person (without the password).
Status reset_password(store::Connection& db, const accounts::Env& env, const Member& who,
                      const std::string& staff_id, const std::string& password_hash);

}  // namespace rotaly::mobile_logins
