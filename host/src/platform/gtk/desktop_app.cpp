#include "platform/gtk/desktop_app.hpp"

#include <glib.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <iostream>

#include "bridge/dispatcher.hpp"
#include "bridge/host_commands.hpp"
#include "bridge/task_pool.hpp"
#include "commands/ai/drafting.hpp"
#include "commands/ai/rule_model.hpp"
#include "credentials/credential_store.hpp"
#include "platform/gtk/gio_services.hpp"
#include "platform/gtk/gtk_host.hpp"
#include "platform/gtk/secret_store.hpp"
#include "updater/release_updater.hpp"
#include "updater/updater.hpp"

namespace rotaly::platform::gtk {
namespace {

// Restart and exit both leave through the window's normal close, so the web view's
// storage is flushed; main() then exits or re-executes the program.
class WindowProcessControl final : public ProcessControl {
  public:
    explicit WindowProcessControl(RunOutcome& outcome) : outcome_(outcome) {}
    void attach(WindowControl* window) { window_ = window; }

    Result<void> restart() override { return end(Ending::Restart, 0); }
    Result<void> exit(int code) override { return end(Ending::Closed, code); }

  private:
    Result<void> end(Ending ending, int code) {
        if (window_ == nullptr) return fail("The window is not open");
        outcome_.ending = ending;
        outcome_.exitCode = code;
        // Let the bridge's reply reach the page before the window goes away.
        g_timeout_add(
            50,
            [](gpointer data) -> gboolean {
                static_cast<WindowControl*>(data)->close().ok();
                return G_SOURCE_REMOVE;
            },
            window_);
        return {};
    }

    RunOutcome& outcome_;
    WindowControl* window_ = nullptr;
};

std::string userDirectory(const char* base, const std::string& identifier) {
    const std::filesystem::path path = std::filesystem::path(base) / identifier;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    return path.string();
}

// A build with a manifest address and a signing key updates itself; any other says why not.
std::unique_ptr<updater::Updater> makeUpdater(const AppConfig& config, updater::HttpClient& http) {
    const auto key = updater::parseEncodedPublicKey(config.updater.publicKey);
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (config.updater.manifestUrl.empty() || !key || error) {
        return std::make_unique<updater::UnavailableUpdater>();
    }
    return std::make_unique<updater::ReleaseUpdater>(
        updater::UpdaterSetup{config.version, config.updater.manifestUrl, *key, executable}, http);
}

std::optional<std::string> readToken(credentials::CredentialStore& store, std::string_view slot) {
    auto stored = store.get(slot);
    return stored ? *stored : std::nullopt;
}

}  // namespace

Result<RunOutcome> runDesktopApp(const AppConfig& config, const store::StoreTable& table,
                                 const RunOptions& options) {
    if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
    g_set_prgname(config.packageName.c_str());
    g_set_application_name(config.productName.c_str());

    RunOutcome outcome;
    const store::Store store(table);
    MainLoopExecutor mainLoop;

    // Step 2: the platform services, in order: shell-open, notification, updater, process.
    GioShellOpener shell;
    GioNotifier notifier(config.identifier);
    updater::CurlHttpClient http(config.packageName + "/" + config.version);
    const auto updater = makeUpdater(config, http);
    WindowProcessControl process(outcome);
    credentials::FallbackCredentialStore credentials(
        std::make_unique<SecretServiceStore>(),
        [](const std::string& warning) { std::cerr << warning << '\n'; });
    // The rule-based reader: deterministic and offline, dated by this computer's calendar.
    ai::RuleModel model;

    bridge::HostContext context{config,      shell, notifier, *updater, process,
                                credentials, model, nullptr,  {}};
    bridge::OperationTable operations;
    bridge::registerShellService(operations, context);
    bridge::registerNotificationService(operations, context);
    bridge::registerUpdaterService(operations, context);
    bridge::registerProcessService(operations, context);
    // Step 3: the program's own commands.
    bridge::registerOwnCommands(operations, context);
    bridge::registerApplicationService(operations, context);
    bridge::registerWindowService(operations, context);
    bridge::registerCredentialSlots(operations, context);

    const auto globals = [&]() {
        return bridge::PageGlobals{
            config.launchKey, readToken(credentials, credentials::kAuthSlot),
            readToken(credentials, credentials::kAdminSlot),
            options.apiBaseOverride.empty() ? config.apiBaseAddress : options.apiBaseOverride,
            config.version};
    };

    // Step 4: the window.
    const std::string data = userDirectory(g_get_user_data_dir(), config.identifier);
    const std::string cache = userDirectory(g_get_user_cache_dir(), config.identifier);
    const bridge::Dispatcher* dispatcher = nullptr;
    HostParts parts{config, store, shell, notifier,
                    [&dispatcher](const bridge::Json& message, bridge::Reply reply) {
                        dispatcher->handle(message, std::move(reply));
                    }};
    GtkHost host(parts, HostOptions{options.automation, options.reportLoad, data, cache},
                 globals());
    // Declared after everything its tasks use, so it is joined first when this scope ends.
    bridge::TaskPool pool(2);
    const bridge::Dispatcher bridgeDispatcher(config.launchKey, config.capability, operations, pool,
                                              mainLoop);
    dispatcher = &bridgeDispatcher;
    context.window = &host;
    process.attach(&host);
    context.credentialsChanged = [&] {
        // Read back on the pool thread (the store may block), apply on the main thread.
        auto fresh = globals();
        mainLoop.post([&host, fresh] { host.setPageGlobals(fresh); });
    };

    // Step 5: the event loop, until the window is closed.
    host.run();
    context.window = nullptr;
    return outcome;
}

}  // namespace rotaly::platform::gtk
