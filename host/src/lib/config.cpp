/*
 * Build settings are checked here, then the start-up configuration is assembled from them. The
 * version must be three dot-separated numbers. The API address must be http(s). The manifest
 * address and updater key may be empty but are checked when set. The capability is bound to the
 * window's label, and a fresh random launch key is made each time the configuration is built.
 */
#include "lib/config.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "lib/z85.hpp"
#include "updater/minisign.hpp"

namespace rotaly {
namespace {

// Three runs of digits joined by dots are needed. For example, "1.2.3" and "1.2.3-rc" pass, while
// "1.2", "1.2.3-" and "v1.2.3" fail. Leading zeros are accepted.
bool isSemanticVersion(std::string_view text) {
    int parts = 0;
    std::size_t i = 0;
    while (parts < 3) {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        if (i == start) return false;
        ++parts;
        if (parts < 3) {
            if (i >= text.size() || text[i] != '.') return false;
            ++i;
        }
    }
    // Pre-release and build suffixes are allowed but must not be empty.
    return i == text.size() || ((text[i] == '-' || text[i] == '+') && i + 1 < text.size());
}

}  // namespace

bool isHttpAddress(std::string_view address) {
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        if (address.starts_with(scheme) && address.size() > scheme.size()) return true;
    }
    return false;
}

Result<std::string> newLaunchKey() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may fill fewer bytes than asked or be interrupted by a signal. The loop keeps
        // going until all 16 are filled and retries on EINTR instead of failing.
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(std::string("no random bytes for the launch key: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    // Z85 turns each 4-byte group into 5 characters, so 16 bytes give 20.
    return *z85Encode(bytes);
}

Result<AppConfig> buildConfig(const BuildSettings& settings) {
    if (!isSemanticVersion(settings.version)) {
        return fail("the version \"" + settings.version + "\" is not a semantic version");
    }
    if (!isHttpAddress(settings.apiBaseAddress)) {
        return fail("the API base address \"" + settings.apiBaseAddress +
                    "\" is not an http(s) address");
    }
    if (!settings.manifestUrl.empty() && !isHttpAddress(settings.manifestUrl)) {
        return fail("the release manifest address \"" + settings.manifestUrl +
                    "\" is not an http(s) address");
    }

    if (!settings.updaterPublicKey.empty()) {
        if (auto key = updater::parseEncodedPublicKey(settings.updaterPublicKey); !key) {
            return fail("the updater public key is not a Minisign public key: " + key.error());
        }
    }

    AppConfig config;
    config.version = settings.version;
    config.apiBaseAddress = settings.apiBaseAddress;
    config.updater = {settings.manifestUrl, settings.updaterPublicKey};
    config.capability = bridge::mainWindowCapability();
    // The capability is tied to the window label, "main" unless changed.
    config.capability.window = config.window.label;

    // The key is made last, only after every setting has passed its check.
    auto key = newLaunchKey();
    if (!key) return std::move(key).takeError();
    config.launchKey = std::move(key).value();
    return config;
}

}  // namespace rotaly
