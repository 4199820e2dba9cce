/*
 * Runs CurlHttpClient against a local httplib server on a loopback port chosen at bind time,
 * listening on its own thread from SetUp until TearDown stops and joins it. Routes serve a small
 * JSON body, a 4096-byte body, a redirect to the JSON, and a redirect to a file: address, so the
 * tests cover redirect following, the size ceiling passed as get's second argument and refusal of
 * non-HTTP schemes.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "updater/http.hpp"

namespace rotaly::updater {
namespace {

// A local server standing in for the downloads host.
class CurlHttpClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server.Get("/latest.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"version":"1.2.0"})", "application/json");
        });
        server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(4096, 'x'), "application/octet-stream");
        });
        server.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/latest.json");
        });
        server.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        // bind_to_any_port returns the chosen port, which url uses; the loop waits for is_running
        // because listening starts on another thread and an early request could find no server.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop must come first, or listen never returns and join blocks.
    void TearDown() override {
        server.stop();
        thread.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    CurlHttpClient http{"rotaly-scheduling/test"};
};

TEST_F(CurlHttpClientTest, fetchesAndFollowsRedirectsOverHttp) {
    auto body = http.get(url("/moved"), 1024);
    ASSERT_TRUE(body.ok()) << body.error();
    EXPECT_EQ(*body, R"({"version":"1.2.0"})");
}

// 4096 bytes against a 1024 ceiling fails with a message naming the ceiling; an unrouted path
// fails; a redirect to a file: address and a direct file: address both fail.
TEST_F(CurlHttpClientTest, refusesAnswersAboveTheCeilingErrorsAndOtherProtocols) {
    auto big = http.get(url("/big"), 1024);
    ASSERT_FALSE(big.ok());
    EXPECT_EQ(big.error(), "the answer is larger than 1024 bytes");

    EXPECT_FALSE(http.get(url("/missing"), 1024).ok());
    EXPECT_FALSE(http.get(url("/to-file"), 1024).ok()) << "a redirect must not reach local files";
    EXPECT_FALSE(http.get("file:///etc/hostname", 1024).ok());
}

}  // namespace
}  // namespace rotaly::updater
