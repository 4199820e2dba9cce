// Self-update from the signed release manifest: check compares the manifest's version with
// the running one; download-and-install fetches the artifact, verifies its Minisign
// signature with the key built into the program, and only then puts it in place of the
// executable (written beside it, synced, renamed over it). Nothing unverified is kept.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>

#include "updater/http.hpp"
#include "updater/manifest.hpp"
#include "updater/minisign.hpp"
#include "updater/updater.hpp"

namespace rotaly::updater {

struct UpdaterSetup {
    std::string currentVersion;
    std::string manifestUrl;
    PublicKey publicKey;
    std::filesystem::path executable;  // the file a verified release replaces
    std::string target = std::string(currentTarget());
};

inline constexpr std::size_t kManifestLimit = 1u << 20;
inline constexpr std::size_t kArtifactLimit = 512u << 20;

class ReleaseUpdater final : public Updater {
  public:
    ReleaseUpdater(UpdaterSetup setup, HttpClient& http);
    Result<nlohmann::ordered_json> check() override;
    Result<void> downloadAndInstall() override;

  private:
    Result<std::optional<Release>> newerRelease();

    UpdaterSetup setup_;
    Version current_;
    HttpClient& http_;
    std::mutex mutex_;
    std::optional<Release> pending_;
};

// Writes `bytes` beside `target` (mode 0755), syncs it, renames it over `target` and syncs
// the folder; on any failure the target is untouched and the temporary file removed.
Result<void> replaceFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace rotaly::updater
