#pragma once
// Organisations, office users, sessions and e-mail codes.

#include <optional>
#include <string>
#include <vector>

#include "store/db.hpp"

namespace rotaly::store {

struct OrgRow {
    std::string id;
    std::string name;
    std::string timezone;
    std::string status;
    std::string created_at;
};

struct UserRow {
    std::string id;
    std::string org_id;
    std::string email;
    std::string full_name;
    std::string role;
    std::string password_hash;
    bool email_verified = false;
    bool active = true;
    std::string created_at;
};

struct SessionRow {
    std::string id;
    std::string org_id;
    std::string user_id;
    std::string created_at;
    std::string expires_at;
    std::optional<std::string> revoked_at;
    std::optional<std::string> staff_id;  // set for a mobile (staff) session
};

struct CodeRow {
    std::string id;
    std::string org_id;
    std::string user_id;
    std::string purpose;  // "verify" or "reset"
    std::string code_hash;
    int attempts = 0;
    std::string created_at;
    std::string expires_at;
    std::optional<std::string> used_at;
};

namespace orgs {
void insert(Connection& db, const OrgRow& org);  // also creates its settings row
std::optional<OrgRow> find(Connection& db, const std::string& id);
bool any(Connection& db);
void set_timezone(Connection& db, const std::string& id, const std::string& tz);
}  // namespace orgs

namespace users {
void insert(Connection& db, const UserRow& user);
// `email` must already be lower case.
std::optional<UserRow> find_by_email(Connection& db, const std::string& email);
std::optional<UserRow> find(Connection& db, const std::string& org_id, const std::string& id);
// Any organisation's account by id (staff sessions may sign in to another workplace).
std::optional<UserRow> find_any(Connection& db, const std::string& id);
// The organisation's office users (team members; staff mobile logins are not).
std::vector<UserRow> list(Connection& db, const std::string& org_id);
// Active users of the organisation whose role is one of `roles`.
std::vector<UserRow> with_roles(Connection& db, const std::string& org_id,
                                const std::vector<std::string>& roles);
void set_verified(Connection& db, const std::string& id);
void set_password_hash(Connection& db, const std::string& id, const std::string& hash);
void update_profile(Connection& db, const std::string& org_id, const std::string& id,
                    const std::string& full_name, const std::string& email);
}  // namespace users

namespace sessions {
void insert(Connection& db, const SessionRow& s);
std::optional<SessionRow> find(Connection& db, const std::string& id);
void revoke(Connection& db, const std::string& id, const std::string& at);
// Ends every session of a user except `keep` (after a password change or reset).
void revoke_all_for_user(Connection& db, const std::string& user_id, const std::string& at,
                         const std::optional<std::string>& keep);
// Ends the mobile sessions signed in to the organisation as this staff record.
void revoke_staff(Connection& db, const std::string& org_id, const std::string& staff_id,
                  const std::string& at);
}  // namespace sessions

namespace codes {
void insert(Connection& db, const CodeRow& c);
// The newest unused code of the user for the purpose.
std::optional<CodeRow> latest(Connection& db, const std::string& user_id,
                              const std::string& purpose);
void add_attempt(Connection& db, const std::string& id);
void mark_used(Connection& db, const std::string& id, const std::string& at);
// Closes every open code of the user for the purpose (a new one replaces them).
void retire_all(Connection& db, const std::string& user_id, const std::string& purpose,
                const std::string& at);
}  // namespace codes

}  // namespace rotaly::store
