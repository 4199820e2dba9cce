#pragma once
// SQL of what several service instances share: task leases and failed sign-in counters.
// These rows belong to no organisation.

#include <string>

#include "store/db.hpp"

namespace rotaly::store {

namespace leases {
// Takes or renews the lease of `name` for `owner` until `expires_at` when it is free, expired
// (at `now`) or already the owner's. True when the owner holds it afterwards.
bool take(Connection& db, const std::string& name, const std::string& owner,
          const std::string& expires_at, const std::string& now);
}  // namespace leases

namespace login_failures {
// Failures of `key` in the window that started after `window_after`.
int count(Connection& db, const std::string& key, const std::string& window_after);
// Counts one failure; a window that started at or before `window_after` starts again at `now`.
void add(Connection& db, const std::string& key, const std::string& now,
         const std::string& window_after);
void clear(Connection& db, const std::string& key);
// Forgets windows that started at or before `window_after`.
void prune(Connection& db, const std::string& window_after);
}  // namespace login_failures

}  // namespace rotaly::store
