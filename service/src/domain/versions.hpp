#pragma once
#include <string>

namespace rotaly::versions {
// Semantic-version order of MAJOR.MINOR.PATCH (pre-release tags sort before the release).
// A version that cannot be read counts as older, so an unknown client is asked to update.
bool is_older(const std::string& version, const std::string& than);
}  // namespace rotaly::versions
