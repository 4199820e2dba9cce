// The fixed start-up sequence: configuration on its own thread with a large stack, then
// registration, window and event loop. Every fatal stop ends with kFatalExitStatus and one
// line on stderr, before any window is shown.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>

#include "lib/config.hpp"
#include "lib/result.hpp"

namespace rotaly {

inline constexpr int kFatalExitStatus = 101;
inline constexpr std::size_t kConfigStackBytes = 8u * 1024u * 1024u;

inline constexpr const char* kThreadFailedMessage = "unable to create thread with 8MiB stack";
inline constexpr const char* kConfigFailedMessage =
    "the generated configuration failed during creation";
inline constexpr const char* kRunFailedMessage = "error while running application";

// Runs `work` on a new thread with `stackBytes` of stack and joins it.
// False when the thread could not be created (work has not run then).
bool runOnThreadWithStack(std::size_t stackBytes, const std::function<void()>& work);

struct StartupSteps {
    std::function<bool(std::size_t, const std::function<void()>&)> runOnThread =
        runOnThreadWithStack;
    std::function<Result<AppConfig>()> buildConfig;
    // Registers services and commands, opens the window and runs the event loop to its end.
    std::function<Result<void>(const AppConfig&)> run;
};

// Returns the process exit status: 0 after a normal close, kFatalExitStatus on a fatal stop.
int runStartup(const StartupSteps& steps, std::ostream& err);

}  // namespace rotaly
