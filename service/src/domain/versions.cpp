/*
 * Compares version strings by parsing each into three numbers and a pre-release flag, after
 * dropping a leading v and any build metadata.
 */
#include "domain/versions.hpp"

#include <array>
#include <charconv>
#include <optional>

namespace rotaly::versions {

namespace {
struct Parsed {
    std::array<long, 3> parts{};
    bool prerelease = false;
};

std::optional<Parsed> parse(std::string v) {
    if (!v.empty() && (v[0] == 'v' || v[0] == 'V')) v.erase(0, 1);
    Parsed p;
    auto build = v.find('+');
    if (build != std::string::npos) v.resize(build);
    auto dash = v.find('-');
    if (dash != std::string::npos) {
        p.prerelease = true;
        v.resize(dash);
    }
    const char* s = v.data();
    const char* end = v.data() + v.size();
    for (int i = 0; i < 3; ++i) {
        auto [q, ec] = std::from_chars(s, end, p.parts[static_cast<std::size_t>(i)]);
        if (ec != std::errc{} || q == s) return std::nullopt;
        s = q;
        if (i < 2) {
            if (s == end)
                return i == 0 ? std::nullopt : std::optional<Parsed>(p);  // "1.2" reads as 1.2.0
            if (*s != '.') return std::nullopt;
            ++s;
        }
    }
    if (s != end) return std::nullopt;
    return p;
}
}  // namespace

bool is_older(const std::string& version, const std::string& than) {
    auto a = parse(version);
    auto b = parse(than);
    if (!b) return false;
    if (!a) return true;
    // The parts compare lexicographically, so 1.10.0 is newer than 1.9.5; when they are equal,
    // only a pre-release is older than its release.
    if (a->parts != b->parts) return a->parts < b->parts;
    return a->prerelease && !b->prerelease;
}

}  // namespace rotaly::versions
