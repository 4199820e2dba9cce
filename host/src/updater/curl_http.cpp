/*
 * Performs an HTTP GET into memory with libcurl's easy interface and caps the body size. Each
 * get() creates its own handle, which CurlDeleter frees on every return path, and a Sink that
 * collect() appends to. The constructor runs libcurl's global initialisation once per process,
 * before any handle is made.
 */
#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "updater/http.hpp"

namespace rotaly::updater {
namespace {

// Holds the state of a single request. tooLarge tells a size-cap abort apart from curl's other
// write errors.
struct Sink {
    std::string body;
    std::size_t maxBytes;
    bool tooLarge = false;
};

// Each chunk is size*count bytes. For example, with maxBytes 1000 and 900 bytes already held, a
// 200-byte chunk gives 1100, so the transfer is aborted and the chunk is dropped.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t bytes = size * count;
    if (sink->body.size() + bytes > sink->maxBytes) {
        sink->tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    sink->body.append(data, bytes);
    return bytes;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

}  // namespace

CurlHttpClient::CurlHttpClient(std::string userAgent) : userAgent_(std::move(userAgent)) {
    static std::once_flag once;
    // call_once keeps the global initialisation to a single run, even when clients are constructed
    // on several threads at once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Result<std::string> CurlHttpClient::get(const std::string& url, std::size_t maxBytes) {
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return fail("the HTTP client could not start");
    Sink sink{{}, maxBytes};
    // The buffer must outlive curl_easy_perform. It starts zeroed, so an empty buffer means curl
    // wrote no detail and the strerror text is used instead.
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // Both the first request and every redirect are limited to http and https.
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
    // Connecting must finish within 15 seconds, and a transfer below 1 byte per second for 60
    // seconds is aborted. There is no overall time limit.
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 60L);
    // Statuses of 400 or more become curl errors instead of bodies.
    curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
    // Timeouts are kept from using signals, which matters when this runs off the main thread.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, userAgent_.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
    const CURLcode code = curl_easy_perform(curl.get());
    // Checked before the curl code, because a cap abort also ends as a write error. This way the
    // message names the limit.
    if (sink.tooLarge)
        return fail("the answer is larger than " + std::to_string(maxBytes) + " bytes");
    if (code != CURLE_OK) return fail(error[0] != '\0' ? error : curl_easy_strerror(code));
    return std::move(sink.body);
}

}  // namespace rotaly::updater
