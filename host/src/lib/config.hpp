// The application's configuration: built once at start-up, read-only afterwards.
#pragma once

#include <string>

#include "bridge/capability.hpp"
#include "lib/result.hpp"

namespace rotaly {

// Settings fixed when the program is built (CMake cache variables), handed to the builder.
struct BuildSettings {
    std::string version;
    std::string apiBaseAddress;
    std::string manifestUrl;
    std::string updaterPublicKey;  // base64 of a Minisign public-key file; empty = updates off
};

struct WindowConfig {
    std::string label = "main";
    std::string title;  // empty: the interface draws its own header
    int width = 1280;
    int height = 800;
    int minWidth = 1024;
    int minHeight = 600;
    bool decorated = true;
    bool resizable = true;
};

struct UpdaterSettings {
    std::string manifestUrl;
    std::string publicKey;
};

struct AppConfig {
    std::string productName = "Rotaly Scheduling";
    std::string version;
    std::string identifier = "com.rotaly.scheduling";
    std::string packageName = "rotaly-scheduling";
    std::string description = "Rotaly Scheduling Desktop App";
    std::string entryPage = "index.html";
    std::string apiBaseAddress;
    WindowConfig window;
    UpdaterSettings updater;
    bridge::Capability capability;
    std::string launchKey;  // 20 characters of Z85
};

// Fails when a build setting is unusable or the OS gives no random bytes for the launch key.
Result<AppConfig> buildConfig(const BuildSettings& settings);

// 16 random bytes from the operating system, as 20 characters of Z85.
Result<std::string> newLaunchKey();

// True for "http://x…" or "https://x…" (lower-case scheme, something after it).
bool isHttpAddress(std::string_view address);

}  // namespace rotaly
