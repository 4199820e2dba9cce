#pragma once
// Copies a SQLite database into an empty PostgreSQL one (rotaly-service --migrate-from), so
// an organisation that outgrows one file moves without losing data.

#include <cstdint>
#include <map>
#include <string>

#include "store/db.hpp"

namespace rotaly::store {

struct CopyReport {
    std::int64_t organisations = 0;
    std::map<std::string, std::int64_t> rows;  // per table, as counted in both databases
};

// Both databases must be migrated to the same schema, and `to` must hold no organisation.
// Copies the rows that belong to no organisation, then each organisation's rows in one
// transaction, tables in foreign-key order; then counts every table's rows on both sides.
// Throws DbError on a database failure and std::runtime_error when the target is not empty
// or a count differs.
CopyReport copy_database(Connection& from, Connection& to);

}  // namespace rotaly::store
