// The release manifest ("latest.json"): the newest version and, per target, where its
// signed artifact lies.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/result.hpp"
#include "updater/semver.hpp"

namespace rotaly::updater {

struct Release {
    std::string versionText;
    Version version;
    std::optional<std::string> notes;
    std::optional<std::string> pubDate;
    std::string url;
    std::string signature;  // base64 of the .minisig file
    std::string key;        // the manifest's platform key the entry was taken from
};

// "linux-x86_64" on this machine's architecture.
std::string_view currentTarget();

// Reads the manifest for `target`; an entry keyed target + "-" + an artifact kind counts
// for the same target when the plain key is absent.
Result<Release> parseManifest(std::string_view text, std::string_view target);

// RFC 3339 date-time; the error says what is wrong.
Result<void> checkRfc3339(std::string_view text);

}  // namespace rotaly::updater
