#include "store/migrations.hpp"

namespace rotaly::store {

void migrate(Connection& conn, const std::vector<Migration>& migrations) {
    conn.exec(
        "CREATE TABLE IF NOT EXISTS schema_migrations (name TEXT PRIMARY KEY, applied_at TEXT NOT "
        "NULL)");
    for (const auto& m : migrations) {
        Transaction tx(conn);
        auto seen = conn.prepare("SELECT 1 FROM schema_migrations WHERE name = ?1");
        seen.bind_all(m.name);
        if (seen.step()) continue;
        conn.exec(m.sql);
        conn.prepare(
                "INSERT INTO schema_migrations (name, applied_at) VALUES (?1, "
                "strftime('%Y-%m-%dT%H:%M:%fZ','now'))")
            .bind_all(m.name)
            .run();
        tx.commit();
    }
}

}  // namespace rotaly::store
