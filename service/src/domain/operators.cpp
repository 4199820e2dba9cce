/*
 * Manages platform operator accounts and their console sessions. add validates an account and
 * stores it. sign_in checks a password under the login limiter; on success it stores a session
 * that holds only the BLAKE2b hash of a fresh token and returns the raw token once. authenticate
 * maps a presented token back to its operator by hashing it the same way. token_hash is the only
 * link between the token a client holds and the row the database keeps, so sign_in and
 * authenticate must both go through it.
 */
#include "domain/operators.hpp"

#include <sodium.h>

#include "domain/accounts.hpp"
#include "domain/passwords.hpp"
#include "domain/tokens.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::operators {

namespace {

std::string trimmed(const std::string& s) {
    // Only space, tab, CR and LF are stripped, and an all-whitespace string yields an empty one.
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string new_token() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // The prefix lets authenticate turn away any other kind of token before it hashes anything or
    // touches the database.
    return "rop_" + tokens::base64url(std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
}

}  // namespace

std::string token_hash(const std::string& token) {
    // crypto_generichash is BLAKE2b; with no key and the default output length, the same token
    // always gives the same hash, and that is what makes lookup by hash work.
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    // Two hex digits per byte, plus the terminator that sodium_bin2hex writes.
    char hex[crypto_generichash_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, out, sizeof out);
    return hex;
}

Result<store::OperatorRow> add(store::Connection& db, PasswordCost cost, const std::string& email,
                               const std::string& full_name, const std::string& password) {
    auto normal = accounts::normalise_email(email);
    if (!normal) return normal.error();
    std::string name = trimmed(full_name);
    if (name.empty()) return invalid("The operator needs a name (--admin-name).");
    // size() counts bytes, not characters.
    if (password.size() < min_password)
        return invalid("The password must be at least 12 characters.");
    // The check uses the normalised address, so two spellings that normalise to the same address
    // collide.
    if (store::operators::find_by_email(db, normal.value()))
        return conflict("An operator with this email already exists.");
    store::OperatorRow row{new_id(), normal.value(), name, passwords::hash(password, cost),
                           now_iso()};
    store::operators::insert(db, row);
    return row;
}

Result<SignedIn> sign_in(store::Connection& db, PasswordCost cost, LoginLimiter& limiter,
                         const std::string& email, const std::string& password,
                         const std::string& address, int lifetime_hours) {
    std::string account = trimmed(email);
    // The address is trimmed and lowercased here rather than passed through
    // accounts::normalise_email, and both the limiter key and the account lookup use this form.
    for (auto& c : account) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Counted apart from a member's sign-ins with the same address.
    const std::string limiter_key = "operator:" + account;
    // The limiter is checked before any password work, so a key that is locked out costs no hash.
    if (!limiter.allowed(db, limiter_key, address))
        return too_many("Too many failed sign-in attempts. Please wait 15 minutes and try again.");
    auto op = store::operators::find_by_email(db, account);
    // Without an account the hash check still runs, so timing does not reveal accounts.
    static const std::string dummy = passwords::hash("not-a-real-operator-password", cost);
    // verify runs before has_value is tested, so the hash check happens whether or not the account
    // exists.
    bool ok = passwords::verify(op ? op->password_hash : dummy, password) && op.has_value();
    if (!ok) {
        limiter.record_failure(db, limiter_key, address);
        return unauthorized("Invalid email or password.");
    }
    limiter.record_success(db, limiter_key);
    Instant t = now();
    std::string token = new_token();
    // Only the hash is stored; the raw token exists only in the returned SignedIn.
    store::OperatorSessionRow session{new_id(),
                                      op->id,
                                      token_hash(token),
                                      format_instant(t),
                                      format_instant(t + std::chrono::hours(lifetime_hours)),
                                      std::nullopt};
    store::operator_sessions::insert(db, session);
    return SignedIn{token, *op};
}

Result<Operator> authenticate(store::Connection& db, const std::string& token) {
    const auto refuse = [] {
        return unauthorized("Your admin session has expired. Please log in again.");
    };
    // A token without the "rop_" prefix is refused without a database lookup.
    if (token.rfind("rop_", 0) != 0) return refuse();
    auto session = store::operator_sessions::find_by_token_hash(db, token_hash(token));
    // expires_at and now_iso() are compared as text, which orders correctly when both use the same
    // fixed-width ISO form; an expiry equal to now already counts as expired.
    if (!session || session->revoked_at || session->expires_at <= now_iso()) return refuse();
    auto op = store::operators::find(db, session->operator_id);
    if (!op) return refuse();
    return Operator{op->id, op->email, op->full_name, session->id};
}

}  // namespace rotaly::operators
