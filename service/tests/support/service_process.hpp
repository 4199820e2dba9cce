#pragma once
// The real rotaly-service executable in a child process, for tests of the command line and
// of several instances over one database.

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
    // Exit status (128 + signal when killed), or -1 when it did not end in time (it is
    // killed then).
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Waits for the "listening on" line and answers the port, or -1.
    int listening_port() const;
    void kill(int signal) const;
};

// Starts ROTALY_SERVICE_EXE with `args`, its output in files under `dir`.
// ROTALY_DEMO_PASSWORD is set to `demo_password_env`, or unset when null.
ServiceProcess start_service(const std::string& dir, std::vector<std::string> args,
                             const char* demo_password_env = nullptr);

}  // namespace rotaly::testing
