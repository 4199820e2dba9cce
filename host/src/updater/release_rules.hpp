// What a release signs besides its bytes, and the one check every install runs (the updater
// and `rotaly-release verify` alike). The trusted comment of a release's signature carries
// tab-separated fields, among them `version:<semver>` and `target:<manifest key>`; since
// the comment is covered by the global signature, a build cannot be passed off as another
// version or another platform's, and an old signed build cannot be offered again behind a
// newer manifest version.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/result.hpp"
#include "updater/manifest.hpp"
#include "updater/minisign.hpp"
#include "updater/semver.hpp"

namespace rotaly::updater {

struct SignedRelease {
    std::string versionText;
    Version version;
    std::string target;
};

// The trusted comment a release is signed with.
std::string releaseTrustedComment(std::string_view fileName, std::string_view version,
                                  std::string_view target, std::int64_t timestamp);

// Reads the version and target fields; each must appear exactly once.
Result<SignedRelease> readTrustedComment(std::string_view comment);

// The signature (base64 of the .minisig file, as the manifest holds it) is good for these
// bytes and this key; it names the manifest's version and the manifest key the release
// was taken from; that version is newer than the running one.
Result<SignedRelease> verifyRelease(const PublicKey& key, std::string_view artifact,
                                    const Release& release, const Version& running,
                                    std::string_view runningText);

}  // namespace rotaly::updater
