/*
 * Applies schema migrations under a database-wide lock that SchemaLock holds for the whole call.
 * migrate first refuses a database that records a migration name the program lacks, then walks the
 * list in order, applying each unrecorded migration and recording its name in the same
 * transaction.
 */
#include "store/migrations.hpp"

#include <algorithm>

#include "util/time.hpp"

namespace rotaly::store {

namespace {

// Holds the schema lock for its lifetime: taken on construction and released on destruction,
// including when migrate leaves by an exception. Copying is deleted so the lock is released once.
class SchemaLock {
  public:
    explicit SchemaLock(Connection& conn) : conn_(conn) { conn_.lock_schema(); }
    // A destructor that throws would end the program, so any failure to unlock is swallowed here.
    ~SchemaLock() {
        try {
            conn_.unlock_schema();
        } catch (...) {
            // The lock goes with the connection's session anyway.
        }
    }
    SchemaLock(const SchemaLock&) = delete;
    SchemaLock& operator=(const SchemaLock&) = delete;

  private:
    Connection& conn_;
};

}  // namespace

void migrate(Connection& conn, const std::vector<Migration>& migrations) {
    SchemaLock lock(conn);
    conn.exec(
        "CREATE TABLE IF NOT EXISTS schema_migrations (name TEXT PRIMARY KEY, applied_at TEXT NOT "
        "NULL)");
    {
        // Scoped so this read statement is finished before the loop below starts writing.
        auto applied = conn.prepare("SELECT name FROM schema_migrations ORDER BY name");
        while (applied.step()) {
            auto name = applied.text(0);
            bool known = std::any_of(migrations.begin(), migrations.end(),
                                     [&](const Migration& m) { return m.name == name; });
            if (!known)
                throw SchemaTooNew(
                    "the database schema is newer than this program (it has "
                    "migration " +
                    name + "); run a newer rotaly-service");
        }
    }
    for (const auto& m : migrations) {
        Transaction tx(conn);
        // Checked inside each migration's transaction, so a migration already recorded is skipped
        // without running its SQL again.
        auto seen = conn.prepare("SELECT 1 FROM schema_migrations WHERE name = ?1");
        seen.bind_all(m.name);
        if (seen.step()) continue;
        // The connection's engine decides which of the two SQL texts runs.
        conn.exec(conn.engine() == Engine::postgres ? m.postgres_sql : m.sql);
        conn.prepare("INSERT INTO schema_migrations (name, applied_at) VALUES (?1, ?2)")
            .bind_all(m.name, now_iso())
            .run();
        tx.commit();
    }
}

}  // namespace rotaly::store
