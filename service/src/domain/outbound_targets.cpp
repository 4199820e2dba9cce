/*
 * Parses a URL typed into a setting and decides whether the addresses its host resolves to may be
 * called. parse_url splits the text with libcurl's URL parser, wrapped in CurlUrl. check_on_save
 * and checked_address then resolve the host on a detached thread with a time limit, and pass each
 * numeric result through address_allowed. That function parses the text with inet_pton and sorts
 * it into allowed, private_range or forbidden. A private range passes only with allow_private, and
 * a forbidden address never passes.
 */
#include "domain/outbound_targets.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cctype>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "http/body.hpp"

namespace rotaly::outbound {

namespace {

// Frees the libcurl URL handle on scope exit. part answers "" both when the part is absent and
// when libcurl reports an error, so callers treat the two alike.
struct CurlUrl {
    CURLU* h = curl_url();
    ~CurlUrl() { curl_url_cleanup(h); }
    std::string part(CURLUPart which) const {
        char* out = nullptr;
        if (curl_url_get(h, which, &out, 0) != CURLUE_OK || !out) return "";
        std::string s(out);
        curl_free(out);
        return s;
    }
};

enum class Kind { allowed, private_range, forbidden };

// `a` is in host order, as v4_at builds it. Private ranges are tested before forbidden ones, and
// whatever matches neither list is allowed.
Kind classify_v4(std::uint32_t a) {
    auto in = [&](std::uint32_t net, int bits) {
        // The mask keeps the top `bits` bits: 12 gives 0xFFF00000. Zero is special-cased because
        // shifting a 32-bit value by 32 is undefined.
        std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
        return (a & mask) == net;
    };
    if (in(0x7F000000, 8) || in(0x0A000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16) ||
        in(0x64400000, 10))
        return Kind::private_range;
    if (in(0x00000000, 8) || in(0xA9FE0000, 16) || in(0xC0000000, 24) || in(0xC0000200, 24) ||
        in(0xC6336400, 24) || in(0xCB007100, 24) || in(0xC6120000, 15) || in(0xE0000000, 4) ||
        in(0xF0000000, 4))
        return Kind::forbidden;
    return Kind::allowed;
}

// Reads four network-order bytes as one integer: bytes 1,2,3,4 give 0x01020304.
std::uint32_t v4_at(const unsigned char* b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           std::uint32_t{b[3]};
}

// Addresses that embed an IPv4 address (mapped, NAT64, 6to4) are judged by that IPv4 part, so a
// private IPv4 address cannot pass in IPv6 form.
Kind classify_v6(const unsigned char* b) {
    auto zero = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            if (b[i] != 0) return false;
        return true;
    };
    if (zero(0, 10) && b[10] == 0xFF && b[11] == 0xFF) return classify_v4(v4_at(b + 12));
    // Must come before the all-zero test below, which would otherwise make ::1 forbidden rather
    // than private.
    if (zero(0, 15) && b[15] == 1) return Kind::private_range;  // ::1
    if (zero(0, 12)) return Kind::forbidden;                    // :: and IPv4-compatible
    if (b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xFF && b[3] == 0x9B && zero(4, 12))
        return classify_v4(v4_at(b + 12));                               // NAT64
    if (b[0] == 0x20 && b[1] == 0x02) return classify_v4(v4_at(b + 2));  // 6to4
    if ((b[0] & 0xFE) == 0xFC) return Kind::private_range;               // unique local
    if (b[0] == 0xFE) return Kind::forbidden;                            // link-local, site-local
    if (b[0] == 0xFF) return Kind::forbidden;                            // multicast
    if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0D && b[3] == 0xB8) return Kind::forbidden;
    if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x00 && b[3] == 0x00) return Kind::forbidden;
    // Global unicast has 001 as its top three bits, so anything left that lacks them is refused.
    if ((b[0] & 0xE0) != 0x20) return Kind::forbidden;  // outside global unicast
    return Kind::allowed;
}

bool permitted(Kind k, bool allow_private) {
    return k == Kind::allowed || (k == Kind::private_range && allow_private);
}

struct Resolved {
    bool done = false;
    std::vector<std::string> numeric;
};

