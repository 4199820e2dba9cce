/*
 * Stands in for a model's HTTP endpoint. The constructor starts a server thread whose single
 * handler logs each POST and pops the next Reply from a deque. Tests on their own thread fill that
 * deque with script() and read the log with received(), and mutex_ guards both containers. The
 * static builders only shape Reply values, so a test builds its script before the code under test
 * sends its first request.
 */
#pragma once
// A scripted chat-completions endpoint on a free loopback port, for tests of agents that
// run on a model: it keeps every request it receives and answers them in order from a
// script (a reply body with a status, optionally after a wait); past the script's end it
// answers with plain text, which ends a run.

#include <httplib.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace rotaly::testing {

class FakeChat {
  public:
    using json = nlohmann::json;
    // The body is parsed without exceptions, so a request that is not JSON is kept as a discarded
    // value instead of failing the handler.
    struct Received {
        std::string path;
        std::string authorization;
        json body;
    };
    struct Reply {
        int status = 200;
        std::string body;
        std::chrono::milliseconds wait{0};
    };

    // A model turn asking for tool calls: each {name, arguments}.
    static Reply calls(const std::vector<std::pair<std::string, json>>& tool_calls,
                       int prompt_tokens = 100, int completion_tokens = 20, double cost = 0) {
        // Ids count from call_1 in list order, and arguments go in as a JSON string, not an
        // object. For example, two calls with the defaults give call_1 and call_2 with usage 100,
        // 20 and a total of 120.
        json list = json::array();
        int n = 0;
        for (const auto& [name, args] : tool_calls)
            list.push_back({{"id", "call_" + std::to_string(++n)},
                            {"type", "function"},
                            {"function", {{"name", name}, {"arguments", args.dump()}}}});
        json usage = {{"prompt_tokens", prompt_tokens},
                      {"completion_tokens", completion_tokens},
                      {"total_tokens", prompt_tokens + completion_tokens}};
        // Cost is written only when it is positive, so the default of 0 leaves it out of usage.
        if (cost > 0) usage["cost"] = cost;
        return {200, json{{"id", "chatcmpl-1"},
                          {"object", "chat.completion"},
                          {"choices",
                           {{{"index", 0},
                             {"message",
                              {{"role", "assistant"}, {"content", nullptr}, {"tool_calls", list}}},
                             {"finish_reason", "tool_calls"}}}},
                          {"usage", usage}}
                         .dump()};
    }
    static Reply call(const std::string& name, json args = json::object(), int prompt_tokens = 100,
                      int completion_tokens = 20, double cost = 0) {
        return calls({{name, std::move(args)}}, prompt_tokens, completion_tokens, cost);
    }
    // A closing turn with finish_reason stop and a usage that has neither total_tokens nor cost.
    static Reply says(const std::string& text) {
        return {200, json{{"choices",
                           {{{"index", 0},
                             {"message", {{"role", "assistant"}, {"content", text}}},
                             {"finish_reason", "stop"}}}},
                          {"usage", {{"prompt_tokens", 50}, {"completion_tokens", 5}}}}
                         .dump()};
    }
    static Reply raw(int status, std::string body) { return {status, std::move(body)}; }

    FakeChat() {
        server_.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            // Falls back to the plain-text turn once the script is used up, and the request is
            // logged in that case too.
            Reply reply = says("Done.");
            {
                std::lock_guard lock(mutex_);
                received_.push_back({req.path, req.get_header_value("Authorization"),
                                     json::parse(req.body, nullptr, false)});
                if (!script_.empty()) {
                    reply = script_.front();
                    script_.pop_front();
                }
            }
            // The wait happens after the lock is released, so a slow reply does not hold up other
            // requests or received().
            if (reply.wait.count() > 0) std::this_thread::sleep_for(reply.wait);
            res.status = reply.status;
            res.set_content(reply.body, "application/json");
        });
        // Binding first picks a free port before listening. The constructor then polls until the
        // server is running, so a test's first request cannot arrive before the listener is up.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~FakeChat() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1"; }
    // Replaces whatever is left of an earlier script rather than appending to it.
    void script(std::vector<Reply> replies) {
        std::lock_guard lock(mutex_);
        script_.assign(replies.begin(), replies.end());
    }
    // Returns a copy, so the caller reads it without holding the lock.
    std::vector<Received> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    void forget() {
        std::lock_guard lock(mutex_);
        received_.clear();
    }

  private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::deque<Reply> script_;
    std::vector<Received> received_;
};

}  // namespace rotaly::testing
