#pragma once
// The delivery worker pool: drains the deliveries table (webhook calls, chat posts, staff
// mails queued by shift events) on a few threads. Each row is claimed with a lease, so one
// sender has it at a time across instances, and a sender that dies leaves it to be retried
// once the lease runs out. One row per target is in flight per instance, so a receiver that
// hangs holds one worker for at most the call's time-out and delays no other target.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "store/integrations_store.hpp"

namespace rotaly {

class App;

namespace delivery_rules {
constexpr int kMaxAttempts = 12;
constexpr std::chrono::seconds kFirstRetry{10};
constexpr std::chrono::seconds kLongestWait{3600};
constexpr std::chrono::seconds kLease{60};
// The wait before the attempt after `attempts` failed ones: 10 s doubling, ±20 % jitter,
// at most an hour; a Retry-After the receiver asked for wins (still at most an hour).
std::chrono::seconds retry_delay(int attempts, std::optional<long> retry_after, double jitter01);
// 2xx delivered; 408, 425, 429, 5xx, 3xx and no answer retried; any other 4xx dead at once.
enum class Outcome { delivered, retry, dead };
Outcome classify(long status);
// The HMAC-SHA256 of timestamp + "." + body under the secret's UTF-8 bytes, as hex.
std::string sign(const std::string& secret, const std::string& timestamp, const std::string& body);
}  // namespace delivery_rules

class Deliverer {
  public:
    ~Deliverer() { stop(); }
    void start(App& app, int workers = 4);
    void stop();
    // Attempts every due row once on the calling thread (tests, benchmarks).
    void drain_once(App& app);

  private:
    void work(App& app);
    // Claims one due row whose target has nothing in flight here; false when none.
    bool attempt_one(App& app);

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::set<std::string> in_flight_;  // target keys
    std::vector<std::thread> threads_;
};

}  // namespace rotaly
