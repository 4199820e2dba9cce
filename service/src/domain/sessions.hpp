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

// A mobile-app session of the account as the staff record `staff_id` of `org_id` (which may
// be another organisation than the account's own).
Issued issue_staff(store::Connection& db, const std::string& signing_key,
                   const store::UserRow& user, const std::string& org_id,
                   const std::string& staff_id, int lifetime_hours);

// What a member of a suspended organisation is told at sign-in and on every call.
inline constexpr const char* suspended_message =
    "Your organisation's account is suspended. Please contact support.";

// The member behind a token: signature, expiry, session not ended, user active and
// verified, organisation active; for a mobile session also the staff record active and still
// linked to the account. Any failure is `unauthorized`; a suspended organisation's member is
// told so (suspended_message).
Result<Member> authenticate(store::Connection& db, const std::string& signing_key,
                            const std::string& token);

void end(store::Connection& db, const std::string& session_id);

}  // namespace rotaly::sessions
