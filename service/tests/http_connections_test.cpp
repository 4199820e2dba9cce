// The connection layer: idle and slow clients cost no worker, time-outs close them, the
// connection cap answers 503, kept-alive connections carry several requests, and answers
// are compressed when asked and streamed when large.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "store/shift_store.hpp"
#include "support/service_fixture.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::testing {
namespace {

using namespace std::chrono_literals;

// A plain loopback socket for clients that misbehave on purpose.
class RawClient {
  public:
    // A failed connect is recorded in connected_ rather than thrown, so tests can assert on
    // connected().
    explicit RawClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    }
    // Copying is deleted below so two objects never close the same descriptor.
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }

    // MSG_NOSIGNAL stops a peer that has already closed from raising SIGPIPE in the test process.
    // The call is true only when the whole text went out in one send.
    bool send(const std::string& text) {
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(text.size());
    }

    // Reads until `done` says the text is complete, the peer closes, or the time runs out.
    std::string read(const std::function<bool(const std::string&)>& done,
                     std::chrono::milliseconds limit = 10s) {
        // The deadline is fixed once, so the total time across several polls never exceeds limit.
        auto until = std::chrono::steady_clock::now() + limit;
        while (!done(received_)) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left <= 0ms) break;
            pollfd p{fd_, POLLIN, 0};
            // A poll timeout or error ends the read without setting closed_.
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buf[8192];
            auto n = ::recv(fd_, buf, sizeof(buf), 0);
            // recv returning 0 (orderly close) or an error sets closed_, which closed_by_server
            // reports.
            if (n <= 0) {
                closed_ = true;
                break;
            }
            received_.append(buf, static_cast<std::size_t>(n));
        }
        // Returns everything buffered, including bytes left over from earlier calls.
        return received_;
    }

    // One whole answer with a Content-Length body; it is removed from what was received.
    std::string read_response(std::chrono::milliseconds limit = 10s) {
        // An answer is complete once the blank line after the headers is followed by
        // Content-Length body bytes. Only a Content-Length that appears before the header end
        // counts, and 16 is the length of "Content-Length: ". Example: header end at 100 and
        // length 20 needs at least 124 bytes.
        auto complete = [](const std::string& t) {
            auto end = t.find("\r\n\r\n");
            if (end == std::string::npos) return false;
            auto cl = t.find("Content-Length: ");
            std::size_t length = 0;
            if (cl != std::string::npos && cl < end) length = std::stoul(t.substr(cl + 16));
            return t.size() >= end + 4 + length;
        };
        read(complete, limit);
        // On timeout the partial text is returned and the buffer is emptied, so it cannot be
        // mistaken for the start of the next answer.
        if (!complete(received_)) return std::exchange(received_, {});
        auto end = received_.find("\r\n\r\n");
        auto cl = received_.find("Content-Length: ");
        std::size_t length = 0;
        if (cl != std::string::npos && cl < end) length = std::stoul(received_.substr(cl + 16));
        // Only the first answer is cut off the buffer. A pipelined second answer stays buffered
        // for the next call, which the two back-to-back requests rely on.
        auto one = received_.substr(0, end + 4 + length);
        received_.erase(0, one.size());
        return one;
    }

    // True when the server closed the connection within the time.
    bool closed_by_server(std::chrono::milliseconds limit = 10s) {
        // The predicate is never satisfied, so reading continues until the peer closes or the
        // limit passes.
        read([](const std::string&) { return false; }, limit);
        return closed_;
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    std::string received_;
};

const std::string kVersionRequest = "GET /api/app-version HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

class HttpConnectionsTest : public ServiceTest {
  protected:
    // Two workers against a cap of 64 leave room for the fifty raw clients plus the fixture's own
    // requests.
    void configure(Config& config) override {
        config.http_threads = 2;
        config.max_connections = 64;
    }
};

// Fifty connections share two workers. If any idle or half-sent connection held a worker, the get
// below would not be answered.
TEST_F(HttpConnectionsTest, a_request_is_answered_while_many_idle_and_slow_clients_are_open) {
    // Far more idle and half-sent connections than workers: none of them may hold one.
    std::vector<std::unique_ptr<RawClient>> idle, slow, kept;
    for (int i = 0; i < 20; ++i) idle.push_back(std::make_unique<RawClient>(port()));
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<RawClient>(port()));
        // The request stops inside the Host header, so its headers are never finished.
        ASSERT_TRUE(slow.back()->send("GET /api/app-version HTTP/1.1\r\nHost: 127"));
    }
    for (int i = 0; i < 10; ++i) {
        kept.push_back(std::make_unique<RawClient>(port()));
        ASSERT_TRUE(kept.back()->send(kVersionRequest));
        EXPECT_NE(kept.back()->read_response().find("HTTP/1.1 200"), std::string::npos);
    }
    for (auto& c : idle) ASSERT_TRUE(c->connected());

    auto r = get("/api/app-version");
    EXPECT_EQ(r.status, 200) << r;
    // The half-sent requests are still served once they are complete.
    ASSERT_TRUE(slow.front()->send(".0.1\r\n\r\n"));
    EXPECT_NE(slow.front()->read_response().find("HTTP/1.1 200"), std::string::npos);
}

