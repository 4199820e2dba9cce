#pragma once
// rotaly-service --migrate-from sqlite:PATH: copies a SQLite database into the instance's
// empty PostgreSQL database and prints what moved.

namespace rotaly {

class App;

// Answers the process's exit code: 0 when every table's rows arrived, else 1 with a
// one-line reason on standard error.
int copy_from_sqlite(App& app);

}  // namespace rotaly
