// Storage failures: a full disk and a read-only database answer a clear 503 and corrupt
// nothing, and writes work again once the storage does; a kill -9 of the real executable
// under concurrent writers loses no acknowledged write and the service comes back.

#include <signal.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

#include "domain/timezone_math.hpp"
#include "store/db.hpp"
#include "store/messages_store.hpp"
#include "support/route_sweep.hpp"
#include "support/service_process.hpp"

namespace rotaly::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string integrity(store::Connection& db) {
    auto st = db.prepare("PRAGMA integrity_check");
    return st.step() ? st.text(0) : "no answer";
}

class StorageFaults : public RouteSweepTest {
  protected:
    // Runs a fixed pragma on every pooled connection. Holding all of them at once means no
    // request is in flight meanwhile; SQLite keeps these settings per connection.
    void on_every_connection(const std::string& pragma) {
        std::vector<store::Pool::Lease> all;
        for (std::size_t i = 0; i < app().config().db_connections; ++i)
            all.push_back(app().pool().acquire());
        for (auto& c : all) c->exec(pragma);
    }

    std::int64_t page_count() {
        auto conn = app().pool().acquire();
        auto st = conn->prepare("PRAGMA page_count");
        st.step();
        return st.integer(0);
    }

    std::size_t tickets(const Member& m) {
        auto conn = app().pool().acquire();
        return store::support::for_org(*conn, m.org_id).size();
    }

    static void expect_unavailable(const Response& r, const std::string& what) {
        EXPECT_EQ(r.status, 503) << what << ": " << r;
        EXPECT_EQ(r.header("Content-Type"), "application/json") << what;
        EXPECT_NE(r.error().find("cannot save changes right now"), std::string::npos)
            << what << ": " << r;
    }
};

TEST_F(StorageFaults, a_full_disk_answers_503_keeps_the_file_sound_and_recovers) {
    auto owner = register_org("Acme", "ada@acme.test");
    // SQLite's size limit stands in for the disk: the file may not grow past its pages now.
    on_every_connection("PRAGMA max_page_count = " + std::to_string(page_count()));
    json ticket = {{"subject", "Full"}, {"message", std::string(6000, 'm')}};
    std::size_t acknowledged = 0;
    Response refused;
    for (int i = 0; i < 500 && refused.status != 503; ++i) {
        auto r = post("/api/support", ticket, owner);
        if (r.status == 204)
            ++acknowledged;
        else
            refused = r;
    }
    expect_unavailable(refused, "a write to a full disk");
    // A change inside a transaction is refused the same way and leaves nothing behind.
    expect_unavailable(post("/api/shifts",
                            {{"start_at", "2030-06-03T09:00:00.000Z"},
                             {"end_at", "2030-06-03T10:00:00.000Z"},
                             {"notes", std::string(8000, 'n')}},
                            owner),
                       "a shift on a full disk");
    EXPECT_EQ(get("/api/shifts?from=2030-06-01&to=2030-06-30", owner).data, json::array());
    EXPECT_EQ(get("/api/staff", owner).status, 200) << "reads go on";
    EXPECT_EQ(tickets(owner), acknowledged) << "every acknowledged write, nothing half-written";
    {
        auto conn = app().pool().acquire();
        EXPECT_EQ(integrity(*conn), "ok");
    }

    on_every_connection("PRAGMA max_page_count = 1073741823");
    EXPECT_EQ(post("/api/support", ticket, owner).status, 204);
    EXPECT_EQ(
        post("/api/shifts",
             {{"start_at", "2030-06-03T09:00:00.000Z"}, {"end_at", "2030-06-03T10:00:00.000Z"}},
             owner)
            .status,
        201);
    EXPECT_EQ(tickets(owner), acknowledged + 1);
}

TEST_F(StorageFaults, a_read_only_database_answers_503_and_recovers) {
    auto owner = register_org("Acme", "ada@acme.test");
    // query_only makes SQLite refuse every write as read-only (a file's mode does not stop
    // root, who runs CI).
    on_every_connection("PRAGMA query_only = 1");
    expect_unavailable(post("/api/support", {{"subject", "a"}, {"message", "b"}}, owner),
                       "a write to a read-only database");
    expect_unavailable(put("/api/settings/features", {{"clients_enabled", false}}, owner),
                       "a settings change on a read-only database");
    expect_unavailable(
        post("/api/auth/desktop-login", {{"email", owner.email}, {"password", owner.password}}),
        "a sign-in, which stores a session, on a read-only database");
    EXPECT_EQ(get("/api/settings/features", owner).data["clients_enabled"], true);
    EXPECT_EQ(tickets(owner), 0u);
    on_every_connection("PRAGMA query_only = 0");
    {
        auto conn = app().pool().acquire();
        EXPECT_EQ(integrity(*conn), "ok");
    }
    EXPECT_EQ(put("/api/settings/features", {{"clients_enabled", false}}, owner).status, 200);
    EXPECT_EQ(get("/api/settings/features", owner).data["clients_enabled"], false);
}

