#include "domain/sessions.hpp"

#include "domain/permissions.hpp"
#include "domain/tokens.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::sessions {

Issued issue(store::Connection& db, const std::string& signing_key, const store::UserRow& user,
             int lifetime_hours) {
    Instant t = now();
    Instant expires = t + std::chrono::hours(lifetime_hours);
    store::SessionRow row{
        new_id(), user.org_id, user.id, format_instant(t), format_instant(expires), std::nullopt};
    store::sessions::insert(db, row);
    tokens::Claims c{user.id, user.org_id,     user.role,
                     row.id,  unix_seconds(t), unix_seconds(expires)};
    return {tokens::sign(c, signing_key), row.id, c.expires_at};
}

Result<Member> authenticate(store::Connection& db, const std::string& signing_key,
                            const std::string& token) {
    const auto refuse = [] {
        return unauthorized("Your session has expired. Please sign in again.");
    };
    auto claims = tokens::verify(token, signing_key);
    if (!claims) return refuse();
    if (claims->expires_at <= unix_seconds(now())) return refuse();
    auto session = store::sessions::find(db, claims->session_id);
    if (!session || session->revoked_at || session->user_id != claims->user_id ||
        session->org_id != claims->org_id)
        return refuse();
    auto user = store::users::find(db, claims->org_id, claims->user_id);
    if (!user || !user->active || !user->email_verified) return refuse();
    auto org = store::orgs::find(db, user->org_id);
    if (!org || org->status != "active") return refuse();
    Member m;
    m.id = user->id;
    m.org_id = user->org_id;
    // The role is read from the user, not the token, so a role change applies at once.
    m.role = user->role;
    m.full_name = user->full_name;
    m.email = user->email;
    m.session_id = session->id;
    m.permissions = permissions::for_role(db, user->org_id, user->role);
    return m;
}

void end(store::Connection& db, const std::string& session_id) {
    store::sessions::revoke(db, session_id, now_iso());
}

}  // namespace rotaly::sessions
