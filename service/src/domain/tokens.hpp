#pragma once
// JSON Web Tokens signed with HMAC-SHA256. Claims: sub (user id), org_id, role, sid
// (session id), iat and exp (Unix seconds).

#include <cstdint>
#include <optional>
#include <string>

namespace rotaly::tokens {

struct Claims {
    std::string user_id;
    std::string org_id;
    std::string role;
    std::string session_id;
    std::int64_t issued_at = 0;
    std::int64_t expires_at = 0;
};

std::string sign(const Claims& claims, const std::string& key);
// The claims of a well-formed token with a valid signature; expiry is not checked here.
std::optional<Claims> verify(const std::string& token, const std::string& key);

std::string base64url(const std::string& bytes);
std::optional<std::string> unbase64url(const std::string& text);

}  // namespace rotaly::tokens
