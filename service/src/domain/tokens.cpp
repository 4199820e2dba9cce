/*
 * Builds and checks compact HS256 tokens of three base64url parts, header, payload and signature,
 * joined by dots, with libsodium doing base64 and HMAC-SHA256 and nlohmann::json holding the
 * claims. sign() encodes a fixed header and the claims and signs their joined text; verify()
 * splits the token, checks the signature over that same text before decoding anything else, then
 * requires an HS256 header and reads the claims.
 */
#include "domain/tokens.hpp"

#include <sodium.h>

#include <nlohmann/json.hpp>

namespace rotaly::tokens {

std::string base64url(const std::string& bytes) {
    // The length libsodium reports includes a terminating NUL, which is why the result is
    // shortened by one below.
    std::size_t len =
        sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    std::string out(len, '\0');
    sodium_bin2base64(out.data(), len, reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(len - 1);  // drop the terminating NUL
    return out;
}

std::optional<std::string> unbase64url(const std::string& text) {
    // Decoding never yields more bytes than there are encoded characters, so text.size() is room
    // enough.
    std::string out(text.size(), '\0');
    std::size_t len = 0;
    const char* end = nullptr;
    // Text that is not fully consumed up to its last character is refused, so stray characters are
    // never silently ignored.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &len, &end,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(len);
    return out;
}

namespace {
std::string mac(const std::string& data, const std::string& key) {
    unsigned char out[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(key.data()),
                                key.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(data.data()),
                                  data.size());
    crypto_auth_hmacsha256_final(&st, out);
    return std::string(reinterpret_cast<char*>(out), sizeof out);
}
}  // namespace

std::string sign(const Claims& c, const std::string& key) {
    // The header never changes, so it is encoded once and reused by every call.
    static const std::string header = base64url(R"({"alg":"HS256","typ":"JWT"})");
    nlohmann::json payload = {{"sub", c.user_id},    {"org_id", c.org_id}, {"role", c.role},
                              {"sid", c.session_id}, {"iat", c.issued_at}, {"exp", c.expires_at}};
    std::string signing_input = header + "." + base64url(payload.dump());
    return signing_input + "." + base64url(mac(signing_input, key));
}

std::optional<Claims> verify(const std::string& token, const std::string& key) {
    auto first = token.find('.');
    if (first == std::string::npos) return std::nullopt;
    auto second = token.find('.', first + 1);
    // Exactly two dots are required; a token with a third part is refused.
    if (second == std::string::npos || token.find('.', second + 1) != std::string::npos)
        return std::nullopt;
    std::string signing_input = token.substr(0, second);
    auto given = unbase64url(token.substr(second + 1));
    std::string expected = mac(signing_input, key);
    // The length is checked first because sodium_memcmp compares a fixed number of bytes, and that
    // comparison takes the same time wherever the bytes differ.
    if (!given || given->size() != expected.size() ||
        sodium_memcmp(given->data(), expected.data(), expected.size()) != 0)
        return std::nullopt;
    // Only our own header is accepted, so "alg":"none" and friends never get this far.
    auto header = unbase64url(token.substr(0, first));
    auto payload = unbase64url(token.substr(first + 1, second - first - 1));
    if (!header || !payload) return std::nullopt;
    try {
        auto h = nlohmann::json::parse(*header);
        if (h.value("alg", "") != "HS256") return std::nullopt;
        auto p = nlohmann::json::parse(*payload);
        Claims c;
        c.user_id = p.at("sub").get<std::string>();
        c.org_id = p.at("org_id").get<std::string>();
        // role is the only optional claim and defaults to empty; a missing or mistyped sub,
        // org_id, sid, iat or exp throws a json exception and the token is answered with nothing.
        c.role = p.value("role", "");
        c.session_id = p.at("sid").get<std::string>();
        c.issued_at = p.at("iat").get<std::int64_t>();
        c.expires_at = p.at("exp").get<std::int64_t>();
        return c;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace rotaly::tokens
