#pragma once
// Numbered schema migrations from service/migrations, applied in order at start.

#include <string>
#include <vector>

#include "store/db.hpp"

namespace rotaly::store {

struct Migration {
    std::string name;  // file name without .sql, e.g. "001_core"
    std::string sql;
};

const std::vector<Migration>& embedded_migrations();

// Applies every migration not yet recorded in schema_migrations, each in its own transaction.
void migrate(Connection& conn, const std::vector<Migration>& migrations = embedded_migrations());

}  // namespace rotaly::store
