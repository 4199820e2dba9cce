/*
 * Reads the session cookie from any number of Cookie headers and builds the Set-Cookie values that
 * store or clear it. Both Set-Cookie values carry the same Path, HttpOnly and SameSite attributes.
 */
#include "http/cookies.hpp"

namespace rotaly::http {

std::string session_cookie(const Request& req) {
    auto n = req.get_header_value_count("Cookie");
    const std::string name = std::string(session_cookie_name) + "=";
    for (std::size_t k = 0; k < n; ++k) {
        std::string header = req.get_header_value("Cookie", k);
        std::size_t i = 0;
        while (i < header.size()) {
            while (i < header.size() && (header[i] == ' ' || header[i] == ';')) ++i;
            auto end = header.find(';', i);
            if (end == std::string::npos) end = header.size();
            // The comparison includes "=", so a cookie whose name merely starts with the session
            // name is skipped; the first match across headers wins.
            if (header.compare(i, name.size(), name) == 0)
                return header.substr(i + name.size(), end - i - name.size());
            i = end;
        }
    }
    return {};
}

std::string session_cookie_header(const std::string& token, std::int64_t max_age_seconds) {
    // The token goes in as-is; Max-Age is in seconds.
    return std::string(session_cookie_name) + "=" + token +
           "; Path=/; Max-Age=" + std::to_string(max_age_seconds) + "; HttpOnly; SameSite=Lax";
}

std::string cleared_session_cookie_header() {
    return std::string(session_cookie_name) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax";
}

}  // namespace rotaly::http
