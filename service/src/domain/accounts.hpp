#pragma once
// Organisations and office-user accounts: registration with an e-mailed code, sign-in,
// password reset. Rules: registration passwords need 8 characters, reset passwords 6;
// codes are six digits, live 15 minutes, allow 5 tries, and may be re-sent once a minute.

#include <chrono>
#include <string>

#include "app/config.hpp"
#include "domain/login_limiter.hpp"
#include "domain/mail.hpp"
#include "store/accounts_store.hpp"
#include "util/result.hpp"

namespace rotaly::accounts {

inline constexpr std::size_t min_signup_password = 8;
inline constexpr std::size_t min_reset_password = 6;
inline constexpr std::chrono::minutes code_lifetime{15};
inline constexpr int code_max_attempts = 5;
inline constexpr std::chrono::seconds resend_interval{60};

// What the account rules need from the running service.
struct Env {
    const std::string& signing_key;
    PasswordCost cost;
    int token_hours;
    MailLog& mail;
};

struct SignedIn {
    std::string token;
    std::int64_t expires_at = 0;  // Unix seconds
    store::UserRow user;
};

Result<SignedIn> sign_in(store::Connection& db, const Env& env, LoginLimiter& limiter,
                         const std::string& email, const std::string& password,
                         const std::string& address);

// Creates the organisation and its unverified owner, and mails the verification code.
Result<store::UserRow> register_org(store::Connection& db, const Env& env,
                                    const std::string& org_name, const std::string& full_name,
                                    const std::string& email, const std::string& password);
Result<SignedIn> verify_email(store::Connection& db, const Env& env, const std::string& email,
                              const std::string& code);
// Unknown or already verified addresses succeed silently, so the call does not reveal accounts.
Status resend_verification(store::Connection& db, const Env& env, const std::string& email);
Status request_password_reset(store::Connection& db, const Env& env, const std::string& email);
Status reset_password(store::Connection& db, const Env& env, const std::string& email,
                      const std::string& code, const std::string& new_password);

// Building blocks shared with the demo, user management and tests.
store::OrgRow create_org(store::Connection& db, const std::string& name,
                         const std::string& timezone);
Result<store::UserRow> create_user(store::Connection& db, PasswordCost cost,
                                   const std::string& org_id, const std::string& email,
                                   const std::string& full_name, const std::string& role,
                                   const std::string& password, bool verified);

// Retires the user's open codes of the purpose ("verify" or "reset") and stores a new one
// living `lifetime`; answers the code for the caller's mail (it is stored only as a digest).
std::string issue_code(store::Connection& db, const Env& env, const store::UserRow& user,
                       const std::string& purpose, std::chrono::minutes lifetime);

// Lower-cased, trimmed address when it looks like an e-mail address.
Result<std::string> normalise_email(const std::string& email);

}  // namespace rotaly::accounts
