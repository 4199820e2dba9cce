// Moving a SQLite database into PostgreSQL: every table's rows arrive, values unchanged, and
// the service started on the copy signs the same people in. Needs the PostgreSQL run.

#include "store/database_copy.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "demo/seed.hpp"
#include "store/db.hpp"
#include "store/migrations.hpp"
#include "support/service_fixture.hpp"
#include "support/service_process.hpp"
#include "support/test_database.hpp"

namespace rotaly::testing {
namespace {

namespace fs = std::filesystem;

// A table's rows as text, in a fixed order; numbers compared by value, since the engines
// print 40.0 and 40 differently.
std::vector<std::vector<std::string>> rows_of(store::Connection& db, const std::string& table,
                                              const std::vector<std::string>& columns) {
    std::string list;
    for (const auto& c : columns) list += (list.empty() ? "" : ", ") + c;
    auto st = db.prepare("SELECT " + list + " FROM " + table + " ORDER BY " + list);
    std::vector<std::vector<std::string>> out;
    while (st.step()) {
        std::vector<std::string> row;
        for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
            if (st.is_null(i)) {
                row.push_back("<null>");
                continue;
            }
            auto text = st.text(i);
            char* end = nullptr;
            double number = std::strtod(text.c_str(), &end);
            bool numeric = !text.empty() && end == text.c_str() + text.size() &&
                           text.find_first_of("-:T") == std::string::npos;
            row.push_back(numeric ? std::to_string(number) : text);
        }
        out.push_back(std::move(row));
    }
    return out;
}

class DatabaseCopyTest : public ServiceTest {
  protected:
    void SetUp() override {
        if (!on_postgres()) GTEST_SKIP() << "copies into PostgreSQL";
        ServiceTest::SetUp();
    }
    void configure(Config& config) override {
        // The service of this test runs on SQLite: it is the source of the copy.
        config.db_path = dir() + "/source.db";
    }
};

TEST_F(DatabaseCopyTest, the_demo_database_arrives_whole_and_equal) {
    seed_demo();
    auto source = store::open_connection(dir() + "/source.db");
    std::string target_address = fresh_empty_postgres_database();
    auto target = store::open_connection(target_address);
    store::migrate(*target);

    auto report = store::copy_database(*source, *target);
    // The demo, the small workplace its invitation names, and the suspended one of the console.
    EXPECT_EQ(report.organisations, 3);
    EXPECT_GT(report.rows.at("shifts"), 100);
    EXPECT_GT(report.rows.at("clock_events"), 10);

    for (const auto& [table, count] : report.rows) {
        // Versions count changes, and the copy is a change of its own: rows only.
        if (table == "org_versions") continue;
        std::vector<std::string> columns;
        auto info = source->prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid");
        info.bind_all(table);
        while (info.step()) columns.push_back(info.text(0));
        EXPECT_EQ(rows_of(*source, table, columns), rows_of(*target, table, columns)) << table;
    }

    // Copying again into a database that has organisations is refused.
    EXPECT_THROW(store::copy_database(*source, *target), std::runtime_error);
    target.reset();
    drop_database(target_address);
}

TEST_F(DatabaseCopyTest, the_command_copies_then_the_copy_serves_the_same_sign_ins) {
    seed_demo();
    std::string target = fresh_empty_postgres_database();
    auto copy = start_service({"--db", target, "--signing-key", dir() + "/signing.key",
                               "--migrate-from", "sqlite:" + dir() + "/source.db"},
                              dir());
    EXPECT_EQ(copy.wait(), 0) << copy.err();
    EXPECT_NE(copy.out().find("Copied 3 organisations and"), std::string::npos) << copy.out();

    auto served = start_service(
        {"--db", target, "--signing-key", dir() + "/signing.key", "--port", "0", "--quiet"}, dir());
    int port = served.listening_port();
    ASSERT_GT(port, 0) << served.err();
    httplib::Client client("127.0.0.1", port);
    auto r = client.Post(
        "/api/auth/desktop-login",
        json{{"email", "owner@demo.rotaly.test"}, {"password", app().config().demo_password}}
            .dump(),
        "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;

    auto again = start_service({"--db", target, "--signing-key", dir() + "/signing.key",
                                "--migrate-from", "sqlite:" + dir() + "/source.db"},
                               dir());
    EXPECT_EQ(again.wait(), 1);
    EXPECT_NE(again.err().find("already holds organisations"), std::string::npos) << again.err();
    ::kill(served.pid, SIGTERM);
    served.wait();
    drop_database(target);
}

}  // namespace
}  // namespace rotaly::testing
