/*
 * Makes random version 4 UUIDs from libsodium's random bytes, and checks text for the hyphenated
 * 8-4-4-4-12 hex shape without checking its version bits.
 */
#include "util/ids.hpp"

#include <sodium.h>

#include <array>
#include <cctype>

namespace rotaly {

std::string new_id() {
    std::array<unsigned char, 16> b{};
    randombytes_buf(b.data(), b.size());
    // Byte 6's high nibble becomes 4, the version, and byte 8's top two bits become 10, the
    // variant, so the text reads xxxxxxxx-xxxx-4xxx-[89ab]xxx-xxxxxxxxxxxx.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(hex[b[i] >> 4]);
        out.push_back(hex[b[i] & 0x0f]);
    }
    return out;
}

bool looks_like_id(std::string_view s) {
    if (s.size() != 36) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (s[i] != '-') return false;
        } else if (!std::isxdigit(static_cast<unsigned char>(s[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace rotaly
