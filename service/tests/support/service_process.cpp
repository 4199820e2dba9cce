/*
 * Runs the service executable as a forked child whose standard output and error go to numbered
 * files, then lets a test poll those files and the child's exit. start_service does the fork and
 * exec; listening_port rereads the error file until the startup line appears, and wait reaps the
 * child or kills it at the deadline.
 */
#include "support/service_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

namespace rotaly::testing {

using namespace std::chrono_literals;

// A file that cannot be opened yields an empty string, so polling before the child has written
// anything is harmless.
std::string ServiceProcess::read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int ServiceProcess::wait(std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        // With WNOHANG waitpid answers 0 while the child still runs, so the loop sleeps 20 ms and
        // tries again.
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        // A killed child reports 128 plus the signal number, e.g. SIGKILL (9) gives 137.
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // Already reaped: the id may belong to another process by now, so never signal it.
        if (done < 0 && errno == ECHILD) return -1;
        std::this_thread::sleep_for(20ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

int ServiceProcess::listening_port(std::chrono::milliseconds limit) const {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        auto text = err();
        auto at = text.find("listening on http://127.0.0.1:");
        // 30 is the length of the searched prefix; stoi reads the digits that follow and stops at
        // the line end.
        if (at != std::string::npos) return std::stoi(text.substr(at + 30));
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

ServiceProcess start_service(const std::vector<std::string>& args, const std::string& dir,
                             const char* demo_password_env, const std::string& input_path) {
    // A process-wide counter gives each started service its own files, e.g. out0.txt and err0.txt,
    // then out1.txt and err1.txt.
    static std::atomic<int> n{0};
    ServiceProcess p;
    int k = n++;
    p.out_path = dir + "/out" + std::to_string(k) + ".txt";
    p.err_path = dir + "/err" + std::to_string(k) + ".txt";
    p.pid = ::fork();
    // Child branch only; a failed fork leaves pid at -1 and the caller gets that back.
    if (p.pid == 0) {
        int out = ::open(p.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(p.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (!input_path.empty()) ::dup2(::open(input_path.c_str(), O_RDONLY), 0);
        if (demo_password_env)
            ::setenv("ROTALY_DEMO_PASSWORD", demo_password_env, 1);
        else
            ::unsetenv("ROTALY_DEMO_PASSWORD");
        // args is const while execv needs writable char pointers, so the child works on a copy.
        std::vector<std::string> owned = args;
        std::string exe = ROTALY_SERVICE_EXE;
        std::vector<char*> argv;
        argv.push_back(exe.data());
        for (auto& a : owned) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    // The parent returns at once; the child may not have opened its output files yet.
    return p;
}

}  // namespace rotaly::testing
