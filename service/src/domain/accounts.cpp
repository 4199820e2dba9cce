/*
 * Implements the account rules declared in the header: normalising addresses, creating
 * organisations and users, signing in through a failure limiter, and the e-mailed six-digit code
 * flows for verification and password reset. Codes are made by issue_code, which retires earlier
 * codes of the same purpose and stores only a digest under the signing key. check_code later
 * compares a digest of the typed code and counts every attempt. Each code flow has a call that
 * mails a code, rate-limited by check_resend_interval, and a call that checks it, so verify_email
 * and reset_password only succeed after send_code has run. Calls that look an address up answer
 * unknown addresses the same way as invalid codes, or with silent success.
 */
#include "domain/accounts.hpp"

#include <algorithm>
#include <cctype>

#include "domain/notifications.hpp"
#include "domain/passwords.hpp"
#include "domain/permissions.hpp"
#include "domain/sessions.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::accounts {

namespace {

std::string trimmed(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Any purpose other than "verify" gets the reset subject.
const char* code_purpose_subject(const std::string& purpose) {
    return purpose == "verify" ? "Your Rotaly Scheduling verification code"
                               : "Your Rotaly Scheduling password reset code";
}

// Replaces any open code of the purpose with a fresh one and mails it.
void send_code(store::Connection& db, const Env& env, const store::UserRow& user,
               const std::string& purpose) {
    // issue_code retires the purpose's earlier codes first, so a code mailed before this call is
    // no longer the latest one that check_code reads.
    std::string code = issue_code(db, env, user, purpose, code_lifetime);
    std::string body = purpose == "verify"
                           ? "Your verification code is " + code +
                                 ". Enter it to activate your account. It expires in 15 minutes."
                           : "Your password reset code is " + code +
                                 ". Enter it with your new password. It expires in 15 minutes. If "
                                 "you did not ask to "
                                 "reset your password, ignore this message.";
    send_mail(db, env.mail, {user.org_id, user.email, code_purpose_subject(purpose), body, code});
}

// Refuses a new code while the last one is younger than the resend interval.
Status check_resend_interval(store::Connection& db, const store::UserRow& user,
                             const std::string& purpose) {
    // Only the latest code of the purpose matters; with none, or with a creation time that does
    // not parse, a new code is allowed. The comparison is strictly less than resend_interval, so a
    // code created 40 seconds ago blocks a new one and a code created 60 seconds ago does not.
    auto last = store::codes::latest(db, user.id, purpose);
    if (!last) return ok();
    auto created = parse_instant(last->created_at);
    if (created && now() - *created < resend_interval)
        return too_many("Please wait a minute before asking for another code.");
    return ok();
}

// Checks a code against the user's open code of the purpose, counting the attempt.
Status check_code(store::Connection& db, const Env& env, const store::UserRow& user,
                  const std::string& purpose, const std::string& code) {
    auto row = store::codes::latest(db, user.id, purpose);
    // A missing code and a used code get the same message, so the reply does not say which.
    if (!row || row->used_at) return invalid("That code is not valid. Request a new code.");
    // Checked before expiry, so a code that has been guessed at too often stays locked even while
    // it is still live.
    if (row->attempts >= code_max_attempts)
        return too_many("Too many attempts with this code. Request a new code.");
    auto expires = parse_instant(row->expires_at);
    if (!expires || now() >= *expires) return invalid("That code has expired. Request a new code.");
    // The attempt is counted before the comparison, so right and wrong guesses both use up a try.
    store::codes::add_attempt(db, row->id);
    if (passwords::code_digest(env.signing_key, code) != row->code_hash) {
        // row->attempts is the count read before add_attempt. With code_max_attempts at 5, four
        // stored attempts plus this wrong guess make 5, so the caller is told to request a new
        // code instead of being invited to try again.
        if (row->attempts + 1 >= code_max_attempts)
            return too_many("Too many attempts with this code. Request a new code.");
        return invalid("That code is not correct. Check the e-mail and try again.");
    }
    // Marking the code used makes a second submission of the same correct code fail at the used_at
    // check.
    store::codes::mark_used(db, row->id, now_iso());
    return ok();
}

// Exactly six digit characters; "12345" and "12 345" are both refused before any database lookup.
bool six_digits(const std::string& code) {
    return code.size() == 6 &&
           std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

std::string issue_code(store::Connection& db, const Env& env, const store::UserRow& user,
                       const std::string& purpose, std::chrono::minutes lifetime) {
    std::string at = now_iso();
    store::codes::retire_all(db, user.id, purpose, at);
    std::string code = passwords::random_code();
    // The row starts with zero attempts and no used time, and it expires `lifetime` after now.
    // Only the digest under env.signing_key is stored, so the plain code exists only in the value
    // returned to the caller.
    store::codes::insert(
        db, {new_id(), user.org_id, user.id, purpose, passwords::code_digest(env.signing_key, code),
             0, at, format_instant(now() + lifetime), std::nullopt});
    return code;
}

Result<std::string> normalise_email(const std::string& email) {
    std::string e = trimmed(email);
    std::transform(e.begin(), e.end(), e.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto at = e.find('@');
    bool ok_shape = at != std::string::npos && at > 0 && e.find('@', at + 1) == std::string::npos &&
                    e.find('.', at + 2) != std::string::npos && e.back() != '.' &&
                    e.size() <= 254 && std::none_of(e.begin(), e.end(), [](unsigned char c) {
                        return std::isspace(c) || c < 0x20;
                    });
    if (!ok_shape) return invalid("Enter a valid email address.");
    return e;
}

store::OrgRow create_org(store::Connection& db, const std::string& name,
                         const std::string& timezone) {
    // New organisations start "active", which is the status sign_in requires.
    store::OrgRow org{new_id(), name, timezone, "active", now_iso()};
    store::orgs::insert(db, org);
    // Default permissions are seeded together with the organisation, so its roles hold permissions
    // from the start.
    permissions::seed_defaults(db, org.id);
    return org;
}

Result<store::UserRow> create_user(store::Connection& db, PasswordCost cost,
                                   const std::string& org_id, const std::string& email,
                                   const std::string& full_name, const std::string& role,
                                   const std::string& password, bool verified) {
    auto normal = normalise_email(email);
    if (!normal) return normal.error();
    if (!permissions::is_role(role))
        return invalid("role must be one of owner, manager, scheduler or office_user");
    // The lookup takes no organisation id, so an address already used by any account is refused.
    if (store::users::find_by_email(db, normal.value()))
        return conflict("An account with this email already exists.");
    // New users are active, and only the password's hash at the given cost is stored.
    store::UserRow user{new_id(),  org_id, normal.value(),
                        full_name, role,   passwords::hash(password, cost),
                        verified,  true,   now_iso()};
    store::users::insert(db, user);
    return user;
}

Result<SignedIn> sign_in(store::Connection& db, const Env& env, LoginLimiter& limiter,
                         const std::string& email, const std::string& password,
                         const std::string& address) {
    // The address is trimmed and lower-cased but not shape-checked, so a malformed address finds
    // no account and is recorded as a failed attempt.
    std::string account = trimmed(email);
    std::transform(account.begin(), account.end(), account.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The limiter is consulted before any lookup or hash, keyed by the account text and the client
    // address.
    if (!limiter.allowed(db, account, address))
        return too_many("Too many failed sign-in attempts. Please wait 15 minutes and try again.");
    auto user = store::users::find_by_email(db, account);
    // Without an account we still spend the time of a hash check, so response times do not
    // tell which addresses have accounts.
    static const std::string dummy = passwords::hash("not-a-real-password", env.cost);
    // The hash check runs whether or not the account exists, and user.has_value() is tested after
    // it so it cannot skip the check. The dummy hash is built once, at the cost taken from the
    // first call's env.
    bool password_ok =
        passwords::verify(user ? user->password_hash : dummy, password) && user.has_value();
    if (!password_ok) {
        limiter.record_failure(db, account, address);
        return unauthorized("Invalid email or password.");
    }
    // Account-state refusals come only after a correct password, so they reveal nothing to someone
    // guessing. They record neither a failure nor a success with the limiter.
    if (!user->active)
        return unauthorized("This account has been deactivated. Ask your organisation's owner.");
    if (!user->email_verified) return forbidden("Please verify your email before signing in.");
    // Staff accounts are refused here even when the password is right.
    if (user->role == "staff")
        return forbidden(
            "This login is for the Rotaly mobile app. Sign in there with the same email and "
            "password.");
    auto org = store::orgs::find(db, user->org_id);
    // A missing or non-active organisation refuses the sign-in with the sessions module's
    // suspension message.
    if (!org || org->status != "active") return forbidden(sessions::suspended_message);
    // Only a sign-in that passes every check reports success to the limiter.
    limiter.record_success(db, account);
    auto issued = sessions::issue(db, env.signing_key, *user, env.token_hours);
    return SignedIn{issued.token, issued.expires_at, *user};
}

Result<store::UserRow> register_org(store::Connection& db, const Env& env,
                                    const std::string& org_name, const std::string& full_name,
                                    const std::string& email, const std::string& password) {
    std::string org = trimmed(org_name);
    std::string name = trimmed(full_name);
    if (org.empty()) return invalid("org_name is required");
    if (name.empty()) return invalid("full_name is required");
    // The length is the raw password's byte count.
    if (password.size() < min_signup_password)
        return invalid("Password must be at least 8 characters.");
    auto normal = normalise_email(email);
    if (!normal) return normal.error();
    // Checked before create_org, so a taken address leaves no organisation behind; create_user
    // checks again.
    if (store::users::find_by_email(db, normal.value()))
        return conflict("An account with this email already exists. Sign in instead.");
    auto o = create_org(db, org, "UTC");
    // The owner starts unverified, so sign_in refuses this account until verify_email succeeds.
    auto user = create_user(db, env.cost, o.id, normal.value(), name, "owner", password, false);
    if (!user) return user.error();
    send_code(db, env, user.value(), "verify");
    return user;
}

Result<SignedIn> verify_email(store::Connection& db, const Env& env, const std::string& email,
                              const std::string& code) {
    // The format check comes first, so a malformed code never reaches the database or uses up an
    // attempt.
    if (!six_digits(code)) return invalid("Enter the 6-digit code from the e-mail.");
    auto normal = normalise_email(email);
    if (!normal) return normal.error();
    auto user = store::users::find_by_email(db, normal.value());
    // An unknown or already verified address gets the invalid-code message, so the reply does not
    // reveal whether an account exists.
    if (!user || user->email_verified)
        return invalid("That code is not valid. Request a new code.");
    auto checked = check_code(db, env, *user, "verify", code);
    if (!checked) return checked.error();
    // A successful verification signs the user in straight away with a new session.
    store::users::set_verified(db, user->id);
    // The in-memory copy is updated as well, because it is returned inside SignedIn.
    user->email_verified = true;
    auto issued = sessions::issue(db, env.signing_key, *user, env.token_hours);
    return SignedIn{issued.token, issued.expires_at, *user};
}

Status resend_verification(store::Connection& db, const Env& env, const std::string& email) {
    auto normal = normalise_email(email);
    if (!normal) return normal.error();
    auto user = store::users::find_by_email(db, normal.value());
    if (!user || user->email_verified) return ok();
    auto wait = check_resend_interval(db, *user, "verify");
    if (!wait) return wait;
    send_code(db, env, *user, "verify");
    return ok();
}

Status request_password_reset(store::Connection& db, const Env& env, const std::string& email) {
    auto normal = normalise_email(email);
    if (!normal) return normal.error();
    auto user = store::users::find_by_email(db, normal.value());
    // Inactive and unknown accounts succeed silently, as in resend_verification.
    if (!user || !user->active) return ok();
    // The interval is checked per purpose, so reset codes and verify codes are rate-limited
    // separately.
    auto wait = check_resend_interval(db, *user, "reset");
    if (!wait) return wait;
    send_code(db, env, *user, "reset");
    return ok();
}

Status reset_password(store::Connection& db, const Env& env, const std::string& email,
                      const std::string& code, const std::string& new_password) {
    if (!six_digits(code)) return invalid("Enter the 6-digit code from the e-mail.");
    if (new_password.size() < min_reset_password)
        return invalid("Password must be at least 6 characters.");
    auto normal = normalise_email(email);
    if (!normal) return normal.error();
    auto user = store::users::find_by_email(db, normal.value());
    if (!user || !user->active) return invalid("That code is not valid. Request a new code.");
    auto checked = check_code(db, env, *user, "reset", code);
    if (!checked) return checked;
    store::users::set_password_hash(db, user->id, passwords::hash(new_password, env.cost));
    // The code proves the mailbox, so an unverified account counts as verified now.
    store::users::set_verified(db, user->id);
    // Every session of the user is revoked, so each device signed in before the reset has to sign
    // in again.
    store::sessions::revoke_all_for_user(db, user->id, now_iso(), std::nullopt);
    notifications::notify_user(
        db, user->org_id, user->id, "Password reset",
        "Your password was reset with an e-mailed code. Every device was signed out.");
    return ok();
}

}  // namespace rotaly::accounts
