// Fifty clients on loopback run a mixed read/write script against one service for a fixed
// time (10 s; 60 s under ROTALY_SOAK=1): not one error. Latency is printed, not asserted
// (speed goals live in bench/).

#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>
#include <thread>

#include "domain/timezone_math.hpp"
#include "support/route_sweep.hpp"

namespace rotaly::testing {
namespace {

using namespace std::chrono_literals;

class Load : public RouteSweepTest {
  protected:
    // The production number of request threads, not the fixture's small one.
    void configure(Config& config) override { config.http_threads = Config{}.http_threads; }
};

TEST_F(Load, fifty_clients_of_mixed_reads_and_writes_see_no_error) {
    const int clients = 50;
    const auto duration = soak_mode() ? 60s : 10s;
    auto org = seed_first_org();
    const std::string token = org.people.scheduler.token;
    const std::string week = "?from=2030-06-03&to=2030-06-10";

    std::mutex mutex;
    std::vector<double> latencies_ms;
    std::vector<std::string> errors;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int k = 0; k < clients; ++k) {
        // Captures k by value because the loop variable keeps changing while the threads run;
        // everything else is shared by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, k] {
            httplib::Client c("127.0.0.1", port());
            c.set_read_timeout(60, 0);
            c.set_connection_timeout(10, 0);
            httplib::Headers auth = {{"Authorization", "Bearer " + token}};
            std::vector<double> mine;
            std::vector<std::string> failed;
            // Records the latency of every request, including failed ones, and logs a failure
            // either as a transport error or as an unexpected status with its body; it returns the
            // result so that the create step can read the new id.
            auto timed = [&](const char* what, int expected, auto&& send) {
                auto t0 = std::chrono::steady_clock::now();
                httplib::Result r = send();
                mine.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count());
                if (!r)
                    failed.push_back(std::string(what) + ": " + httplib::to_string(r.error()));
                else if (r->status != expected)
                    failed.push_back(std::string(what) + ": " + std::to_string(r->status) + " " +
                                     r->body);
                return r;
            };
            // Checks stop only between rounds, so a round that is already running finishes its
            // requests after the deadline; the 100000 bound caps the rounds per client.
            for (int i = 0; i < 100000 && !stop; ++i) {
                // Every client's shifts at its own hours of the week, so writers never clash.
                auto start = std::chrono::sys_seconds{std::chrono::sys_days{
                                 std::chrono::year{2030} / 6 / 3}} +
                             std::chrono::minutes((k * 997 + i * 13) % (7 * 24 * 60 - 60));
                json shift = {{"start_at", zones::format_instant(start)},
                              {"end_at", zones::format_instant(start + 45min)},
                              {"notes", "load " + std::to_string(k)}};
                timed("list shifts", 200, [&] { return c.Get("/api/shifts" + week, auth); });
                timed("staff", 200, [&] { return c.Get("/api/staff", auth); });
                auto made = timed("create shift", 201, [&] {
                    return c.Post("/api/shifts", auth, shift.dump(), "application/json");
                });
                // Sends the edit only when the create succeeded, since the id is read from the 201
                // body.
                if (made && made->status == 201) {
                    auto id = json::parse(made->body)["id"].get<std::string>();
                    shift["notes"] = "edited";
                    timed("edit shift", 204, [&] {
                        return c.Put("/api/shifts/" + id, auth, shift.dump(), "application/json");
                    });
                }
                timed("details", 200, [&] { return c.Get("/api/shifts/details" + week, auth); });
                timed("unread", 200,
                      [&] { return c.Get("/api/notifications/unread-count", auth); });
            }
            // Merges the per-thread buffers once at exit, so the mutex is taken once per client
            // rather than once per request.
            std::lock_guard lock(mutex);
            latencies_ms.insert(latencies_ms.end(), mine.begin(), mine.end());
            errors.insert(errors.end(), failed.begin(), failed.end());
        });
    }
    std::this_thread::sleep_for(duration);
    // Joining waits for each client to finish its current round, so the real run lasts slightly
    // longer than the duration.
    stop = true;
    for (auto& t : threads) t.join();

    std::sort(latencies_ms.begin(), latencies_ms.end());
    // Guards the index math below, where size() - 1 would wrap on an empty vector.
    ASSERT_FALSE(latencies_ms.empty());
    // Uses the floor of q times the count as the index, clamped to the last element; with 200
    // samples, p99 reads index 198.
    auto at = [&](double q) {
        return latencies_ms[std::min(latencies_ms.size() - 1,
                                     static_cast<std::size_t>(q * latencies_ms.size()))];
    };
    std::cout << "[load] " << clients << " clients, "
              << std::chrono::duration_cast<std::chrono::seconds>(duration).count()
              << " s: " << latencies_ms.size() << " requests, " << errors.size() << " errors, p50 "
              << at(0.50) << " ms, p99 " << at(0.99) << " ms, max " << latencies_ms.back() << " ms"
              << std::endl;
    // googletest builds the streamed message only on failure, so front() is read only when errors
    // is non-empty.
    EXPECT_TRUE(errors.empty()) << errors.size() << " errors, first: " << errors.front();
}

}  // namespace
}  // namespace rotaly::testing
