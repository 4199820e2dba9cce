/*
 * Parses semantic-version text into Version and orders versions by semver precedence. parseVersion
 * strips and checks the build metadata and splits off the pre-release. It then reads exactly three
 * numeric core parts. operator<=> compares the core numbers and then the pre-release identifiers
 * one by one.
 */
#include "updater/semver.hpp"

#include <charconv>

namespace rotaly::updater {
namespace {

bool isNumeric(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool isIdentifier(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        const bool ok =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!ok) return false;
    }
    return true;
}

// Rejects leading zeros such as "01", and values past unsigned long long through from_chars' range
// error.
std::optional<unsigned long long> number(std::string_view text) {
    if (!isNumeric(text) || (text.size() > 1 && text.front() == '0')) return std::nullopt;
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Empty parts are kept: "1..2" gives {"1", "", "2"}, so the identifier checks reject empty
// identifiers.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

std::optional<Version> parseVersion(std::string_view text) {
    // The first '+' starts build metadata, which is checked and then dropped, so a '-' inside it
    // is not taken as a pre-release. Example: "1.2.3-rc.1+b.05" gives 1, 2, 3 with pre-release
    // {"rc", "1"}.
    if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
        for (std::string_view part : split(text.substr(plus + 1), '.')) {
            if (!isIdentifier(part)) return std::nullopt;
        }
        text = text.substr(0, plus);
    }
    std::string_view pre;
    if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
        pre = text.substr(dash + 1);
        text = text.substr(0, dash);
        if (pre.empty()) return std::nullopt;
    }
    const auto core = split(text, '.');
    if (core.size() != 3) return std::nullopt;
    Version version;
    const auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    if (!pre.empty()) {
        for (std::string_view part : split(pre, '.')) {
            // Numeric pre-release identifiers may not have leading zeros; the length-first
            // comparison in operator<=> relies on this.
            if (!isIdentifier(part) ||
                (isNumeric(part) && part.size() > 1 && part.front() == '0')) {
                return std::nullopt;
            }
            version.preRelease.emplace_back(part);
        }
    }
    return version;
}

std::strong_ordering Version::operator<=>(const Version& other) const {
    if (auto c = major <=> other.major; c != 0) return c;
    if (auto c = minor <=> other.minor; c != 0) return c;
    if (auto c = patch <=> other.patch; c != 0) return c;
    // A pre-release sorts before the release it leads to.
    if (preRelease.empty() || other.preRelease.empty()) {
        // false sorts before true, so 1.0.0 is greater than 1.0.0-rc, and two plain releases are
        // equal.
        return preRelease.empty() <=> other.preRelease.empty();
    }
    for (std::size_t i = 0; i < preRelease.size() && i < other.preRelease.size(); ++i) {
        const std::string& a = preRelease[i];
        const std::string& b = other.preRelease[i];
        const bool aNumeric = isNumeric(a), bNumeric = isNumeric(b);
        if (aNumeric && bNumeric) {
            // Example: "9" against "10" is decided by length, 1 < 2, before any character is
            // compared.
            if (auto c = a.size() <=> b.size(); c != 0)
                return c;  // no leading zeros: longer is larger
            if (auto c = a.compare(b) <=> 0; c != 0) return c;
        } else if (aNumeric != bNumeric) {
            return aNumeric ? std::strong_ordering::less : std::strong_ordering::greater;
        } else if (auto c = a.compare(b) <=> 0; c != 0) {
            return c;
        }
    }
    // When all shared identifiers are equal, the longer list is greater, so "rc" < "rc.1".
    return preRelease.size() <=> other.preRelease.size();
}

}  // namespace rotaly::updater
