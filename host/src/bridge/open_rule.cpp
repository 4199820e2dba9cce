#include "bridge/open_rule.hpp"

#include <array>

namespace rotaly::bridge {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_';
}

// An international number: "tel:+" followed by a digit. A "+" anywhere else after a
// scheme still does not start an address.
bool isInternationalNumber(std::string_view scheme, std::string_view rest) {
    return scheme == "tel:" && rest.size() >= 2 && rest.front() == '+' && isDigit(rest[1]);
}

}  // namespace

bool mayOpenExternally(std::string_view address) {
    // A control character (a line break above all) could smuggle a second line or header
    // into the handler; a real link never carries one unencoded.
    for (char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return false;
    }
    static constexpr std::array<std::string_view, 4> kSchemes = {"mailto:", "tel:", "http://",
                                                                 "https://"};
    for (std::string_view scheme : kSchemes) {
        if (!address.starts_with(scheme)) continue;
        const std::string_view rest = address.substr(scheme.size());
        if (isInternationalNumber(scheme, rest)) return true;
        return rest.size() >= 2 && isWordCharacter(rest.front());
    }
    return false;
}

}  // namespace rotaly::bridge
