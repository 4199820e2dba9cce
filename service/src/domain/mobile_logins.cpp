/*
 * Implements staff mobile logins over the user, staff, invitation and session stores. provision,
 * invite and reset_password start from an office member and work inside one transaction of that
 * member's organisation; the first two mail a code. accept_invite and sign_in start from the
 * person's e-mail and password, checked by check_credentials, so both count failures in the shared
 * LoginLimiter. reset_password only touches a staff-role account owned by the same organisation,
 * and ends its sessions.
 */
#include "domain/mobile_logins.hpp"

#include <algorithm>
#include <cctype>

#include "domain/mail.hpp"
#include "domain/passwords.hpp"
#include "domain/sessions.hpp"
#include "store/reference_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::mobile_logins {

namespace {

std::string org_name(store::Connection& db, const std::string& org_id) {
    auto org = store::orgs::find(db, org_id);
    // A missing organisation falls back to a generic name so the mail text still reads.
    return org ? org->name : "Your workplace";
}

std::string days_text(std::chrono::hours h) {
    // Whole days only: 168 hours gives "7 days"; a remainder under 24 hours is dropped.
    return std::to_string(h.count() / 24) + " days";
}

bool six_digits(const std::string& code) {
    // The lambda takes unsigned char because std::isdigit needs a value representable as unsigned
    // char, and a plain char from a non-ASCII byte may be negative.
    return code.size() == 6 &&
           std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The account behind an e-mail and password, counting failures like every sign-in.
Result<store::UserRow> check_credentials(store::Connection& db, const accounts::Env& env,
                                         LoginLimiter& limiter, const std::string& email,
                                         const std::string& password, const std::string& address) {
    auto account = accounts::normalise_email(email);
    // An address that fails normalisation is still limited, counted under its raw text.
    std::string key = account ? account.value() : email;
    if (!limiter.allowed(db, key, address))
        return too_many("Too many failed sign-in attempts. Please wait 15 minutes and try again.");
    std::optional<store::UserRow> user;
    if (account) user = store::users::find_by_email(db, account.value());
    // A password is verified even when no account exists, against a hash made once per process
    // with the first call's cost, so an unknown address costs about the same work as a wrong
    // password.
    static const std::string dummy = passwords::hash("not-a-real-password", env.cost);
    bool password_ok =
        passwords::verify(user ? user->password_hash : dummy, password) && user.has_value();
    if (!password_ok) {
        limiter.record_failure(db, key, address);
        return unauthorized("Invalid email or password.");
    }
    // Both refusals below come after a correct password: they are not recorded as failures, and
    // earlier failures are not cleared.
    if (!user->active)
        return unauthorized("This account has been deactivated. Ask your organisation's owner.");
    if (!user->email_verified) return forbidden("Please verify your email before signing in.");
    limiter.record_success(db, key);
    return *user;
}

}  // namespace

Result<store::UserRow> provision(store::Connection& db, const accounts::Env& env, const Member& who,
                                 const std::string& staff_id, const std::string& email,
                                 const std::string& role, const std::string& password_hash) {
    // Only the staff role is accepted, and the new row below sets "staff" itself.
    if (role != "staff") return invalid("role must be \"staff\".");
    auto address = accounts::normalise_email(email);
    if (!address) return address.error();
    // Everything below shares one transaction of the member's organisation; each early return
    // skips commit.
    store::Transaction tx(db, who.org_id);
    auto staff = store::staff::find(db, who.org_id, staff_id);
    if (!staff) return not_found("Staff member not found.");
    if (staff->user_id) return conflict("This person already has a mobile login.");
    // This lookup is only a first check; an account made concurrently elsewhere shows up as a
    // constraint error on insert.
    if (store::users::find_by_email(db, address.value()))
        return conflict(
            "An account with this email already exists. Invite the existing user instead.");
    // The account gets the caller's temporary password hash and both flags set to true.
    store::UserRow user{
        new_id(), who.org_id, address.value(), staff->full_name, "staff", password_hash,
        true,     true,       now_iso()};
    try {
        store::users::insert(db, user);
        store::people::set_staff_user(db, who.org_id, staff_id, user.id, now_iso());
    } catch (const store::DbError& e) {
        // Another workplace made an account for the address at the same moment.
        if (e.is_constraint())
            return conflict(
                "An account with this email already exists. Invite the existing user instead.");
        // Any other database error goes up to the caller.
        throw;
    }
    // The code is issued as a reset code, so the person uses the ordinary reset screen; the
    // seven-day welcome lifetime is passed in minutes.
    auto code = accounts::issue_code(
        db, env, user, "reset",
        std::chrono::duration_cast<std::chrono::minutes>(welcome_code_lifetime));
    auto org = org_name(db, who.org_id);
    // The mail is stored inside the transaction, so its outbox row commits together with the
    // account.
    send_mail(db, env.mail,
              {who.org_id, user.email, "Your Rotaly mobile app login",
               org + " set up a Rotaly mobile app login for you (" + user.email +
                   "). Sign in with the temporary password your manager gives you, or choose "
                   "your own password now: enter the code " +
                   code + " with a new password on the app's reset screen. The code expires in " +
                   days_text(welcome_code_lifetime) + ".",
               code});
    tx.commit();
    return user;
}

Result<InviteResult> invite(store::Connection& db, const accounts::Env& env, const Member& who,
                            const std::string& staff_id, const std::string& email,
                            const std::string& role) {
    if (role != "staff") return invalid("role must be \"staff\".");
    auto address = accounts::normalise_email(email);
    if (!address) return address.error();
    store::Transaction tx(db, who.org_id);
    auto staff = store::staff::find(db, who.org_id, staff_id);
    if (!staff) return not_found("Staff member not found.");
    if (staff->user_id) return conflict("This person already has a mobile login.");
    auto user = store::users::find_by_email(db, address.value());
    // An unknown or inactive address is not an error: the result says nobody was found, and no
    // invitation is stored or mailed.
    if (!user || !user->active) return InviteResult{false, std::nullopt};
    // Within one organisation an account may link to only one staff record.
    if (auto linked = store::people::staff_of_user(db, who.org_id, user->id)) {
        auto other = store::staff::find(db, who.org_id, *linked);
        return conflict("That account is already linked to " +
                        (other ? other->full_name : std::string("another staff member")) +
                        " here.");
    }
    // A new invitation replaces the person's earlier one, whose code stops working.
    store::people::delete_invites_of_staff(db, who.org_id, staff_id);
    auto code = passwords::random_code();
    store::people::InviteRow row{
        new_id(), who.org_id,  staff_id,
        user->id, user->email, passwords::code_digest(env.signing_key, code),
        who.id,   now_iso(),   format_instant(now() + invite_lifetime)};
    store::people::insert_invite(db, row);
    auto org = org_name(db, who.org_id);
    send_mail(db, env.mail,
              {who.org_id, user->email, "Invitation to join " + org + " in Rotaly",
               org +
                   " invited you to its staff in the Rotaly mobile app. Open the app, choose "
                   "\"Accept invitation\" and enter the code " +
                   code + " with your usual email and password. The invitation expires in " +
                   days_text(invite_lifetime) + ".",
               code});
    tx.commit();
    return InviteResult{true, row};
}

Status revoke_invite(store::Connection& db, const Member& who, const std::string& id) {
    store::Transaction tx(db, who.org_id);
    if (!store::people::find_invite(db, who.org_id, id)) return not_found("Invitation not found.");
    store::people::delete_invite(db, who.org_id, id);
    tx.commit();
    return ok();
}

Result<Workplace> accept_invite(store::Connection& db, const accounts::Env& env,
                                LoginLimiter& limiter, const std::string& email,
                                const std::string& password, const std::string& code,
                                const std::string& address) {
    // The format check comes first, so a malformed code returns before the limiter is asked or
    // charged.
    if (!six_digits(code)) return invalid("Enter the 6-digit code from the invitation.");
    auto user = check_credentials(db, env, limiter, email, password, address);
    if (!user) return user.error();
    // Matching on both the account and the digest means a code works only for the account it was
    // sent to.
    auto found = store::people::invites_with_code(db, user.value().id,
                                                  passwords::code_digest(env.signing_key, code));
    if (found.empty())
        return invalid("That invitation code is not valid. Ask for a new invitation.");
    auto t = now_iso();
    // The first match whose expiry text compares greater than now_iso() is used; expired matches
    // are passed over.
    auto live = std::find_if(found.begin(), found.end(),
                             [&](const store::people::InviteRow& r) { return r.expires_at > t; });
    if (live == found.end())
        return invalid("That invitation has expired. Ask for a new invitation.");
    const auto org_id = live->org_id;
    // The lookups above ran outside any transaction, because the organisation is known only once
    // the invitation is found.
    store::Transaction tx(db, org_id);
    // Read again under the organisation's writer lock: a revocation or a newer invitation
    // that got there first wins.
    auto inv = store::people::find_invite(db, org_id, live->id);
    if (!inv) return conflict("This invitation was withdrawn. Ask for a new invitation.");
    auto staff = store::staff::find(db, org_id, inv->staff_id);
    if (!staff || !staff->active)
        return conflict("This invitation was withdrawn. Ask for a new invitation.");
    if (staff->user_id) return conflict("This staff record already has a mobile login.");
    if (store::people::staff_of_user(db, org_id, user.value().id))
        return conflict("Your account is already linked to another staff record there.");
    store::people::set_staff_user(db, org_id, staff->id, user.value().id, now_iso());
    // Deleting every invitation of this staff record makes any other outstanding code for it stop
    // working.
    store::people::delete_invites_of_staff(db, org_id, staff->id);
    auto name = org_name(db, org_id);
    tx.commit();
    return Workplace{org_id, name, staff->id};
}

Result<StaffSignIn> sign_in(store::Connection& db, const accounts::Env& env, LoginLimiter& limiter,
                            const std::string& email, const std::string& password,
                            const std::optional<std::string>& org_id, const std::string& address) {
    auto user = check_credentials(db, env, limiter, email, password, address);
    if (!user) return user.error();
    StaffSignIn out;
    out.user = user.value();
    // All linked workplaces are returned alongside the chosen one.
    for (const auto& w : store::people::workplaces(db, out.user.id))
        out.workplaces.push_back({w.org_id, w.org_name, w.staff_id});
    if (out.workplaces.empty())
        return forbidden("No workplace has set you up for the mobile app yet.");
    // Without org_id the first listed workplace is chosen; with one, it must be in the list.
    auto chosen = out.workplaces.begin();
    if (org_id) {
        chosen = std::find_if(out.workplaces.begin(), out.workplaces.end(),
                              [&](const Workplace& w) { return w.org_id == *org_id; });
        if (chosen == out.workplaces.end())
            return forbidden("You are not on the staff of that workplace.");
    }
    out.workplace = *chosen;
    auto org = store::orgs::find(db, chosen->org_id);
    // A suspended organisation blocks sign-in even though the credentials passed and the account's
    // failures were cleared.
    if (!org || org->status != "active") return forbidden(sessions::suspended_message);
    auto issued = sessions::issue_staff(db, env.signing_key, out.user, chosen->org_id,
                                        chosen->staff_id, env.token_hours);
    out.token = issued.token;
    out.expires_at = issued.expires_at;
    return out;
}

Status reset_password(store::Connection& db, const accounts::Env& env, const Member& who,
                      const std::string& staff_id, const std::string& password_hash) {
    store::Transaction tx(db, who.org_id);
    auto staff = store::staff::find(db, who.org_id, staff_id);
    if (!staff) return not_found("Staff member not found.");
    if (!staff->user_id) return conflict("This person has no mobile login yet.");
    auto user = store::users::find_any(db, *staff->user_id);
    // Only an account of role staff whose own organisation is this one may be reset here; an
    // account linked by invitation belongs elsewhere and is refused.
    if (!user || user->role != "staff" || user->org_id != who.org_id)
        return conflict(
            "This person signs in with an account they also use elsewhere: only they can change "
            "its password, with a reset code from the sign-in screen.");
    store::users::set_password_hash(db, user->id, password_hash);
    // Every session of the account is revoked, so no signed-in device keeps working with the old
    // password.
    store::sessions::revoke_all_for_user(db, user->id, now_iso(), std::nullopt);
    send_mail(db, env.mail,
              {who.org_id, user->email, "Your Rotaly password was changed",
               org_name(db, who.org_id) +
                   " set a new password for your Rotaly mobile app login. Every device was "
                   "signed out; sign in again with the new password your manager gives you. If "
                   "you did not expect this, contact your manager.",
               std::nullopt});
    tx.commit();
    return ok();
}

}  // namespace rotaly::mobile_logins
