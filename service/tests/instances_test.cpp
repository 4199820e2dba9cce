// Several service instances over one PostgreSQL database: they share tokens, sign-in
// counters and background work, and a change made through one is never made twice or lost.
// These cases need the PostgreSQL run; on SQLite they are skipped.

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "domain/timezone_math.hpp"
#include "store/db.hpp"
#include "store/series_store.hpp"
#include "support/service_process.hpp"
#include "support/test_database.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// Outcome of one HTTP call. status stays -1 when no HTTP answer arrived, for example a refused
// connection or a time-out. data holds nlohmann's discarded value when the body was not valid
// JSON.
struct Answer {
    int status = -1;
    json data;
};

// Every method other than "GET" is sent as POST. A null body is sent as an empty text with a JSON
// content type.
Answer call(int port, const std::string& method, const std::string& path,
            const std::string& token = "", const json& body = nullptr) {
    // A new client is built for each call, so the threads in the last test never share one
    // connection object.
    httplib::Client client("127.0.0.1", port);
    // The 30-second read time-out gives a busy instance time to answer before the call counts as
    // failed.
    client.set_read_timeout(30, 0);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    httplib::Result r =
        method == "GET"
            ? client.Get(path, headers)
            : client.Post(path, headers, body.is_null() ? "" : body.dump(), "application/json");
    Answer a;
    // No result means no HTTP answer at all, so status stays -1. A check such as status / 100 == 2
    // then fails instead of reading a missing response.
    if (!r) return a;
    a.status = r->status;
    // The null callback and false make the parse return a discarded value instead of throwing on a
    // body that is not JSON.
    a.data = json::parse(r->body, nullptr, false);
    return a;
}

// Each test gets its own temporary directory and a freshly made database. Every instance it starts
// is recorded in running_ so TearDown can stop it.
class InstancesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The skip happens before dir_ and db_ are set, so TearDown finds them empty and removes
        // nothing.
        if (!on_postgres()) GTEST_SKIP() << "several instances share a PostgreSQL database";
        // mkdtemp rewrites the XXXXXX suffix in place, so tmpl names the created directory
        // afterwards. A null result means the directory could not be made.
        std::string tmpl = (fs::temp_directory_path() / "rotaly-instances-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        db_ = fresh_database(dir_);
    }
    void TearDown() override {
        // Each started process gets SIGTERM and up to 10 s to exit, including one a test has
        // already killed.
        for (auto& p : running_) {
            ::kill(p.pid, SIGTERM);
            p.wait(10s);
        }
        // Both are empty when SetUp skipped or failed early, and then there is nothing to drop or
        // remove.
        if (!db_.empty()) drop_database(db_);
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // Starts one instance on the shared database and key; answers its port.
    int start_instance(std::vector<std::string> extra = {}) {
        // Every instance gets the same database, signing key file and mail log. That is what lets
        // one instance accept a token issued by another, and lets register_org find codes mailed
        // by any of them. Port 0 leaves the choice of port to the service, which the test reads
        // back from listening_port(). With --tick-seconds 1, background work runs every second,
        // which the polling loops below rely on.
        std::vector<std::string> args = {
            "--db",           db_, "--signing-key", dir_ + "/signing.key", "--port", "0", "--quiet",
            "--tick-seconds", "1", "--mail-log",    dir_ + "/mail.log"};
        // Extra flags such as --demo go after the shared ones.
        args.insert(args.end(), extra.begin(), extra.end());
        auto p = start_service(args, dir_, "instances-password");
        // The process is recorded before its port is checked, so TearDown still stops it if it
        // never reported a port.
        running_.push_back(p);
        int port = p.listening_port();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value. The process's error output is printed on failure.
        EXPECT_GT(port, 0) << p.err();
        return port;
    }

    std::string sign_in(int port, const std::string& who) {
        // The password is the same text that start_instance passes to start_service, which the
        // --demo accounts accept in these tests.
        auto r = call(port, "POST", "/api/auth/desktop-login", "",
                      {{"email", who + "@demo.rotaly.test"}, {"password", "instances-password"}});
        EXPECT_EQ(r.status, 200) << r.data.dump();
        // Any answer other than 200 gives an empty token, so later calls made with it are refused
        // rather than acting for someone.
        return r.status == 200 ? r.data.value("token", "") : "";
    }

    // Registers an organisation through `port` (the code read from the shared mail log);
    // answers the owner's token and the organisation's id.
    std::pair<std::string, std::string> register_org(int port, const std::string& email) {
        auto r = call(port, "POST", "/api/auth/register-org", "",
                      {{"org_name", "Second Care"},
                       {"full_name", "Sam Owner"},
                       {"email", email},
                       {"password", "owner-password"}});
        EXPECT_EQ(r.status, 200) << r.data.dump();
        std::string code;
        // Registration mails a code. Any instance may write it to the shared log, one JSON object
        // per line.
        std::ifstream log(dir_ + "/mail.log");
        for (std::string line; std::getline(log, line);) {
            auto mail = json::parse(line, nullptr, false);
            // Lines that are not JSON objects, or that lack a text code, are skipped. The last
            // matching mail wins, so a code sent later replaces an earlier one.
            if (mail.is_object() && mail.value("to", "") == email && mail["code"].is_string())
                code = mail["code"];
        }
        // If no code was found, code stays empty and the verification EXPECT below reports it.
        auto v =
            call(port, "POST", "/api/auth/verify-email", "", {{"email", email}, {"code", code}});
        EXPECT_EQ(v.status, 200) << v.data.dump();
        // value() gives empty strings when the answer lacks these members.
        return {v.data.value("token", ""), v.data.value("org_id", "")};
    }

    int count_notifications(int port, const std::string& token, const std::string& title) {
        int n = 0;
        // Only items whose title matches exactly are counted, so other notifications for the same
        // owner do not change the result.
        for (const auto& item : call(port, "GET", "/api/notifications", token).data)
            if (item.value("title", "") == title) ++n;
        return n;
    }

    std::string dir_;
    std::string db_;
    std::vector<ServiceProcess> running_;
};

