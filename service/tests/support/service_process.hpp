#pragma once
// The real rotaly-service executable (ROTALY_SERVICE_EXE) run as a child process, for the
// command-line and fault tests: its output goes to files in a test directory.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace rotaly::testing {

struct ServiceProcess {
    pid_t pid = -1;
    std::string out_path, err_path;

    std::string err() const { return read(err_path); }
    std::string out() const { return read(out_path); }
    static std::string read(const std::string& path);
    // Exit status (128 + signal when killed), or -1 if it did not end in time (it is then
    // killed).
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Waits for the "listening on" line and answers the port, or -1. Generous: seeding the
    // demo on a loaded machine with the sanitizer build takes a while, and this is no timing.
    int listening_port(std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
};

// Starts the executable with `args`, its output in files under `dir`. With
// `demo_password_env` set, ROTALY_DEMO_PASSWORD carries it; otherwise that variable is unset.
// With `input_path`, that file is its standard input.
ServiceProcess start_service(const std::vector<std::string>& args, const std::string& dir,
                             const char* demo_password_env = nullptr,
                             const std::string& input_path = "");

}  // namespace rotaly::testing
