#pragma once
// Member sessions: every token names a session row, so signing out ends the token at once.

#include <string>

#include "domain/member.hpp"
#include "store/accounts_store.hpp"
#include "util/result.hpp"

namespace rotaly::sessions {

struct Issued {
    std::string token;
    std::string session_id;
    std::int64_t expires_at = 0;  // Unix seconds
};

Issued issue(store::Connection& db, const std::string& signing_key, const store::UserRow& user,
             int lifetime_hours);

// The member behind a token: signature, expiry, session not ended, user active and
// verified, organisation active. Any failure is `unauthorized`.
Result<Member> authenticate(store::Connection& db, const std::string& signing_key,
                            const std::string& token);

void end(store::Connection& db, const std::string& session_id);

}  // namespace rotaly::sessions
