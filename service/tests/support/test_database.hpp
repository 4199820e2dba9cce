#pragma once
// The database a service test runs on. The suite runs twice: on SQLite files, and on
// PostgreSQL when ROTALY_TEST_POSTGRES names the state file of the throwaway cluster that
// tests/postgres/cluster.sh started (CTest does this for the "pg." tests).

#include <string>

namespace rotaly::testing {

bool on_postgres();

// A fresh, migrated database for one test: a SQLite file in `dir`, or a new PostgreSQL
// database copied from a migrated template. Answers its address for --db.
std::string fresh_database(const std::string& dir);

// A fresh, empty PostgreSQL database (no schema); only when on_postgres().
std::string fresh_empty_postgres_database();

// Removes a database fresh_database made on PostgreSQL (SQLite files go with their folder).
void drop_database(const std::string& address);

}  // namespace rotaly::testing
