#pragma once
// The browser's session cookie. It carries the same signed token as the desktop's bearer
// header; HttpOnly keeps it away from scripts and SameSite=Lax from cross-site posts.

#include <cstdint>
#include <string>

#include "http/message.hpp"

namespace rotaly::http {

inline constexpr const char* session_cookie_name = "rotaly_session";

// The session cookie's value, or empty.
std::string session_cookie(const Request& req);
// Set-Cookie value that stores the token until `max_age_seconds`.
std::string session_cookie_header(const std::string& token, std::int64_t max_age_seconds);
// Set-Cookie value that removes the cookie.
std::string cleared_session_cookie_header();

}  // namespace rotaly::http
