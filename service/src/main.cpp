// rotaly-service: the local scheduling service. See service/README.md.

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "app/add_operator.hpp"
#include "app/app.hpp"
#include "app/migrate_from.hpp"
#include "app/server.hpp"
#include "demo/seed.hpp"
#include "geo/place_lookup.hpp"

namespace {

// Builds the set of SIGINT and SIGTERM that main blocks in every thread and later waits on with
// sigwait.
sigset_t stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

int main(int argc, char** argv) {
    // argv[0], the program's own name, is left out of the arguments.
    std::vector<std::string> args(argv + 1, argv + argc);
    // getenv gives null when the variable is unset, so the parser must accept a missing demo
    // password.
    auto parsed = rotaly::parse_command_line(args, std::getenv("ROTALY_DEMO_PASSWORD"));
    // No config means parsing ended the run, for example with help text or an error. Output for
    // exit code 0 goes to stdout as it is; any other code goes to stderr with a newline added.
    if (!parsed.config) {
        (parsed.exit_code == 0 ? std::cout : std::cerr)
            << parsed.output << (parsed.exit_code == 0 ? "" : "\n");
        return parsed.exit_code;
    }
    // Block the stop signals in every thread; one thread waits for them below.
    sigset_t signals = stop_signals();
    // This must run before any thread starts, because new threads inherit the mask. A thread that
    // did not block the signals could take SIGINT or SIGTERM with the default action and end the
    // process instead of waking sigwait.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A write to a socket the peer has closed then fails with an error instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        rotaly::App app(*parsed.config);
        const auto& config = app.config();
        // The migration and the operator-adding modes run once and return their own exit code
        // before the server is built.
        if (!config.migrate_from.empty()) return rotaly::copy_from_sqlite(app);
        if (!config.add_admin_email.empty())
            return rotaly::add_operator(app, std::cin, std::cout, std::cerr);
        // In demo mode the service seeds an empty database first. Failing that, it renews the
        // attendance scene. When neither applies, it only reports.
        if (config.demo) {
            auto seeded = rotaly::demo::seed_if_empty(app);
            if (seeded)
                std::cerr << "Seeded the demo organisation. Sign in as owner@demo.rotaly.test (or "
                             "manager@, scheduler@, "
                             "office@) with the demo password.\n";
            else if (rotaly::demo::renew_attendance_scene(app))
                std::cerr
                    << "Renewed the demo organisation's attendance around the current time.\n";
            else
                std::cerr
                    << "The database already holds data; the demo organisation was not seeded.\n";
        }
        rotaly::Server server(app);
        // Binding comes before any background worker starts, so a busy port ends the run with 1
        // while nothing else is running.
        if (!server.bind()) {
            std::cerr << "rotaly-service: cannot listen on " << config.host << ":" << config.port
                      << " (the port is in use or the address is not available)\n";
            return 1;
        }
        if (config.start_ticker) app.ticker().start(app);
        app.deliveries().start(app);
        server.start();
        app.places().start();  // on its own thread: the service answers meanwhile
        std::cerr << "rotaly-service listening on http://" << config.host << ":" << server.port()
                  << "\n";

        int sig = 0;
        // The main thread sleeps here until SIGINT or SIGTERM arrives; the workers keep serving
        // meanwhile.
        sigwait(&signals, &sig);
        std::cerr << "Stopping.\n";
        // The server stops first, so no new requests arrive while the delivery and ticker workers
        // wind down.
        server.stop();
        app.deliveries().stop();
        app.ticker().stop();
    } catch (const rotaly::StartupError& e) {
        std::cerr << "rotaly-service: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "rotaly-service: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
