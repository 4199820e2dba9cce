/*
 * Holds the helpers behind Request and Response: a header-name ordering that ignores case, lookups
 * that answer "" when a header or parameter is missing, header replacement, and the splitting and
 * percent-decoding of a request target. parse_target sends the path and each query key and value
 * through decode_url, and decode_url uses hex_value for each escaped byte.
 */
#include "http/message.hpp"

#include <algorithm>
#include <cctype>

namespace rotaly::http {

bool CaseLess::operator()(const std::string& a, const std::string& b) const {
    // Each pair of characters is compared after tolower, so "Content-Type" and "content-type"
    // count as the same key and fall in one equal_range.
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
}

std::string Request::get_header_value(const std::string& name, std::size_t n) const {
    auto [it, end] = headers.equal_range(name);
    // n counts down by one for each value passed. With two Accept values, n=1 skips the first and
    // returns the second, and an n past the last value leaves the loop and gets "".
    for (; it != end; ++it, --n)
        if (n == 0) return it->second;
    return {};
}

std::string Request::get_param_value(const std::string& name) const {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

std::string Response::get_header_value(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

void Response::set_header(const std::string& name, std::string value) {
    headers.erase(name);
    headers.emplace(name, std::move(value));
}

void Response::set_content(std::string content, const std::string& content_type) {
    body = std::move(content);
    set_header("Content-Type", content_type);
}

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string decode_url(std::string_view text, bool plus_is_space) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A '%' not followed by two hex digits is copied unchanged, so "a%zz" stays "a%zz".
        if (c == '%' && i + 2 < text.size()) {
            int hi = hex_value(text[i + 1]);
            int lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // The decoded byte skips the '+' test below, so "a%2Bb" gives "a+b" even when
                // plus_is_space is set.
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += (plus_is_space && c == '+') ? ' ' : c;
    }
    return out;
}

void parse_target(std::string_view target, std::string& path, Params& params) {
    auto q = target.find('?');
    path = decode_url(target.substr(0, q), false);
    params.clear();
    if (q == std::string_view::npos) return;
    std::string_view query = target.substr(q + 1);
    while (!query.empty()) {
        // Pairs are split on the raw '&' before decoding, so an escaped "%26" stays inside its
        // value. The empty pair in "a=1&&b=2" is skipped, a key without '=' gets an empty value,
        // and repeated keys are all kept.
        auto amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        auto eq = pair.find('=');
        std::string key = decode_url(pair.substr(0, eq), true);
        std::string value =
            eq == std::string_view::npos ? std::string() : decode_url(pair.substr(eq + 1), true);
        params.emplace(std::move(key), std::move(value));
    }
}

}  // namespace rotaly::http
