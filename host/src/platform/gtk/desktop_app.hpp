// Composes the running program: services and commands registered in order, the window
// opened, the event loop run to its end.
#pragma once

#include <string>

#include "lib/config.hpp"
#include "lib/result.hpp"
#include "store/store.hpp"

namespace rotaly::platform::gtk {

struct RunOptions {
    bool automation = false;
    bool reportLoad = false;
    std::string apiBaseOverride;  // test builds only; empty = the configured address
};

enum class Ending { Closed, Restart };

struct RunOutcome {
    Ending ending = Ending::Closed;
    int exitCode = 0;
};

// Fails when no display can be opened; otherwise returns after the window closed.
Result<RunOutcome> runDesktopApp(const AppConfig& config, const store::StoreTable& table,
                                 const RunOptions& options);

}  // namespace rotaly::platform::gtk
