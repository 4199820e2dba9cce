// The rotaly-service executable: options, start-up failures, the signing key, shutdown.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/config.hpp"
#include "store/db.hpp"
#include "support/service_process.hpp"
#include "support/test_database.hpp"

namespace rotaly::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Process = ServiceProcess;

// Fixture that gives each test its own new temporary directory and keeps every process it starts,
// so TearDown can wait on them before removing the directory.
class CommandLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the trailing Xs in place, so tmpl holds the created path once it
        // returns non-null.
        std::string tmpl = (fs::temp_directory_path() / "rotaly-cli-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        // Waits briefly on each started process before the directory they may write to is removed.
        for (auto& p : running_) p.wait(1ms);
        fs::remove_all(dir_);
    }

    // Starts the executable in the test directory, optionally passing a demo password through the
    // environment, and records the process for TearDown.
    Process start(std::vector<std::string> args, const char* demo_password_env = nullptr) {
        auto p = start_service(args, dir_, demo_password_env);
        running_.push_back(p);
        return p;
    }

    // The port the running service reports. Tests treat any value above zero as listening.
    int listening_port(const Process& p) { return p.listening_port(); }

    std::string dir_;
    std::vector<Process> running_;
};

TEST_F(CommandLineTest, help_prints_usage_and_exits_zero) {
    auto p = start({"--help"});
    EXPECT_EQ(p.wait(), 0);
    // The usage text must mention every listed option.
    for (const char* option :
         {"--db", "--port", "--host", "--ui", "--releases", "--demo", "--demo-password",
          "--mail-log", "--help"})
        EXPECT_NE(p.out().find(option), std::string::npos) << option;
}

TEST_F(CommandLineTest, bad_options_fail_with_one_line) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {"unknown option", {"--db", "x.db", "--bogus"}, "unknown option --bogus"},
        {"port not a number", {"--db", "x.db", "--port", "eighty"}, "--port"},
        {"port out of range", {"--db", "x.db", "--port", "70000"}, "--port"},
        {"release folder missing", {"--db", "x.db", "--releases"}, "--releases needs a directory"},
        {"no database", {"--port", "0"}, "--db"},
        {"value missing", {"--db"}, "--db"},
        {"short demo password", {"--db", "x.db", "--demo-password", "short"}, "--demo-password"},
    };
    for (const auto& c : cases) {
        auto p = start(c.args);
        // Option errors exit with status 2.
        EXPECT_EQ(p.wait(), 2) << c.label;
        auto err = p.err();
        EXPECT_NE(err.find(c.text), std::string::npos) << c.label << ": " << err;
        // Counting newlines holds each message to exactly one line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.label << ": " << err;
    }
}

TEST_F(CommandLineTest, an_unwritable_database_location_fails_clearly) {
    // Paths no user can create, root included: under /proc, and under a regular file.
    std::ofstream(dir_ + "/plain-file") << "x";
    for (std::string db : {dir_ + "/plain-file/rotaly.db", std::string("/proc/rotaly/none.db")}) {
        auto p = start({"--db", db, "--port", "0"});
        // Start-up failures exit with status 1, unlike option errors, which exit with 2.
        EXPECT_EQ(p.wait(), 1) << db;
        EXPECT_NE(p.err().find("rotaly-service: cannot"), std::string::npos) << p.err();
    }
}

TEST_F(CommandLineTest, a_port_in_use_fails_clearly) {
    // The first service holds the port; the second must refuse rather than share it.
    auto first = start({"--db", dir_ + "/first.db", "--port", "0", "--quiet"});
    // --port 0 lets the first service pick a free port, which is then read back.
    int port = listening_port(first);
    ASSERT_GT(port, 0) << first.err();
    auto p = start({"--db", dir_ + "/a.db", "--port", std::to_string(port), "--quiet"});
    // The second service exits with 1 and names the address it could not bind.
    EXPECT_EQ(p.wait(), 1);
    EXPECT_NE(p.err().find("cannot listen on 127.0.0.1:" + std::to_string(port)), std::string::npos)
        << p.err();
    ::kill(first.pid, SIGTERM);
    // SIGTERM leads to a clean exit with status 0.
    EXPECT_EQ(first.wait(), 0);
}

