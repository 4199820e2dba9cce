/*
 * Counts failed sign-ins through the login_failures store under two keys per attempt, one for the
 * account and one for the address, and compares both counts within the current window against
 * limits read under a mutex. set_limits may run while requests read the limits, so each read takes
 * a copy.
 */
#include "domain/login_limiter.hpp"

#include "store/lease_store.hpp"
#include "util/time.hpp"

namespace rotaly {

namespace {
// The prefixes keep account and address counters apart in one table, so an account and an address
// with the same text never share a counter.
std::string account_key(const std::string& account) {
    return "account:" + account;
}
std::string address_key(const std::string& address) {
    return "address:" + address;
}
}  // namespace

LoginLimiter::Limits LoginLimiter::limits() const {
    std::lock_guard lock(mutex_);
    return limits_;
}

std::string LoginLimiter::window_after() const {
    return format_instant(now() - limits().window);
}

bool LoginLimiter::allowed(store::Connection& db, const std::string& account,
                           const std::string& address) {
    auto l = limits();
    auto after = window_after();
    // Both counts must stay under their limits: with per_account 5, five failures within the
    // window give a count of 5, and the sixth attempt is refused.
    return store::login_failures::count(db, account_key(account), after) < l.per_account &&
           store::login_failures::count(db, address_key(address), after) < l.per_address;
}

void LoginLimiter::record_failure(store::Connection& db, const std::string& account,
                                  const std::string& address) {
    auto t = now_iso();
    auto after = window_after();
    store::login_failures::add(db, account_key(account), t, after);
    store::login_failures::add(db, address_key(address), t, after);
}

void LoginLimiter::record_success(store::Connection& db, const std::string& account) {
    store::login_failures::clear(db, account_key(account));
}

void LoginLimiter::prune(store::Connection& db) {
    store::login_failures::prune(db, window_after());
}

void LoginLimiter::set_limits(Limits limits) {
    std::lock_guard lock(mutex_);
    limits_ = limits;
}

}  // namespace rotaly
