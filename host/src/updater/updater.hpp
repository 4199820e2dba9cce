// The updater service the bridge exposes: a check against the release manifest and a
// download-and-install of the signed release.
#pragma once

#include <nlohmann/json.hpp>

#include "lib/result.hpp"

namespace rotaly::updater {

class Updater {
  public:
    virtual ~Updater() = default;
    // null when the running version is the newest, else {version, notes, pubDate}.
    virtual Result<nlohmann::ordered_json> check() = 0;
    // Downloads the newest release, verifies its signature and puts it in place.
    virtual Result<void> downloadAndInstall() = 0;
};

inline constexpr const char* kUpdaterUnavailableMessage =
    "Updates are not set up in this build of Rotaly Scheduling (no release signing key).";

// A build made without a release manifest or signing key cannot update itself: every
// operation fails with a clear text, which the update banner ignores and the update gate
// shows as its failure.
class UnavailableUpdater final : public Updater {
  public:
    Result<nlohmann::ordered_json> check() override { return fail(kUpdaterUnavailableMessage); }
    Result<void> downloadAndInstall() override { return fail(kUpdaterUnavailableMessage); }
};

}  // namespace rotaly::updater