// getaddrinfo takes every IPv4 spelling inet_aton knows (0x7f.1, 2130706433, 127.1).
std::vector<std::string> resolve(const std::string& host) {
    // AF_UNSPEC asks for both IPv4 and IPv6 results. SOCK_STREAM keeps the same address from being
    // listed once per socket type.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    std::vector<std::string> out;
    // A failed lookup gives an empty list: check_on_save then accepts the host, while
    // checked_address refuses it.
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0) return out;
    for (auto* p = res; p; p = p->ai_next) {
        // inet_ntop writes canonical numeric text, which is the form address_allowed can parse.
        char buf[INET6_ADDRSTRLEN] = {};
        if (p->ai_family == AF_INET)
            ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr, buf,
                        sizeof buf);
        else if (p->ai_family == AF_INET6)
            ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(p->ai_addr)->sin6_addr, buf,
                        sizeof buf);
        else
            continue;
        out.emplace_back(buf);
    }
    ::freeaddrinfo(res);
    return out;
}

// A name server that never answers must not hold a request: give up after the limit.
std::optional<std::vector<std::string>> resolve_within(const std::string& host,
                                                       std::chrono::milliseconds limit) {
    // The promise is shared so it outlives this call if the lookup finishes after the limit. The
    // detached thread runs getaddrinfo to its end either way.
    auto promise = std::make_shared<std::promise<std::vector<std::string>>>();
    auto future = promise->get_future();
    std::thread([promise, host] { promise->set_value(resolve(host)); }).detach();
    // Past the limit the caller gets nullopt rather than waiting any longer.
    if (future.wait_for(limit) != std::future_status::ready) return std::nullopt;
    return future.get();
}

const char* kRefused =
    " is a local, private or reserved network address; only public addresses can be called";

}  // namespace

// b has room for an IPv6 address, and IPv4 uses only its first four bytes. inet_pton takes only
// canonical forms, so other spellings must go through resolve first.
bool address_allowed(const std::string& numeric, bool allow_private) {
    unsigned char b[16];
    if (::inet_pton(AF_INET, numeric.c_str(), b) == 1)
        return permitted(classify_v4(v4_at(b)), allow_private);
    if (::inet_pton(AF_INET6, numeric.c_str(), b) == 1)
        return permitted(classify_v6(b), allow_private);
    return false;
}

// Trims first, then checks the length in bytes, then lets libcurl parse the text; scheme, host,
// credentials and port are checked in that order.
Result<Url> parse_url(const std::string& text, const std::string& what) {
    Url url;
    url.text = http::trim(text);
    if (url.text.empty()) return invalid(what + " is required");
    if (url.text.size() > kMaxUrlLength) return invalid(what + " must be at most 2,048 characters");
    CurlUrl u;
    if (curl_url_set(u.h, CURLUPART_URL, url.text.c_str(), 0) != CURLUE_OK)
        return invalid(what + " must be an absolute http or https address");
    url.scheme = u.part(CURLUPART_SCHEME);
    // Lowercased so "HTTPS" passes the scheme test.
    for (auto& c : url.scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (url.scheme != "http" && url.scheme != "https")
        return invalid(what + " must be an absolute http or https address");
    url.host = u.part(CURLUPART_HOST);
    // libcurl returns an IPv6 host in brackets. They are stripped, and any zone suffix after '%'
    // is cut, so the host holds bare address text.
    if (url.host.size() > 1 && url.host.front() == '[') {
        url.host = url.host.substr(1, url.host.size() - 2);
        if (auto zone = url.host.find('%'); zone != std::string::npos) url.host.resize(zone);
    }
    if (url.host.empty()) return invalid(what + " must name a host");
    if (!u.part(CURLUPART_USER).empty() || !u.part(CURLUPART_PASSWORD).empty())
        return invalid(what + " must not carry a user name or password");
    auto port = u.part(CURLUPART_PORT);
    // With no explicit port, https gets 443 and http gets 80.
    url.port = port.empty() ? (url.scheme == "https" ? 443 : 80) : std::stoi(port);
    return url;
}

// A lookup that times out returns ok, and so does one that fails, because its empty list has
// nothing to refuse.
Status check_on_save(const Url& url, bool allow_private) {
    auto found = resolve_within(url.host, std::chrono::milliseconds(2000));
    if (!found) return ok();
    for (const auto& a : *found)
        if (!address_allowed(a, allow_private)) return invalid(url.host + kRefused);
    return ok();
}

// One forbidden address among the results refuses the whole host. Otherwise the first result is
// the address to connect to.
Result<std::string> checked_address(const Url& url, bool allow_private) {
    auto found = resolve_within(url.host, std::chrono::milliseconds(5000));
    if (!found || found->empty()) return invalid("could not resolve " + url.host);
    for (const auto& a : *found)
        if (!address_allowed(a, allow_private)) return invalid(url.host + kRefused);
    return found->front();
}

}  // namespace rotaly::outbound
