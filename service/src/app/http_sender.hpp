#pragma once
// The service's one outgoing HTTP call: a POST of a JSON body with libcurl, following no
// redirect (a 3xx is an answer like any other), 5 s to connect and 10 s in all, connecting
// only to the address the caller checked, through no proxy, reading at most 64 KiB back.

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
};

struct Answer {
    long status = 0;    // 0 when no answer came (time-out, refused, reset)
    std::string error;  // set when status is 0
    std::optional<long> retry_after_seconds;
    std::string body;  // the first 64 KiB
};

constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

Answer post(const Request& request);

}  // namespace rotaly::outgoing
