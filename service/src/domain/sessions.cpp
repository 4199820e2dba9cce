/*
 * Issues and checks signed session tokens, each tied to a stored session row. issue and
 * issue_staff insert the row first and then sign claims that carry its id and the same issue and
 * expiry instants, so the token and the row agree. authenticate verifies the token and then reads
 * the session, account, staff record and organisation again on every call, so ending a session or
 * deactivating an account takes effect on the next request. Mobile sessions, marked by a staff id
 * on the row, and office sessions take separate paths and fill different Member fields.
 */
#include "domain/sessions.hpp"

#include "domain/permissions.hpp"
#include "domain/tokens.hpp"
#include "store/reference_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::sessions {

Issued issue(store::Connection& db, const std::string& signing_key, const store::UserRow& user,
             int lifetime_hours) {
    Instant t = now();
    // Both row and claims use the same instant t, so lifetime_hours 12 at 08:00 stores and signs
    // 20:00; a lifetime of zero gives a token authenticate refuses, since it treats expires_at <=
    // now as expired.
    Instant expires = t + std::chrono::hours(lifetime_hours);
    // The last field, the staff id, stays empty here, which sends authenticate down the office
    // path; issue_staff fills it.
    store::SessionRow row{
        new_id(),     user.org_id, user.id, format_instant(t), format_instant(expires),
        std::nullopt, std::nullopt};
    store::sessions::insert(db, row);
    tokens::Claims c{user.id, user.org_id,     user.role,
                     row.id,  unix_seconds(t), unix_seconds(expires)};
    return {tokens::sign(c, signing_key), row.id, c.expires_at};
}

Issued issue_staff(store::Connection& db, const std::string& signing_key,
                   const store::UserRow& user, const std::string& org_id,
                   const std::string& staff_id, int lifetime_hours) {
    Instant t = now();
    Instant expires = t + std::chrono::hours(lifetime_hours);
    store::SessionRow row{
        new_id(),     org_id,  user.id, format_instant(t), format_instant(expires),
        std::nullopt, staff_id};
    store::sessions::insert(db, row);
    // The organisation comes from the argument, not user.org_id, and the role claim is fixed;
    // authenticate never reads the role claim on either path.
    tokens::Claims c{user.id, org_id, "staff", row.id, unix_seconds(t), unix_seconds(expires)};
    return {tokens::sign(c, signing_key), row.id, c.expires_at};
}

Result<Member> authenticate(store::Connection& db, const std::string& signing_key,
                            const std::string& token) {
    // Every failure below except suspension gives the same expiry message, whatever the cause.
    const auto refuse = [] {
        return unauthorized("Your session has expired. Please sign in again.");
    };
    auto claims = tokens::verify(token, signing_key);
    if (!claims) return refuse();
    if (claims->expires_at <= unix_seconds(now())) return refuse();
    auto session = store::sessions::find(db, claims->session_id);
    // The session must name the same user and organisation as the claims, so a validly signed
    // token paired with another account's session is refused.
    if (!session || session->revoked_at || session->user_id != claims->user_id ||
        session->org_id != claims->org_id)
        return refuse();
    if (session->staff_id) {
        // A mobile session: the account may belong to another organisation; what counts is
        // the staff record here, which deactivation or unlinking ends.
        auto user = store::users::find_any(db, claims->user_id);
        // find_any looks the account up without an organisation, since a mobile account may live
        // in another one.
        if (!user || !user->active || !user->email_verified) return refuse();
        auto staff = store::staff::find(db, session->org_id, *session->staff_id);
        if (!staff || !staff->active || staff->user_id != user->id) return refuse();
        auto org = store::orgs::find(db, session->org_id);
        if (!org) return refuse();
        // The suspension message is only reached after every other check passes.
        if (org->status != "active") return unauthorized(suspended_message);
        Member m;
        m.id = user->id;
        m.org_id = session->org_id;
        m.role = "staff";
        m.full_name = staff->full_name;
        m.email = user->email;
        m.session_id = session->id;
        // No permissions are loaded on this path; the member carries staff_id instead.
        m.staff_id = staff->id;
        return m;
    }
    auto user = store::users::find(db, claims->org_id, claims->user_id);
    // Accounts with the staff role are refused here, so they can only authenticate through a
    // mobile session carrying a staff id.
    if (!user || !user->active || !user->email_verified || user->role == "staff") return refuse();
    auto org = store::orgs::find(db, user->org_id);
    if (!org) return refuse();
    if (org->status != "active") return unauthorized(suspended_message);
    Member m;
    m.id = user->id;
    m.org_id = user->org_id;
    // The role is read from the user, not the token, so a role change applies at once.
    m.role = user->role;
    m.full_name = user->full_name;
    m.email = user->email;
    m.session_id = session->id;
    // Permissions are looked up on each call from the organisation and the current role.
    m.permissions = permissions::for_role(db, user->org_id, user->role);
    return m;
}

void end(store::Connection& db, const std::string& session_id) {
    // Stamps the current time; authenticate refuses any session whose revoked_at is set.
    store::sessions::revoke(db, session_id, now_iso());
}

}  // namespace rotaly::sessions