TEST_F(InstancesTest, a_token_from_one_instance_works_on_the_other_and_sign_out_ends_it_on_both) {
    // Only a seeds the demo accounts. b sees them because both use one database.
    int a = start_instance({"--demo"});
    int b = start_instance();
    auto token = sign_in(a, "owner");
    EXPECT_EQ(call(b, "GET", "/api/auth/session", token).status, 200);
    // Dividing by 100 accepts any 2xx answer to the sign-out.
    EXPECT_EQ(call(b, "POST", "/api/auth/logout", token).status / 100, 2);
    // The sign-out went through b, yet a now refuses the token, so the session lives in the shared
    // database and not in either process.
    EXPECT_EQ(call(a, "GET", "/api/auth/session", token).status, 401);
}

TEST_F(InstancesTest, failed_sign_ins_are_counted_across_instances) {
    int a = start_instance({"--demo"});
    int b = start_instance();
    json wrong = {{"email", "manager@demo.rotaly.test"}, {"password", "not-the-password"}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(call(i % 2 ? a : b, "POST", "/api/auth/desktop-login", "", wrong).status, 401);
    // The right password is refused now, on either instance.
    json right = {{"email", "manager@demo.rotaly.test"}, {"password", "instances-password"}};
    // 429 with the right password shows the lock holds for the account, whichever instance is
    // asked.
    EXPECT_EQ(call(a, "POST", "/api/auth/desktop-login", "", right).status, 429);
    EXPECT_EQ(call(b, "POST", "/api/auth/desktop-login", "", right).status, 429);
}

TEST_F(InstancesTest, a_missed_shift_is_marked_and_announced_once_by_the_ticking_instances) {
    int a = start_instance();
    int b = start_instance();
    auto [owner, org_id] = register_org(a, "sam@second.test");
    std::string staff_id = new_id();
    {
        // The staff member is written straight into the database under the new organisation. The
        // connection is closed at the end of this block, before any API call.
        auto db = store::open_connection(db_);
        db->prepare(
              "INSERT INTO staff (id, org_id, full_name, created_at, updated_at) VALUES "
              "(?1, ?2, 'Nia Nurse', ?3, ?3)")
            .bind_all(staff_id, org_id, now_iso())
            .run();
    }
    // The shift started 5 h ago and ended 3 h ago, and is published at once. It is assigned
    // through b and nobody clocks in, so the ticking instances should mark it missed.
    auto shift = call(a, "POST", "/api/shifts", owner,
                      {{"start_at", zones::format_instant(zones::now() - 5h)},
                       {"end_at", zones::format_instant(zones::now() - 3h)},
                       {"publish", true}});
    ASSERT_EQ(shift.status, 201) << shift.data.dump();
    std::string id = shift.data["id"];
    ASSERT_EQ(call(b, "POST", "/api/shifts/" + id + "/assignments", owner, {{"staff_id", staff_id}})
                      .status /
                  100,
              2);
    std::string status;
    // The status is polled through a for up to 150 × 100 ms = 15 s.
    for (int i = 0; i < 150 && status != "missed"; ++i) {
        std::this_thread::sleep_for(100ms);
        status = call(a, "GET", "/api/shifts/" + id, owner).data.value("status", "");
    }
    EXPECT_EQ(status, "missed");
    // Both instances tick every second: give them a few more rounds to do it twice.
    std::this_thread::sleep_for(3s);
    // Exactly one notice, though two instances each had several ticks in which to mark and
    // announce the shift.
    EXPECT_EQ(count_notifications(b, owner, "Missed shift"), 1);
}

TEST_F(InstancesTest, a_series_job_runs_once_and_an_orphaned_job_is_taken_over_after_its_lease) {
    int a = start_instance({"--demo"});
    int b = start_instance();
    auto owner = sign_in(a, "owner");
    auto made = call(
        a, "POST", "/api/series", owner,
        {{"rrule", "FREQ=DAILY;COUNT=5"}, {"start_time", "09:00:00"}, {"end_time", "17:00:00"}});
    // 202 means generation was queued as a job. The answer carries job_id and series_id.
    ASSERT_EQ(made.status, 202) << made.data.dump();
    std::string status;
    // The job is polled through b for up to 100 × 50 ms = 5 s, while a created it.
    for (int i = 0; i < 100 && status != "completed"; ++i) {
        std::this_thread::sleep_for(50ms);
        status = call(b, "GET", "/api/jobs/" + made.data["job_id"].get<std::string>(), owner)
                     .data.value("status", "");
    }
    EXPECT_EQ(status, "completed");
    // At one tick per second, 2.5 s gives both instances more rounds in which a second run would
    // add a second notice.
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(count_notifications(b, owner, "Recurring shifts created"), 1);

    // A job whose instance died holding it: the lease runs out, another instance finishes it.
    std::string series_id = made.data["series_id"];
    auto db = store::open_connection(db_);
    std::string org_id;
    {
        // The series' organisation is read back so the staged job belongs to the same organisation
        // as the owner.
        auto st = db->prepare("SELECT org_id FROM shift_series WHERE id = ?1");
        st.bind_all(series_id);
        ASSERT_TRUE(st.step());
        org_id = st.text(0);
    }
    // A job is written as already running for the existing series, so no instance starts it as
    // new.
    store::JobRow job{new_id(),     org_id,       "series_generation", "running",   series_id,
                      std::nullopt, std::nullopt, now_iso(),           std::nullopt};
    store::jobs::insert(*db, job);
    // The job is given a lease owner that no running instance uses, with the lease ending 2 s from
    // now. This stands for an instance that died while holding the job.
    db->prepare(
          "UPDATE jobs SET lease_owner = 'an instance that died', lease_expires_at = ?2 "
          "WHERE id = ?1")
        .bind_all(job.id, format_instant(now() + 2s))
        .run();
    std::this_thread::sleep_for(1s);
    // After 1 s the lease is still live, so no instance may take the job and it must still be
    // running.
    EXPECT_EQ(call(a, "GET", "/api/jobs/" + job.id, owner).data.value("status", ""), "running");
    for (int i = 0; i < 100 && status != "completed"; ++i) {
        std::this_thread::sleep_for(100ms);
        status = call(a, "GET", "/api/jobs/" + job.id, owner).data.value("status", "");
    }
    EXPECT_EQ(status, "completed");
}

TEST_F(InstancesTest, concurrent_clients_of_two_instances_never_double_book_or_lose_writes) {
    int a = start_instance({"--demo"});
    int b = start_instance();
    auto owner = sign_in(a, "owner");
    // The first staff member in the demo list is used throughout.
    std::string staff_id = call(a, "GET", "/api/staff", owner).data[0]["id"];
    // 48 h ahead keeps the shift in the future for every later check.
    auto start = zones::format_instant(zones::now() + 48h);
    auto end = zones::format_instant(zones::now() + 52h);
    auto shift = call(a, "POST", "/api/shifts", owner, {{"start_at", start}, {"end_at", end}});
    ASSERT_EQ(shift.status, 201);
    std::string id = shift.data["id"];

    // 2 x 8 clients assign the same person to the same shift at once.
    std::atomic<int> failures{0};
    std::vector<std::thread> clients;
    // 16 threads, 8 per instance, assign the same person to the same shift at once. Every call
    // must answer 2xx, so a repeat is accepted rather than refused.
    for (int i = 0; i < 16; ++i)
        clients.emplace_back([&, i] {
            auto r = call(i % 2 ? a : b, "POST", "/api/shifts/" + id + "/assignments", owner,
                          {{"staff_id", staff_id}});
            if (r.status / 100 != 2) ++failures;
        });
    for (auto& c : clients) c.join();
    clients.clear();
    EXPECT_EQ(failures, 0);
    // Exactly one assignment remains, so the concurrent repeats collapsed into one row.
    EXPECT_EQ(call(b, "GET", "/api/shifts/" + id + "/assignments", owner).data.size(), 1u);

    // Copy week from both instances at once: duplicates are skipped, nobody is double-booked.
    for (int day = 0; day < 3; ++day) {
        auto s = call(a, "POST", "/api/shifts", owner,
                      {{"start_at", "2030-01-0" + std::to_string(7 + day) + "T09:00:00.000Z"},
                       {"end_at", "2030-01-0" + std::to_string(7 + day) + "T17:00:00.000Z"}});
        ASSERT_EQ(s.status, 201);
        // Each source shift is staffed, so copy_assignments has something to copy.
        call(a, "POST", "/api/shifts/" + s.data["id"].get<std::string>() + "/assignments", owner,
             {{"staff_id", staff_id}});
    }
    // 16 copy-week calls from the week of 7 January to the week of 14 January, half through each
    // instance. Every one must answer 200.
    for (int i = 0; i < 16; ++i)
        clients.emplace_back([&, i] {
            auto r = call(i % 2 ? a : b, "POST", "/api/shifts/copy-week", owner,
                          {{"source_week_start", "2030-01-07"},
                           {"target_week_start", "2030-01-14"},
                           {"copy_assignments", true}});
            if (r.status != 200) ++failures;
        });
    for (auto& c : clients) c.join();
    clients.clear();
    EXPECT_EQ(failures, 0);
    auto target = call(b, "GET", "/api/shifts?from=2030-01-14&to=2030-01-21", owner).data;
    // Three shifts and three assignments in the target week, the same as the source week, so the
    // concurrent copies neither doubled the shifts nor booked the person twice.
    EXPECT_EQ(target.size(), 3u);
    auto held = call(b, "GET", "/api/shifts/assignments?from=2030-01-14&to=2030-01-21", owner).data;
    EXPECT_EQ(held.size(), 3u);

    // Writers on one instance, which is then killed: every acknowledged shift is there.
    std::mutex mutex;
    std::vector<std::string> acknowledged;
    std::atomic<bool> stop{false};
    for (int i = 0; i < 8; ++i)
        clients.emplace_back([&, i] {
            for (int n = 0; !stop; ++n) {
                // Thread i writes on its own day, 10 + i days ahead, and moves one minute later
                // each round. For example, thread 2's round 5 starts 12 days and 5 minutes from
                // now and lasts one hour.
                auto t = zones::now() + std::chrono::hours(24 * (10 + i)) + std::chrono::minutes(n);
                auto r = call(a, "POST", "/api/shifts", owner,
                              {{"start_at", zones::format_instant(t)},
                               {"end_at", zones::format_instant(t + 1h)}});
                // The first answer that is not 201 ends the thread. Once a is killed, that is the
                // -1 status of a failed connection.
                if (r.status != 201) break;
                // Only ids answered with 201 are recorded. The mutex guards the vector that eight
                // threads append to.
                std::lock_guard lock(mutex);
                acknowledged.push_back(r.data["id"]);
            }
        });
    // After 1.5 s of writing, a (running_[0], the first started) gets SIGKILL, so it has no chance
    // to finish anything cleanly.
    std::this_thread::sleep_for(1500ms);
    ::kill(running_[0].pid, SIGKILL);
    // stop is set after the kill, so writers still looping then stop on their next check or on a
    // failed call.
    stop = true;
    for (auto& c : clients) c.join();
    // At least one shift must have been acknowledged, or the check below proves nothing.
    ASSERT_FALSE(acknowledged.empty());
    for (const auto& shift_id : acknowledged)
        EXPECT_EQ(call(b, "GET", "/api/shifts/" + shift_id, owner).status, 200) << shift_id;
}

}  // namespace
}  // namespace rotaly::testing
