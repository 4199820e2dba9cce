// Rotaly Scheduling, the desktop host: configuration, registration, one window.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "lib/startup.hpp"
#include "platform/gtk/desktop_app.hpp"

extern const rotaly::store::StoreTable kUiStore;

namespace {

// A test build also takes its release channel and signing key from the test that starts it
// (ROTALY_MANIFEST_URL_OVERRIDE, ROTALY_UPDATER_PUBKEY_OVERRIDE), checked like the built-in
// ones; a release build reads nothing from its environment.
rotaly::BuildSettings buildSettings() {
    rotaly::BuildSettings settings{ROTALY_VERSION, ROTALY_API_BASE_ADDRESS, ROTALY_MANIFEST_URL,
                                   ROTALY_UPDATER_PUBKEY};
#ifdef ROTALY_AUTOMATION
    if (const char* url = std::getenv("ROTALY_MANIFEST_URL_OVERRIDE")) settings.manifestUrl = url;
    if (const char* key = std::getenv("ROTALY_UPDATER_PUBKEY_OVERRIDE")) {
        settings.updaterPublicKey = key;
    }
#endif
    return settings;
}

// The program reads no options of its own. A test build also understands --automation,
// lets ROTALY_API_BASE_OVERRIDE point the page at a service on another port, and with
// ROTALY_REPORT_LOAD set says on stderr when the entry page has loaded (benchmarks).
rotaly::platform::gtk::RunOptions runOptions([[maybe_unused]] int argc,
                                             [[maybe_unused]] char** argv) {
    rotaly::platform::gtk::RunOptions options;
#ifdef ROTALY_AUTOMATION
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--automation") options.automation = true;
    }
    if (const char* override = std::getenv("ROTALY_API_BASE_OVERRIDE")) {
        options.apiBaseOverride = override;
    }
    options.reportLoad = std::getenv("ROTALY_REPORT_LOAD") != nullptr;
#endif
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    // Resolved now: once an update has been renamed over the file, /proc/self/exe names the
    // old, deleted program, and a restart through it would start the old version again.
    std::error_code unresolved;
    const std::filesystem::path executable =
        std::filesystem::read_symlink("/proc/self/exe", unresolved);
    const auto options = runOptions(argc, argv);
    rotaly::platform::gtk::RunOutcome outcome;

    rotaly::StartupSteps steps;
    steps.buildConfig = [] { return rotaly::buildConfig(buildSettings()); };
    steps.run = [&](const rotaly::AppConfig& config) -> rotaly::Result<void> {
        auto ran = rotaly::platform::gtk::runDesktopApp(config, kUiStore, options);
        if (!ran) return std::move(ran).takeError();
        outcome = *ran;
        return {};
    };
    const int status = rotaly::runStartup(steps, std::cerr);
    if (status != 0) return status;

    if (outcome.ending == rotaly::platform::gtk::Ending::Restart) {
        execv(unresolved ? "/proc/self/exe" : executable.c_str(), argv);
        std::cerr << "Restarting failed: " << std::strerror(errno) << '\n';
        return rotaly::kFatalExitStatus;
    }
    return outcome.exitCode;
}
