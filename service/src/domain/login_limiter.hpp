#pragma once
// Slows down password guessing: failed sign-ins are counted per account (e-mail) and per
// client address within a window; past the limit further attempts are refused until the
// window has passed. Kept in memory: a restart clears it, which is acceptable for a
// single-machine service.

#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "util/time.hpp"

namespace rotaly {

class LoginLimiter {
  public:
    struct Limits {
        int per_account = 5;
        int per_address = 20;
        std::chrono::minutes window{15};
    };

    LoginLimiter() = default;
    explicit LoginLimiter(Limits limits) : limits_(limits) {}

    // True when another attempt for this account from this address may be tried now.
    bool allowed(const std::string& account, const std::string& address);
    void record_failure(const std::string& account, const std::string& address);
    // A successful sign-in clears the account's failures (not the address's).
    void record_success(const std::string& account);
    void set_limits(Limits limits);

  private:
    struct Counter {
        int failures = 0;
        Instant window_start{};
    };
    bool over(std::map<std::string, Counter>& map, const std::string& key, int limit, Instant t);
    void bump(std::map<std::string, Counter>& map, const std::string& key, Instant t);

    Limits limits_;
    std::mutex mutex_;
    std::map<std::string, Counter> accounts_;
    std::map<std::string, Counter> addresses_;
};

}  // namespace rotaly
