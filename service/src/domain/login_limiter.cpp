#include "domain/login_limiter.hpp"

namespace rotaly {

bool LoginLimiter::over(std::map<std::string, Counter>& map, const std::string& key, int limit,
                        Instant t) {
    auto it = map.find(key);
    if (it == map.end()) return false;
    if (t - it->second.window_start >= limits_.window) {
        map.erase(it);
        return false;
    }
    return it->second.failures >= limit;
}

void LoginLimiter::bump(std::map<std::string, Counter>& map, const std::string& key, Instant t) {
    // Someone cycling through made-up addresses must not grow the map without bound.
    if (map.size() > 10000)
        std::erase_if(map,
                      [&](const auto& e) { return t - e.second.window_start >= limits_.window; });
    auto& c = map[key];
    if (c.failures == 0 || t - c.window_start >= limits_.window) {
        c.failures = 0;
        c.window_start = t;
    }
    ++c.failures;
}

bool LoginLimiter::allowed(const std::string& account, const std::string& address) {
    std::lock_guard lock(mutex_);
    Instant t = now();
    return !over(accounts_, account, limits_.per_account, t) &&
           !over(addresses_, address, limits_.per_address, t);
}

void LoginLimiter::record_failure(const std::string& account, const std::string& address) {
    std::lock_guard lock(mutex_);
    Instant t = now();
    bump(accounts_, account, t);
    bump(addresses_, address, t);
}

void LoginLimiter::record_success(const std::string& account) {
    std::lock_guard lock(mutex_);
    accounts_.erase(account);
}

void LoginLimiter::set_limits(Limits limits) {
    std::lock_guard lock(mutex_);
    limits_ = limits;
    accounts_.clear();
    addresses_.clear();
}

}  // namespace rotaly
