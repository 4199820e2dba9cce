/*
 * Keeps two small shared tables: named task leases, which let one holder run a recurring task
 * until the lease expires, and per-key counts of login failures within a window that opens at the
 * first failure. Each write is a single statement, so concurrent callers are settled by the
 * database itself.
 */
#include "store/lease_store.hpp"

namespace rotaly::store {

namespace leases {

// A missing lease is inserted. An existing one is replaced only when the same owner renews it or
// it expired at `now`; otherwise nothing changes and changes() is 0. Example: A holds a lease
// until 10:05; B gets false at 10:03 and true at 10:05.
bool take(Connection& db, const std::string& name, const std::string& owner,
          const std::string& expires_at, const std::string& now) {
    // One statement, so two instances racing for a free lease leave exactly one holder.
    db.prepare(
          "INSERT INTO task_leases (name, owner, expires_at) VALUES (?1, ?2, ?3) "
          "ON CONFLICT (name) DO UPDATE SET owner = excluded.owner, expires_at = "
          "excluded.expires_at "
          "WHERE task_leases.owner = excluded.owner OR task_leases.expires_at <= ?4")
        .bind_all(name, owner, expires_at, now)
        .run();
    return db.changes() > 0;
}

}  // namespace leases

namespace login_failures {

// Only a window that started after window_after counts; an older row still exists but reads as 0.
int count(Connection& db, const std::string& key, const std::string& window_after) {
    auto st =
        db.prepare("SELECT failures FROM login_failures WHERE key = ?1 AND window_start > ?2");
    st.bind_all(key, window_after);
    return st.step() ? static_cast<int>(st.integer(0)) : 0;
}

// The window starts at the first failure. Example: the window starts at 10:00; a failure at 10:10
// with window_after 09:55 adds 1 and keeps 10:00; a failure at 10:20 with window_after 10:05
// resets the count to 1, with the window starting at 10:20.
void add(Connection& db, const std::string& key, const std::string& now,
         const std::string& window_after) {
    db.prepare(
          "INSERT INTO login_failures (key, failures, window_start) VALUES (?1, 1, ?2) "
          "ON CONFLICT (key) DO UPDATE SET "
          "failures = CASE WHEN login_failures.window_start > ?3 THEN login_failures.failures + 1 "
          "ELSE 1 END, "
          "window_start = CASE WHEN login_failures.window_start > ?3 THEN "
          "login_failures.window_start ELSE excluded.window_start END")
        .bind_all(key, now, window_after)
        .run();
}

void clear(Connection& db, const std::string& key) {
    db.prepare("DELETE FROM login_failures WHERE key = ?1").bind_all(key).run();
}

// Deletes exactly the rows that count already treats as 0.
void prune(Connection& db, const std::string& window_after) {
    db.prepare("DELETE FROM login_failures WHERE window_start <= ?1").bind_all(window_after).run();
}

}  // namespace login_failures

}  // namespace rotaly::store
