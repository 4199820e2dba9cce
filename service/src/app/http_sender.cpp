/*
 * Makes one JSON POST with libcurl, with small wrappers that free the easy handle and header lists
 * on every return. post pins the URL's host and port to the caller's checked address through
 * CURLOPT_RESOLVE and turns off proxies and redirects. Two callbacks handle the answer: on_body
 * keeps it up to the cap, and on_header picks out a Retry-After given in seconds. The result is an
 * Answer with the HTTP status, or status 0 and a short error text.
 */
#include "app/http_sender.hpp"

#include <curl/curl.h>
#include <strings.h>

#include <cstring>
#include <memory>

namespace rotaly::outgoing {

namespace {

// curl_easy_init can fail and leave h null; post checks for that before use.
struct Easy {
    CURL* h = curl_easy_init();
    ~Easy() {
        if (h) curl_easy_cleanup(h);
    }
};

// curl keeps only the list pointer, so each List must live until curl_easy_perform returns; in
// post both are locals that do.
struct List {
    curl_slist* l = nullptr;
    ~List() { curl_slist_free_all(l); }
    void add(const std::string& s) { l = curl_slist_append(l, s.c_str()); }
};

struct Sink {
    Answer* answer;
    std::size_t cap;
    bool cut = false;
};

// Returning less than len makes curl stop the transfer with a write error. Worked: with a 64 KiB
// cap, 40 KiB held and a 30 KiB chunk, 24 KiB is kept and cut is set.
size_t on_body(char* data, size_t size, size_t n, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t len = size * n;
    auto room = sink->cap - sink->answer->body.size();
    if (len > room) {
        sink->answer->body.append(data, room);
        sink->cut = true;
        return 0;  // stop reading: the rest is not ours to hold
    }
    sink->answer->body.append(data, len);
    return len;
}

// Called once per header line, status line included; "Retry-After: 120\r\n" gives 120, since stol
// skips the leading space and stops at the CR. It must return the full length or curl aborts.
size_t on_header(char* data, size_t size, size_t n, void* user) {
    auto* answer = static_cast<Answer*>(user);
    std::string line(data, size * n);
    const char* name = "retry-after:";
    if (line.size() > std::strlen(name) &&
        strncasecmp(line.c_str(), name, std::strlen(name)) == 0) {
        try {
            long v = std::stol(line.substr(std::strlen(name)));
            if (v >= 0) answer->retry_after_seconds = v;
        } catch (...) {
            // An HTTP date instead of seconds: the schedule's own delay applies.
        }
    }
    return size * n;
}

}  // namespace

Answer post(const Request& r) {
    // A function-local static, so curl_global_init runs once even with several delivery threads.
    static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == 0; }();
    Answer answer;
    Easy easy;
    if (!initialised || !easy.h) {
        answer.error = "the HTTP client could not start";
        return answer;
    }
    List headers;
    headers.add("Content-Type: application/json");
    headers.add("User-Agent: " + r.user_agent);
    // An empty Expect header stops curl from waiting for a 100-continue before sending the body.
    headers.add("Expect:");
    for (const auto& h : r.headers) headers.add(h);
    List resolve;
    // IPv6 addresses need brackets in a resolve entry, e.g. "host:443:[::1]".
    std::string addr = r.address.find(':') != std::string::npos ? "[" + r.address + "]" : r.address;
    resolve.add(r.host + ":" + std::to_string(r.port) + ":" + addr);
    Sink sink{&answer, r.max_answer_bytes};
    char error[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(easy.h, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(easy.h, CURLOPT_RESOLVE, resolve.l);
    // An empty proxy and NOPROXY "*" keep proxy settings from the environment from rerouting the
    // call.
    curl_easy_setopt(easy.h, CURLOPT_PROXY, "");
    curl_easy_setopt(easy.h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy.h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy.h, CURLOPT_PROTOCOLS_STR, "http,https");
    // No signals are used for time-outs, as libcurl requires on multi-threaded processes.
    curl_easy_setopt(easy.h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.h, CURLOPT_CONNECTTIMEOUT_MS, r.connect_timeout_ms);
    curl_easy_setopt(easy.h, CURLOPT_TIMEOUT_MS, r.total_timeout_ms);
    curl_easy_setopt(easy.h, CURLOPT_POST, 1L);
    curl_easy_setopt(easy.h, CURLOPT_POSTFIELDS, r.body.data());
    curl_easy_setopt(easy.h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    curl_easy_setopt(easy.h, CURLOPT_HTTPHEADER, headers.l);
    curl_easy_setopt(easy.h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy.h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(easy.h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy.h, CURLOPT_HEADERDATA, &answer);
    curl_easy_setopt(easy.h, CURLOPT_ERRORBUFFER, error);

    CURLcode rc = curl_easy_perform(easy.h);
    long code = 0;
    curl_easy_getinfo(easy.h, CURLINFO_RESPONSE_CODE, &code);
    answer.cut = sink.cut;
    // A cut answer ends with a write error, but a status had arrived, so it still counts as an
    // answer.
    if (rc == CURLE_OK || (sink.cut && code > 0)) {
        answer.status = code;
        return answer;
    }
    answer.status = 0;
    // curl's own text names the host and port only, never the path or its token.
    if (rc == CURLE_OPERATION_TIMEDOUT)
        answer.error = "timed out";
    else if (rc == CURLE_COULDNT_CONNECT)
        answer.error = "connection refused";
    else
        answer.error = curl_easy_strerror(rc);
    return answer;
}

}  // namespace rotaly::outgoing
