#pragma once
// Operators: the platform administrators who run the console at /admin. They belong to no
// organisation. An account is added only on the command line (`rotaly-service --db PATH
// --add-admin EMAIL --admin-name NAME`, password on standard input); nothing seeds one.
//
// A console session token is 32 random bytes (base64url, prefixed "rop_"); the database keeps
// only its BLAKE2b hash. It is not a member token: member routes refuse it and console
// routes refuse member tokens (http::Access::operator_console).

#include <chrono>
#include <string>

#include "app/config.hpp"
#include "domain/login_limiter.hpp"
#include "store/operators_store.hpp"
#include "util/result.hpp"

namespace rotaly::operators {

inline constexpr std::size_t min_password = 12;

// The operator behind a console request.
struct Operator {
    std::string id;
    std::string email;
    std::string full_name;
    std::string session_id;
};

struct SignedIn {
    std::string token;
    store::OperatorRow account;
};

// Adds an operator account: a valid e-mail address no operator has, a name, and a password
// of at least 12 characters. Runs in the caller's transaction.
Result<store::OperatorRow> add(store::Connection& db, PasswordCost cost, const std::string& email,
                               const std::string& full_name, const std::string& password);

// Checks the password (argon2id) under the sign-in limiter, counted apart from members'
// sign-ins, and issues a console session of `lifetime_hours`.
Result<SignedIn> sign_in(store::Connection& db, PasswordCost cost, LoginLimiter& limiter,
                         const std::string& email, const std::string& password,
                         const std::string& address, int lifetime_hours);

// The operator of a console token: known hash, not ended, not expired. Else `unauthorized`.
Result<Operator> authenticate(store::Connection& db, const std::string& token);

// The stored form of a token.
std::string token_hash(const std::string& token);

}  // namespace rotaly::operators
