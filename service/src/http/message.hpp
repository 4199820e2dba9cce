#pragma once
// The request and response of one HTTP exchange as the routes see them. The connection layer
// (http/http_server.hpp) fills a Request from the wire and writes the Response back; nothing
// here knows about sockets.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace rotaly::http {

// Header names compare without regard to case (RFC 9110).
struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using Headers = std::multimap<std::string, std::string, CaseLess>;
using Params = std::multimap<std::string, std::string>;

struct Request {
    std::string method;
    std::string path;  // percent-decoded, without the query string
    Headers headers;
    Params params;  // the query string, decoded ('+' is a space)
    std::string body;
    std::string remote_addr;

    bool has_header(const std::string& name) const { return headers.count(name) > 0; }
    // The n-th value of a header, or "".
    std::string get_header_value(const std::string& name, std::size_t n = 0) const;
    std::size_t get_header_value_count(const std::string& name) const {
        return headers.count(name);
    }
    bool has_param(const std::string& name) const { return params.count(name) > 0; }
    std::string get_param_value(const std::string& name) const;
};

// Receives a streamed body piece by piece. write() blocks while the connection is behind
// and answers false once the client is gone, so a producer can stop early.
class BodySink {
  public:
    virtual ~BodySink() = default;
    virtual bool write(std::string_view data) = 0;
};

struct Response {
    int status = 200;
    Headers headers;
    std::string body;
    // When set, the body is produced by this function on the worker and sent chunked; `body`
    // is then ignored. It answers false when it stopped before the end (the connection is
    // closed rather than ended cleanly, so the client sees a cut answer).
    std::function<bool(BodySink&)> stream;

    bool has_header(const std::string& name) const { return headers.count(name) > 0; }
    std::string get_header_value(const std::string& name) const;
    // Replaces every value of the header.
    void set_header(const std::string& name, std::string value);
    void set_content(std::string content, const std::string& content_type);
};

// Percent-decoding; with `plus_is_space` a '+' becomes ' ' (query strings).
std::string decode_url(std::string_view text, bool plus_is_space);
// Splits a request target into its decoded path and query parameters.
void parse_target(std::string_view target, std::string& path, Params& params);

}  // namespace rotaly::http
