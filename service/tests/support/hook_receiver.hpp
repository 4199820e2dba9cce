/*
 * One handler on a background thread logs every POST and looks up a per-path Behaviour. Tests set
 * behaviours with answer() and read the log with at() or wait_for(), and mutex_ guards both the
 * log and the map. A path with no behaviour set is answered 200 with "ok".
 */
#pragma once
// A receiver of webhook calls and chat posts on a free loopback port, for tests of delivery:
// it keeps every request and answers each path as told (a status, a Retry-After, a hang).

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace rotaly::testing {

class HookReceiver {
  public:
    struct Received {
        std::string path;
        std::string body;
        httplib::Headers headers;
        // Returns the first value stored under that exact key, or an empty string, so an absent
        // header and an empty one look the same.
        std::string header(const std::string& name) const {
            auto it = headers.find(name);
            return it == headers.end() ? "" : it->second;
        }
    };
    // A times of 0 is never counted down, so it acts like -1. Once a counted entry runs out, its
    // Retry-After and hang go with it.
    struct Behaviour {
        int status = 200;
        int times = -1;  // answers with `status` this many times, then 200; -1 always
        std::optional<int> retry_after;
        std::chrono::milliseconds hang{0};
    };

    HookReceiver() {
        server_.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            Behaviour b;
            {
                std::lock_guard lock(mutex_);
                received_.push_back({req.path, req.body, req.headers});
                auto it = behaviour_.find(req.path);
                if (it != behaviour_.end()) {
                    b = it->second;
                    // For example, with status 500 and times 2, the first two calls get 500, the
                    // second call erases the entry, and the third gets the default 200.
                    if (it->second.times > 0 && --it->second.times == 0) behaviour_.erase(it);
                }
            }
            // Sleeps outside the lock, so a hanging path does not block other paths or the test's
            // reads.
            if (b.hang.count() > 0) std::this_thread::sleep_for(b.hang);
            res.status = b.status;
            if (b.retry_after) res.set_header("Retry-After", std::to_string(*b.retry_after));
            res.set_content(b.status < 300 ? "ok" : "failing", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        server_.wait_until_ready();
    }
    ~HookReceiver() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Overwrites any earlier behaviour for the path, including one that is partly counted down.
    void answer(const std::string& path, Behaviour b) {
        std::lock_guard lock(mutex_);
        behaviour_[path] = b;
    }
    std::vector<Received> at(const std::string& path) {
        std::lock_guard lock(mutex_);
        std::vector<Received> out;
        for (const auto& r : received_)
            if (r.path == path) out.push_back(r);
        return out;
    }
    // Waits until `path` has received at least `count` requests (at most `limit`).
    std::vector<Received> wait_for(const std::string& path, std::size_t count,
                                   std::chrono::milliseconds limit = std::chrono::seconds(8)) {
        auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            auto got = at(path);
            // At the deadline it returns what it has, which may be fewer than count, so callers
            // must check the size.
            if (got.size() >= count || std::chrono::steady_clock::now() > until) return got;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Received> received_;
    std::map<std::string, Behaviour> behaviour_;
};

}  // namespace rotaly::testing
