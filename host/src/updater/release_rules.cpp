/*
 * Builds and reads the trusted comment that ties a release's version and target to its signature,
 * and runs the full acceptance check on a downloaded artifact. verifyRelease first decodes the
 * manifest's base64 signature and verifies it with verifySignature. It then parses the returned
 * comment with readTrustedComment and compares the result with the manifest entry and with the
 * running version.
 */
#include "updater/release_rules.hpp"

#include <optional>

namespace rotaly::updater {

std::string releaseTrustedComment(std::string_view fileName, std::string_view version,
                                  std::string_view target, std::int64_t timestamp) {
    // Example: file "rotaly", version "1.2.0", target "linux-x86_64" and timestamp 42 give
    // "timestamp:42\tfile:rotaly\thashed\tversion:1.2.0\ttarget:linux-x86_64".
    return "timestamp:" + std::to_string(timestamp) + "\tfile:" + std::string(fileName) +
           "\thashed\tversion:" + std::string(version) + "\ttarget:" + std::string(target);
}

Result<SignedRelease> readTrustedComment(std::string_view comment) {
    std::optional<std::string_view> version, target;
    while (true) {
        const std::size_t tab = comment.find('\t');
        const std::string_view field = comment.substr(0, tab);
        // Fields are matched by prefix, and fields other than version and target are ignored; a
        // repeat of either fails rather than letting the later one win.
        for (auto [name, slot] : {std::pair{std::string_view("version:"), &version},
                                  std::pair{std::string_view("target:"), &target}}) {
            if (!field.starts_with(name)) continue;
            if (*slot) {
                return fail("the signature names its " +
                            std::string(name.substr(0, name.size() - 1)) + " twice");
            }
            *slot = field.substr(name.size());
        }
        if (tab == std::string_view::npos) break;
        comment.remove_prefix(tab + 1);
    }
    if (!version) return fail("the signature names no version");
    if (!target) return fail("the signature names no target");
    const auto parsed = parseVersion(*version);
    if (!parsed) {
        return fail("the signed version \"" + std::string(*version) +
                    "\" is not a semantic version");
    }
    return SignedRelease{std::string(*version), *parsed, std::string(*target)};
}

Result<SignedRelease> verifyRelease(const PublicKey& key, std::string_view artifact,
                                    const Release& release, const Version& running,
                                    std::string_view runningText) {
    auto signatureFile = decodeBase64(release.signature);
    if (!signatureFile) return fail("the signature is " + signatureFile.error());
    auto comment = verifySignature(key, artifact, *signatureFile);
    if (!comment) return std::move(comment).takeError();
    auto signedRelease = readTrustedComment(*comment);
    if (!signedRelease) return signedRelease;
    // Compared as text, not by precedence, so "1.2.0+b1" in the signature does not match "1.2.0"
    // in the manifest.
    if (signedRelease->versionText != release.versionText) {
        return fail("the signature is for version " + signedRelease->versionText +
                    ", but the manifest offers " + release.versionText);
    }
    if (signedRelease->target != release.key) {
        return fail("the signature is for " + signedRelease->target + ", not " + release.key);
    }
    // An equal version is refused too, so a signed build cannot be installed over itself again.
    if (!(signedRelease->version > running)) {
        return fail("version " + signedRelease->versionText +
                    " is not newer than the running version " + std::string(runningText));
    }
    return signedRelease;
}

}  // namespace rotaly::updater