TEST_F(HttpConnectionsTest, a_kept_alive_connection_carries_several_requests) {
    RawClient c(port());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(c.send(kVersionRequest));
        auto answer = c.read_response();
        EXPECT_NE(answer.find("HTTP/1.1 200"), std::string::npos) << i << answer;
        EXPECT_NE(answer.find("Connection: keep-alive"), std::string::npos) << answer;
    }
    // Two requests sent together are answered in order.
    ASSERT_TRUE(c.send(kVersionRequest + "GET /api/nowhere HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_NE(c.read_response().find("HTTP/1.1 200"), std::string::npos);
    EXPECT_NE(c.read_response().find("HTTP/1.1 404"), std::string::npos);
    // "Connection: close" is honoured.
    ASSERT_TRUE(c.send("GET /api/app-version HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    EXPECT_NE(c.read_response().find("Connection: close"), std::string::npos);
    EXPECT_TRUE(c.closed_by_server());
}

class HttpCapTest : public ServiceTest {
  protected:
    void configure(Config& config) override { config.max_connections = 3; }
};

TEST_F(HttpCapTest, connections_beyond_the_cap_are_answered_503_with_an_error_text) {
    std::vector<std::unique_ptr<RawClient>> held;
    // Each held client completes one request and stays kept alive, so all three places remain
    // taken.
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawClient>(port()));
        ASSERT_TRUE(held.back()->send(kVersionRequest));
        ASSERT_NE(held.back()->read_response().find("HTTP/1.1 200"), std::string::npos);
    }
    // The fixture's fourth connection exceeds the cap of 3 and must get 503 with a non-empty error
    // text.
    auto r = get("/api/app-version");
    EXPECT_EQ(r.status, 503) << r;
    EXPECT_FALSE(r.error().empty()) << r;

    // A freed place is taken again.
    held.pop_back();
    Response again;
    for (int i = 0; i < 100 && again.status != 200; ++i) {
        std::this_thread::sleep_for(20ms);
        again = get("/api/app-version");
    }
    EXPECT_EQ(again.status, 200) << again;
}

class HttpTimeoutTest : public ServiceTest {
  protected:
    // All three limits are 300 ms, far below the 10 s each case waits for the close.
    void configure(Config& config) override {
        config.header_timeout_ms = 300;
        config.body_timeout_ms = 300;
        config.idle_timeout_ms = 300;
    }
};

TEST_F(HttpTimeoutTest, slow_and_idle_clients_are_closed_after_their_time_out) {
    struct Case {
        const char* label;
        std::string sent;  // what the client sends before falling silent
        bool answered;     // whether one answer comes before the close
    };
    // The cases cover a silent connection, unfinished headers, a body 9 bytes long where 100 were
    // announced, and an idle kept-alive connection after one answer. Only the last gets an answer
    // before it is closed.
    const std::vector<Case> cases = {
        {"connected but silent", "", false},
        {"headers never finished", "GET /api/app-version HTTP/1.1\r\nHost: x\r\n", false},
        {"body shorter than announced",
         "POST /api/auth/desktop-login HTTP/1.1\r\nHost: x\r\nContent-Type: "
         "application/json\r\nContent-Length: 100\r\n\r\n{\"email\":",
         false},
        {"kept alive after one answer", kVersionRequest, true},
    };
    for (const auto& c : cases) {
        RawClient client(port());
        ASSERT_TRUE(client.connected()) << c.label;
        if (!c.sent.empty()) {
            ASSERT_TRUE(client.send(c.sent)) << c.label;
        }
        if (c.answered) {
            EXPECT_NE(client.read_response().find("HTTP/1.1 200"), std::string::npos) << c.label;
        }
        // The close must come from the server's time-outs, since the client never closes first.
        EXPECT_TRUE(client.closed_by_server(10s)) << c.label;
    }
    // The service still answers afterwards.
    EXPECT_EQ(get("/api/app-version").status, 200);
}

// A malformed request line is answered with a JSON error and the connection is closed, not kept
// alive.
TEST_F(HttpConnectionsTest, unreadable_requests_get_a_json_400_and_are_closed) {
    RawClient c(port());
    ASSERT_TRUE(c.send("NOT A REQUEST\r\n\r\n"));
    auto answer = c.read_response();
    EXPECT_NE(answer.find("HTTP/1.1 400"), std::string::npos) << answer;
    EXPECT_NE(answer.find("{\"error\":"), std::string::npos) << answer;
    EXPECT_TRUE(c.closed_by_server());
}

class HttpAnswerTest : public ServiceTest {
  protected:
    // Enough shifts for a list of several hundred KiB, so it goes out in many pieces.
    std::string seed_shifts(const Member& owner, int count) {
        auto conn = app().pool().acquire();
        store::Transaction tx(*conn);
        auto base = parse_instant("2025-03-03T00:00:00.000Z").value();
        for (int i = 0; i < count; ++i) {
            store::ShiftRow s;
            s.id = new_id();
            s.org_id = owner.org_id;
            s.start_at = format_instant(base + std::chrono::minutes(10 * i));
            s.end_at = format_instant(base + std::chrono::minutes(10 * i + 240));
            s.status = "published";
            s.notes = "note \"" + std::to_string(i) + "\"\n";
            s.created_at = s.updated_at = now_iso();
            store::shifts::insert(*conn, s);
        }
        tx.commit();
        return "from=2025-03-01&to=2025-04-30";
    }
};

TEST_F(HttpAnswerTest, answers_are_compressed_only_when_the_client_asks) {
    auto owner = register_org("Acme", "owner@acme.test");
    auto range = seed_shifts(owner, 1500);
    // The identity answer is the uncompressed baseline that every encoded answer must decode to.
    auto plain = raw("GET", "/api/shifts?" + range, "",
                     {{"Authorization", "Bearer " + owner.token}, {"Accept-Encoding", "identity"}});
    ASSERT_EQ(plain.status, 200) << plain;
    ASSERT_EQ(plain.data.size(), 1500u);

    struct Case {
        const char* label;
        std::string path;
        std::string accept;
        std::string encoding;
    };
    const std::vector<Case> cases = {
        {"brotli preferred", "/api/shifts?" + range, "gzip, deflate, br", "br"},
        {"gzip", "/api/shifts?" + range, "gzip", "gzip"},
        {"none asked", "/api/shifts?" + range, "identity", ""},
        {"whole answer, brotli", "/api/staff", "br", "br"},
        {"whole answer, gzip", "/api/staff", "gzip", "gzip"},
    };
    for (const auto& c : cases) {
        auto r = raw("GET", c.path, "",
                     {{"Authorization", "Bearer " + owner.token}, {"Accept-Encoding", c.accept}});
        EXPECT_EQ(r.status, 200) << c.label << r;
        // An empty expected value means no Content-Encoding header. When br is offered alongside
        // others, br wins.
        EXPECT_EQ(r.header("Content-Encoding"), c.encoding) << c.label;
        // The test client decodes the body: it must be the same list.
        if (c.path == "/api/shifts?" + range) {
            EXPECT_EQ(r.data, plain.data) << c.label;
        }
    }
}

TEST_F(HttpAnswerTest, large_lists_are_streamed_in_chunks_with_every_row) {
    auto owner = register_org("Acme", "owner@acme.test");
    auto range = seed_shifts(owner, 3000);
    // Both list endpoints must stream chunked. Checking the count and the escaped notes of the
    // last row shows that no row is lost or damaged across chunk boundaries.
    for (const char* path : {"/api/shifts?", "/api/shifts/details?"}) {
        auto r = get(path + range, owner);
        ASSERT_EQ(r.status, 200) << path << r.status;
        EXPECT_EQ(r.header("Transfer-Encoding"), "chunked") << path;
        ASSERT_TRUE(r.data.is_array()) << path;
        EXPECT_EQ(r.data.size(), 3000u) << path;
        EXPECT_EQ(r.data.back()["notes"], "note \"2999\"\n") << path;
    }
    // Refusals of a streamed list still come whole, with their status.
    auto bad = get("/api/shifts?from=2025-03-01", owner);
    EXPECT_EQ(bad.status, 400) << bad;
    EXPECT_FALSE(bad.error().empty()) << bad;
}

TEST_F(HttpAnswerTest, head_and_preflight_and_cors_keep_their_rules) {
    auto owner = register_org("Acme", "owner@acme.test");
    RawClient c(port());
    ASSERT_TRUE(c.send("HEAD /api/app-version HTTP/1.1\r\nHost: x\r\n\r\n"));
    // Reading stops at the header end because read_response would otherwise wait for
    // Content-Length body bytes that a HEAD answer does not send.
    auto head =
        c.read([](const std::string& t) { return t.find("\r\n\r\n") != std::string::npos; });
    EXPECT_NE(head.find("HTTP/1.1 405"), std::string::npos) << head;

    // A preflight without a token answers 204 and echoes the desktop origin. The real GET from
    // that origin also carries the header.
    auto pre = raw("OPTIONS", "/api/staff", "",
                   {{"Origin", desktop_origin}, {"Access-Control-Request-Method", "POST"}});
    EXPECT_EQ(pre.status, 204) << pre;
    EXPECT_EQ(pre.header("Access-Control-Allow-Origin"), desktop_origin);
    auto list = raw("GET", "/api/shifts?from=2025-03-01&to=2025-03-02", "",
                    {{"Origin", desktop_origin}, {"Authorization", "Bearer " + owner.token}});
    EXPECT_EQ(list.status, 200) << list;
    EXPECT_EQ(list.header("Access-Control-Allow-Origin"), desktop_origin);
}

}  // namespace
}  // namespace rotaly::testing
