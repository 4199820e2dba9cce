#pragma once
// The service's one outgoing HTTP call: a POST of a JSON body with libcurl, following no
// redirect (a 3xx is an answer like any other), 5 s to connect and 10 s in all unless the
// caller says otherwise, connecting only to the address the caller checked, through no proxy,
// reading at most 64 KiB back (or the caller's own cap).

#include <optional>
#include <string>
#include <vector>

namespace rotaly::outgoing {

struct Request {
    std::string url;
    std::string host;  // as in the address
    int port = 0;
    std::string address;  // the checked numeric address to connect to
    std::string body;
    std::vector<std::string> headers;  // "Name: value"
    long connect_timeout_ms = 5000;
    long total_timeout_ms = 10000;
    std::size_t max_answer_bytes = 64 * 1024;
    std::string user_agent = "Rotaly-Webhooks/1";
};

struct Answer {
    long status = 0;    // 0 when no answer came (time-out, refused, reset)
    std::string error;  // set when status is 0
    std::optional<long> retry_after_seconds;
    std::string body;  // the first max_answer_bytes
    bool cut = false;  // the answer was longer than max_answer_bytes
};

constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

Answer post(const Request& request);

}  // namespace rotaly::outgoing
