#pragma once
// Numbered schema migrations from service/migrations, applied in order at start.

#include <stdexcept>
#include <string>
#include <vector>

#include "store/db.hpp"

namespace rotaly::store {

struct Migration {
    std::string name;  // file name without .sql, e.g. "001_core"
    std::string sql;
    std::string postgres_sql;  // the PostgreSQL form (the same text where nothing differs)
};

const std::vector<Migration>& embedded_migrations();

// The database records a migration this program does not know: it was written by a newer
// version, and this one must not run on it.
class SchemaTooNew : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Applies every migration not yet recorded in schema_migrations, each in its own transaction,
// under the database's migration lock so instances starting together apply each once.
// Throws SchemaTooNew before changing anything when the database is ahead of the program.
void migrate(Connection& conn, const std::vector<Migration>& migrations = embedded_migrations());

}  // namespace rotaly::store