// SQLite lets one connection write at a time and makes the others wait (busy timeout); but a
// connection that writes while it still holds an older read snapshot is refused at once as
// "locked". Every route runs here while another connection keeps committing.
TEST_F(StorageFaults, every_route_works_while_another_connection_writes) {
    auto org = seed_first_org();
    std::atomic<bool> stop{false};
    std::atomic<int> commits{0};
    std::thread writer([&] {
        auto c = store::open_connection(app().pool().address());
        while (!stop) {
            c->prepare(
                 "UPDATE org_settings SET weekly_hours_limit = weekly_hours_limit + 0 "
                 "WHERE org_id = ?1")
                .bind_all(org.people.owner.org_id)
                .run();
            ++commits;
        }
    });
    for (const auto& r : route_table()) {
        if (r.pattern == "/api/auth/logout") continue;  // would end the session the loop uses
        const auto* sample = sample_of(r);
        for (int i = 0; i < (r.method == "GET" ? 2 : 12); ++i) {
            std::optional<json> body;
            if (sample && sample->body) body = fill_body(*sample->body, org.ids, org.people.owner);
            auto res = send(r, fill_path(r.pattern, org.ids), sample ? sample->query : "", body,
                            org.people.owner.token);
            EXPECT_LT(res.status, 500) << label(r) << " while another connection writes: " << res;
        }
    }
    stop = true;
    writer.join();
    EXPECT_GT(commits, 100);
    // Series the loop created are generated by workers; let them finish.
    for (int i = 0; i < 600; ++i) {
        auto conn = app().pool().acquire();
        auto running = conn->prepare("SELECT count(*) FROM jobs WHERE status = 'running'");
        if (running.step() && running.integer(0) == 0) break;
        std::this_thread::sleep_for(50ms);
    }
}

// The real executable, killed with SIGKILL while eight clients write.
class KillNine : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "rotaly-kill-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        for (auto& p : running_) p.wait(1ms);
        fs::remove_all(dir_);
    }
    ServiceProcess start(std::vector<std::string> args) {
        args.insert(args.end(), {"--db", dir_ + "/rotaly.db", "--port", "0", "--quiet"});
        running_.push_back(start_service(args, dir_));
        return running_.back();
    }
    std::string dir_;
    std::vector<ServiceProcess> running_;
};

TEST_F(KillNine, every_acknowledged_write_survives_and_the_service_restarts) {
    const int rounds = soak_mode() ? 5 : 1;
    const std::string password = "kill-nine-password";
    auto p = start({"--demo", "--demo-staff", "2", "--demo-password", password});
    int port = p.listening_port(120s);
    ASSERT_GT(port, 0) << p.err();
    std::string token;
    {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(60, 0);
        auto login =
            c.Post("/api/auth/desktop-login",
                   json{{"email", "owner@demo.rotaly.test"}, {"password", password}}.dump(),
                   "application/json");
        ASSERT_TRUE(login);
        ASSERT_EQ(login->status, 200) << login->body;
        token = json::parse(login->body)["token"];
    }
    std::vector<std::string> acknowledged;
    for (int round = 0; round < rounds; ++round) {
        std::mutex mutex;
        std::atomic<bool> stop{false};
        std::atomic<int> acks{0};
        std::vector<std::thread> writers;
        for (int w = 0; w < 8; ++w) {
            writers.emplace_back([&, w] {
                httplib::Client c("127.0.0.1", port);
                c.set_read_timeout(30, 0);
                httplib::Headers auth = {{"Authorization", "Bearer " + token}};
                for (int i = 0; i < 2000 && !stop; ++i) {
                    // Each shift a different hour, so no two writers clash.
                    int hour = (round * 8 + w) * 2000 + i;
                    auto start = std::chrono::sys_seconds{std::chrono::hours(570000 + hour)};
                    json body = {
                        {"start_at", zones::format_instant(start)},
                        {"end_at", zones::format_instant(start + std::chrono::minutes(30))},
                        {"notes", "writer " + std::to_string(w)}};
                    auto r = c.Post("/api/shifts", auth, body.dump(), "application/json");
                    if (!r) break;  // the process is gone
                    if (r->status != 201) continue;
                    std::lock_guard lock(mutex);
                    acknowledged.push_back(json::parse(r->body)["id"]);
                    ++acks;
                }
            });
        }
        for (int i = 0; i < 1500 && acks < 150; ++i) std::this_thread::sleep_for(10ms);
        ASSERT_EQ(::kill(p.pid, SIGKILL), 0);
        EXPECT_EQ(p.wait(), 128 + SIGKILL);
        stop = true;
        for (auto& t : writers) t.join();
        ASSERT_GT(acknowledged.size(), 0u);

        {
            auto db = store::open_connection(dir_ + "/rotaly.db");
            EXPECT_EQ(integrity(*db), "ok") << "round " << round;
        }
        auto started = std::chrono::steady_clock::now();
        p = start({});
        port = p.listening_port(60s);
        ASSERT_GT(port, 0) << p.err();
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(30, 0);
        auto version = c.Get("/api/app-version");
        ASSERT_TRUE(version);
        EXPECT_EQ(version->status, 200);
        auto restart_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - started)
                              .count();
        std::cout << "[kill -9] round " << round + 1 << ": " << acknowledged.size()
                  << " acknowledged writes so far; restart answered in " << restart_ms << " ms"
                  << std::endl;
        std::size_t missing = 0;
        for (const auto& id : acknowledged) {
            auto r = c.Get("/api/shifts/" + id, {{"Authorization", "Bearer " + token}});
            if (!r || r->status != 200) ++missing;
        }
        EXPECT_EQ(missing, 0u) << "of " << acknowledged.size() << " acknowledged writes";
    }
    ::kill(p.pid, SIGTERM);
    EXPECT_EQ(p.wait(), 0) << p.err();
}

}  // namespace
}  // namespace rotaly::testing
