// Semantic versions (semver.org 2.0) and their precedence, for "is the release newer".
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rotaly::updater {

struct Version {
    unsigned long long major = 0, minor = 0, patch = 0;
    std::vector<std::string> preRelease;  // dot-separated identifiers; empty = a release

    // Build metadata is ignored, as precedence requires.
    std::strong_ordering operator<=>(const Version& other) const;
    bool operator==(const Version& other) const { return (*this <=> other) == 0; }
};

std::optional<Version> parseVersion(std::string_view text);

}  // namespace rotaly::updater
