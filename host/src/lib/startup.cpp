/*
 * Runs start-up in two guarded stages, configuration and then run, and turns each failure into
 * kFatalExitStatus plus one line on err. The configuration is built through steps.runOnThread,
 * which by default joins its thread before returning, so the lambda may capture locals by
 * reference. run is reached only with a successfully built configuration.
 */
#include "lib/startup.hpp"

#include <pthread.h>

#include <exception>
#include <optional>
#include <ostream>

namespace rotaly {
namespace {

// Entry point for pthread_create: arg is the caller's std::function, called in place.
void* threadEntry(void* arg) {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
}

}  // namespace

bool runOnThreadWithStack(std::size_t stackBytes, const std::function<void()>& work) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    // A refused size, for example one below the system minimum, leaves started false, so no thread
    // is created.
    const bool sized = pthread_attr_setstacksize(&attributes, stackBytes) == 0;
    pthread_t thread{};
    const bool started = sized && pthread_create(&thread, &attributes, threadEntry,
                                                 const_cast<std::function<void()>*>(&work)) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) return false;
    // Joining here keeps the object behind work alive for as long as the thread uses it.
    pthread_join(thread, nullptr);
    return true;
}

int runStartup(const StartupSteps& steps, std::ostream& err) {
    std::optional<Result<AppConfig>> built;
    const bool threadRan = steps.runOnThread(kConfigStackBytes, [&] {
        try {
            // Exceptions are caught on the worker thread and stored as a failed Result, which is
            // read after the join.
            built.emplace(steps.buildConfig());
        } catch (const std::exception& error) {
            built.emplace(fail(error.what()));
        } catch (...) {
            built.emplace(fail("unknown failure"));
        }
    });
    if (!threadRan) {
        err << kThreadFailedMessage << '\n';
        return kFatalExitStatus;
    }
    // built stays empty only if the runner reported success without ever running work.
    if (!built || !built->ok()) {
        err << kConfigFailedMessage << ": "
            << (built ? built->error() : "the builder did not finish") << '\n';
        return kFatalExitStatus;
    }

    Result<void> ran = fail("unknown failure");
    try {
        ran = steps.run(built->value());
    } catch (const std::exception& error) {
        ran = fail(error.what());
    } catch (...) {
        ran = fail("unknown failure");
    }
    if (!ran) {
        err << kRunFailedMessage << ": " << ran.error() << '\n';
        return kFatalExitStatus;
    }
    return 0;
}

}  // namespace rotaly
