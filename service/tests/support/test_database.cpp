/*
 * Hands each service test a database: a SQLite path inside its directory, or on PostgreSQL a new
 * database cloned from a shared migrated template. The cluster's socket folder is read from the
 * state file that ROTALY_TEST_POSTGRES names, and every address is built from it; drop_database
 * parses that same address form back into a database name.
 */
#include "support/test_database.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "store/db.hpp"
#include "store/migrations.hpp"
#include "util/ids.hpp"

namespace rotaly::testing {

namespace {

constexpr const char* kTemplate = "rotaly_template";

// Answers "" when the variable is unset or empty; otherwise the first line of the named file,
// throwing if the file is missing or that line is empty.
std::string cluster_folder() {
    const char* state = std::getenv("ROTALY_TEST_POSTGRES");
    if (!state || !*state) return {};
    std::ifstream in(state);
    std::string dir;
    std::getline(in, dir);
    if (dir.empty())
        throw std::runtime_error(std::string("no PostgreSQL test cluster is running (") + state +
                                 " is missing)");
    return dir;
}

std::string address_of(const std::string& database) {
    return "postgresql://rotaly@/" + database + "?host=" + cluster_folder();
}

// Hyphens from the id become underscores because an unquoted PostgreSQL name may not contain them.
std::string new_database_name() {
    std::string name = "t_" + new_id();
    for (auto& c : name)
        if (c == '-') c = '_';
    return name;
}

// The first test process of a run migrates the template; the others wait for it.
void ensure_template(store::Connection& admin) {
    // A session advisory lock on a fixed key serialises the test processes, so only one of them
    // creates and migrates the template.
    admin.exec("SELECT pg_advisory_lock(42)");
    auto exists = admin.prepare("SELECT 1 FROM pg_database WHERE datname = ?1");
    exists.bind_all(std::string(kTemplate));
    if (!exists.step()) {
        admin.exec(std::string("CREATE DATABASE ") + kTemplate);
        // This connection closes at the end of the block, before the lock is released, because
        // CREATE DATABASE with a TEMPLATE fails while the template has other sessions.
        auto conn = store::open_connection(address_of(kTemplate));
        store::migrate(*conn);
    }
    admin.exec("SELECT pg_advisory_unlock(42)");
}

}  // namespace

bool on_postgres() {
    const char* state = std::getenv("ROTALY_TEST_POSTGRES");
    return state && *state;
}

std::string fresh_database(const std::string& dir) {
    if (!on_postgres()) return dir + "/rotaly.db";
    auto admin = store::open_connection(address_of("postgres"));
    ensure_template(*admin);
    std::string name = new_database_name();
    admin->exec("CREATE DATABASE " + name + " TEMPLATE " + kTemplate);
    return address_of(name);
}

std::string fresh_empty_postgres_database() {
    auto admin = store::open_connection(address_of("postgres"));
    std::string name = new_database_name();
    admin->exec("CREATE DATABASE " + name);
    return address_of(name);
}

void drop_database(const std::string& address) {
    // SQLite addresses are left alone.
    if (store::engine_of(address) != store::Engine::postgres) return;
    auto start = address.find("@/") + 2;
    auto name = address.substr(start, address.find('?') - start);
    auto admin = store::open_connection(address_of("postgres"));
    // WITH (FORCE) ends any sessions still open on the database so the drop does not fail.
    admin->exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
}

}  // namespace rotaly::testing