TEST_F(CommandLineTest, serves_until_sigterm_then_exits_cleanly_with_a_private_signing_key) {
    // The database goes in a subdirectory the test never creates. The signing key is later found
    // beside it.
    auto p = start({"--db", dir_ + "/data/rotaly.db", "--port", "0", "--demo", "--mail-log",
                    dir_ + "/mail.log"},
                   "env-demo-pass");
    int port = listening_port(p);
    ASSERT_GT(port, 0) << p.err();
    httplib::Client client("127.0.0.1", port);
    auto version = client.Get("/api/app-version");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->status, 200);
    // The demo password comes from the environment.
    auto login = client.Post("/api/auth/desktop-login",
                             R"({"email":"owner@demo.rotaly.test","password":"env-demo-pass"})",
                             "application/json");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 200) << login->body;

    // The key file must be readable and writable by its owner only, and the database must give no
    // access to group or others.
    struct stat st {};
    ASSERT_EQ(::stat((dir_ + "/data/signing.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir_ + "/data/rotaly.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u) << "the database is private too";
    // The token is kept for the restart below.
    auto token = nlohmann::json::parse(login->body)["token"].get<std::string>();

    ::kill(p.pid, SIGTERM);
    EXPECT_EQ(p.wait(), 0) << p.err();
    // After shutdown, stderr must hold neither the token nor the demo password.
    EXPECT_EQ(p.err().find(token), std::string::npos) << "tokens are never logged";
    EXPECT_EQ(p.err().find("env-demo-pass"), std::string::npos);

    // A second start keeps the key (the old token still works) and does not seed again.
    auto again = start({"--db", dir_ + "/data/rotaly.db", "--port", "0", "--demo"});
    int port2 = listening_port(again);
    ASSERT_GT(port2, 0) << again.err();
    httplib::Client client2("127.0.0.1", port2);
    auto session =
        client2.Get("/api/auth/session", httplib::Headers{{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(session);
    EXPECT_EQ(session->status, 200);
    // The "not seeded" note in stderr shows that the existing demo data was left alone.
    EXPECT_NE(again.err().find("not seeded"), std::string::npos) << again.err();
    ::kill(again.pid, SIGINT);
    // SIGINT also ends the service with status 0.
    EXPECT_EQ(again.wait(), 0);
}

TEST_F(CommandLineTest, postgresql_start_up_failures_are_one_line_without_the_password) {
    // Nothing listens on this socket folder: the server cannot be reached.
    auto unreachable = start({"--db", "postgresql://rotaly:secret-pw@/rotaly?host=" + dir_,
                              "--signing-key", dir_ + "/signing.key"});
    // Exit 1 with one line that shows the address with its password masked.
    EXPECT_EQ(unreachable.wait(), 1);
    auto err = unreachable.err();
    EXPECT_NE(err.find("cannot use the database postgresql://rotaly:***@/rotaly"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("secret-pw"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    // Without --signing-key, a PostgreSQL database is refused.
    auto no_key = start({"--db", "postgresql://rotaly@/rotaly?host=" + dir_});
    EXPECT_EQ(no_key.wait(), 1);
    EXPECT_NE(no_key.err().find("--signing-key FILE is needed with PostgreSQL"), std::string::npos)
        << no_key.err();
}

TEST_F(CommandLineTest, a_database_from_a_newer_program_is_refused_before_anything_changes) {
    // Uses a new PostgreSQL database when the suite runs on PostgreSQL, and a SQLite file in the
    // test directory otherwise.
    std::string db = on_postgres() ? fresh_database(dir_) : dir_ + "/rotaly.db";
    // The first run creates and migrates the schema, then stops cleanly.
    auto first = start({"--db", db, "--signing-key", dir_ + "/signing.key", "--port", "0"});
    ASSERT_GT(listening_port(first), 0) << first.err();
    ::kill(first.pid, SIGTERM);
    ASSERT_EQ(first.wait(), 0);
    {
        // Records a migration this program lacks. The scope closes the connection before the
        // second start.
        auto conn = store::open_connection(db);
        conn->prepare("INSERT INTO schema_migrations (name, applied_at) VALUES (?1, ?2)")
            .bind_all("999_from_the_future", "2030-01-01T00:00:00.000Z")
            .run();
    }
    // The second start must exit 1 and name the unknown migration.
    auto second = start({"--db", db, "--signing-key", dir_ + "/signing.key", "--port", "0"});
    EXPECT_EQ(second.wait(), 1);
    EXPECT_NE(second.err().find("the database schema is newer than this program (it has "
                                "migration 999_from_the_future)"),
              std::string::npos)
        << second.err();
    drop_database(db);
}

TEST(CommandLineParse, database_addresses_and_engine_options) {
    // An empty error string marks a case that must parse. Otherwise parsing fails and the output
    // names the option.
    struct Case {
        const char* label;
        std::vector<std::string> args;
        const char* error;  // empty: accepted
    } cases[] = {
        {"sqlite path", {"--db", "x.db"}, ""},
        {"sqlite address", {"--db", "sqlite:x.db"}, ""},
        {"postgresql address", {"--db", "postgresql://u@h/db", "--pool-size", "16"}, ""},
        {"pool too large", {"--db", "x.db", "--pool-size", "500"}, "--pool-size"},
        {"timeout too small", {"--db", "x.db", "--statement-timeout", "5"}, "--statement-timeout"},
        {"copy into sqlite", {"--db", "y.db", "--migrate-from", "sqlite:x.db"}, "--migrate-from"},
        {"copy from postgresql",
         {"--db", "postgresql://u@h/db", "--migrate-from", "postgresql://u@h/other"},
         "--migrate-from"},
        {"copy into postgresql",
         {"--db", "postgresql://u@h/db", "--migrate-from", "sqlite:x.db"},
         ""},
    };
    for (const auto& c : cases) {
        // nullptr means no demo password comes from the environment.
        auto parsed = parse_command_line(c.args, nullptr);
        if (*c.error == '\0') {
            EXPECT_TRUE(parsed.config) << c.label << ": " << parsed.output;
        } else {
            EXPECT_FALSE(parsed.config) << c.label;
            EXPECT_NE(parsed.output.find(c.error), std::string::npos) << c.label;
        }
    }
    EXPECT_EQ(store::engine_of("postgres://h/db"), store::Engine::postgres);
    EXPECT_EQ(store::engine_of("/var/lib/postgresql.db"), store::Engine::sqlite);
    EXPECT_EQ(store::sqlite_path_of("sqlite:/tmp/a.db"), "/tmp/a.db");
}

TEST(CommandLineParse, defaults_and_environment) {
    auto parsed = parse_command_line({"--db", "x.db"}, nullptr);
    ASSERT_TRUE(parsed.config);
    // With only --db, the service listens on loopback at its default port.
    EXPECT_EQ(parsed.config->host, "127.0.0.1");
    EXPECT_EQ(parsed.config->port, 8787);
    // The demo password is chosen with the flag first, then the environment, then the built-in
    // default.
    EXPECT_EQ(parsed.config->demo_password, "demo-password");
    EXPECT_EQ(parse_command_line({"--db", "x.db"}, "from-env-pass").config->demo_password,
              "from-env-pass");
    EXPECT_EQ(
        parse_command_line({"--db", "x.db", "--demo-password", "from-flag-pw"}, "from-env-pass")
            .config->demo_password,
        "from-flag-pw");
}

}  // namespace
}  // namespace rotaly::testing
