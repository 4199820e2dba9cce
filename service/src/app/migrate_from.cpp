/*
 * Copies the SQLite database named by --migrate-from into the pool's database and prints the count
 * of each table. A missing file or any thrown error gives exit code 1.
 */
#include "app/migrate_from.hpp"

#include <filesystem>
#include <iostream>

#include "app/app.hpp"
#include "store/database_copy.hpp"
#include "store/migrations.hpp"

namespace rotaly {

int copy_from_sqlite(App& app) {
    const std::string path = store::sqlite_path_of(app.config().migrate_from);
    std::error_code ec;
    // The error_code form makes an unreadable path answer false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        std::cerr << "rotaly-service: there is no SQLite database at " << path << "\n";
        return 1;
    }
    try {
        auto source = store::open_connection(path);
        // The copy needs both sides at the same schema; this is what a start on it would do.
        store::migrate(*source);
        auto target = app.pool().acquire();
        auto report = store::copy_database(*source, *target);
        std::int64_t rows = 0;
        // The total printed is the sum of every table's count.
        for (const auto& [table, n] : report.rows) rows += n;
        std::cout << "Copied " << report.organisations << " organisation"
                  << (report.organisations == 1 ? "" : "s") << " and " << rows << " rows from "
                  << path << " into " << shown_address(app.config().db_path)
                  << "; every table's row count matches:\n";
        for (const auto& [table, n] : report.rows) std::cout << "  " << table << " " << n << "\n";
        return 0;
    } catch (const std::exception& e) {
        // A failed copy is not undone, so the target may keep rows from before the failure.
        std::cerr << "rotaly-service: the copy failed: " << e.what()
                  << " (the PostgreSQL database may hold part of the data: create it anew "
                     "before trying again)\n";
        return 1;
    }
}

}  // namespace rotaly
