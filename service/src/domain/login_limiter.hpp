#pragma once
// Slows down password guessing: failed sign-ins are counted per account (e-mail) and per
// client address within a window; past the limit further attempts are refused until the
// window has passed. The counters live in the database, so every instance of one database
// counts the same failures and a restart does not clear them.

#include <chrono>
#include <mutex>
#include <string>

#include "store/db.hpp"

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
    bool allowed(store::Connection& db, const std::string& account, const std::string& address);
    void record_failure(store::Connection& db, const std::string& account,
                        const std::string& address);
    // A successful sign-in clears the account's failures (not the address's).
    void record_success(store::Connection& db, const std::string& account);
    // Forgets windows that have passed (the minute tick).
    void prune(store::Connection& db);
    void set_limits(Limits limits);

  private:
    Limits limits() const;
    std::string window_after() const;

    mutable std::mutex mutex_;
    Limits limits_;
};

}  // namespace rotaly
