// The window and its web view: serves the store over app://, injects the page script,
// carries bridge messages to the dispatcher, saves downloads, backs notifications and
// keeps the page on our own origin. GTK and WebKit stay behind the pimpl.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "bridge/dispatcher.hpp"
#include "bridge/page_script.hpp"
#include "lib/config.hpp"
#include "platform/platform.hpp"
#include "store/store.hpp"

namespace rotaly::platform::gtk {

struct HostOptions {
    bool automation = false;    // WebKitWebDriver may drive the window (test builds only)
    bool reportLoad = false;    // say on stderr when the entry page finished loading (benchmarks)
    std::string dataDirectory;  // persistent web data (localStorage)
    std::string cacheDirectory;
};

struct HostParts {
    const AppConfig& config;
    const store::Store& store;
    ShellOpener& shell;
    Notifier& notifier;
    // Receives every bridge message; must call `reply` exactly once (any thread is fine).
    std::function<void(const bridge::Json& message, bridge::Reply reply)> onMessage;
};

class GtkHost final : public WindowControl {
  public:
    // Needs an initialised GTK. Creates the window, points it at the entry page and shows it.
    GtkHost(const HostParts& parts, const HostOptions& options, const bridge::PageGlobals& globals);
    ~GtkHost() override;
    GtkHost(const GtkHost&) = delete;
    GtkHost& operator=(const GtkHost&) = delete;

    // Injected from the next page load on (after a token was stored or erased).
    void setPageGlobals(const bridge::PageGlobals& globals);

    // Runs the event loop until the window is closed.
    void run();

    Result<void> setFocus() override;
    Result<void> startDragging() override;
    Result<void> toggleMaximize() override;
    Result<void> minimize() override;
    Result<void> setTitle(const std::string& title) override;
    Result<void> close() override;
    bool isMaximized() const override;
    bool isFocused() const override;
    Size innerSize() const override;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// Posts tasks to the GLib main loop of the main thread.
class MainLoopExecutor final : public bridge::Executor {
  public:
    void post(std::function<void()> task) override;
};

}  // namespace rotaly::platform::gtk
