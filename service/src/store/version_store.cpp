/*
 * Reads an organisation's row in org_versions, giving 0 or nullopt when there is none; stamp also
 * names the database the version was read from.
 */
#include "store/version_store.hpp"

namespace rotaly::store::org_versions {

std::int64_t current(Connection& db, const std::string& org_id) {
    auto st = db.prepare("SELECT version FROM org_versions WHERE org_id = ?1");
    st.bind_all(org_id);
    return st.step() ? st.integer(0) : 0;
}

std::optional<Stamp> stamp(Connection& db, const std::string& org_id) {
    // The first text is SQLite's and reads the main file's path; the second is PostgreSQL's and
    // reads the database name.
    auto st = db.prepare(
        Sql{"SELECT version, (SELECT file FROM pragma_database_list WHERE name = 'main') "
            "FROM org_versions WHERE org_id = ?1",
            "SELECT version, current_database() FROM org_versions WHERE org_id = ?1"});
    st.bind_all(org_id);
    if (!st.step()) return std::nullopt;
    return Stamp{st.integer(0), st.opt_text(1).value_or("")};
}

}  // namespace rotaly::store::org_versions
