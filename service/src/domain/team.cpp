/*
 * Validates and carries out the owner's team actions for one organisation, each scoped by the
 * caller's org_id. Creation checks every field before opening a transaction, then makes the
 * verified user and records its optional location inside that transaction, so a failed user
 * creation returns its error before commit. Deactivation marks the user inactive and revokes all
 * of their sessions in the same transaction.
 */
#include "domain/team.hpp"

#include <algorithm>

#include "domain/accounts.hpp"
#include "store/accounts_store.hpp"
#include "store/reference_store.hpp"
#include "util/time.hpp"

namespace rotaly::team {

std::vector<store::team::MemberRow> list(store::Connection& db, const Member& who) {
    return store::team::list(db, who.org_id);
}

Result<store::team::MemberRow> create(store::Connection& db, PasswordCost cost, const Member& who,
                                      const NewMember& in) {
    if (in.full_name.empty()) return invalid("full_name is required");
    if (in.full_name.size() > 200) return invalid("full_name must be at most 200 characters");
    if (in.role != "manager" && in.role != "scheduler" && in.role != "office_user")
        return invalid("role must be one of manager, scheduler or office_user");
    if (in.password.size() < accounts::min_signup_password)
        return invalid("The temporary password must be at least 8 characters.");
    if (in.password.size() > 1024) return invalid("password must be at most 1024 characters");
    // An unknown location, or one of another organisation, is reported as not found before
    // anything is written.
    if (in.location_id && !store::locations::find(db, who.org_id, *in.location_id))
        return not_found("Location not found.");
    store::Transaction tx(db, who.org_id);
    auto user = accounts::create_user(db, cost, who.org_id, in.email, in.full_name, in.role,
                                      in.password, /*verified=*/true);
    if (!user) return user.error();
    store::team::set_location(db, who.org_id, user.value().id, in.location_id);
    tx.commit();
    const auto& u = user.value();
    // The row is built from the created user rather than read back, and a new member is always
    // shown as active.
    return store::team::MemberRow{u.id, u.full_name, u.email, u.role, in.location_id, true};
}

Status deactivate(store::Connection& db, const Member& who, const std::string& user_id) {
    auto user = store::users::find(db, who.org_id, user_id);
    if (!user) return not_found("User not found.");
    // Self and owner are refused before the transaction opens, so nothing is written for them.
    if (user->id == who.id) return invalid("You cannot deactivate your own account.");
    if (user->role == "owner") return invalid("The owner's account cannot be deactivated.");
    store::Transaction tx(db, who.org_id);
    store::team::deactivate(db, who.org_id, user_id);
    // Sessions are revoked inside the same transaction as the deactivation, and the two are
    // committed together.
    store::sessions::revoke_all_for_user(db, user_id, now_iso(), std::nullopt);
    tx.commit();
    return ok();
}

}  // namespace rotaly::team
