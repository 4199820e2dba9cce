#pragma once
// Work that runs once a minute in the background (missed-shift marking, series top-up,
// scheduled runs). Tasks are registered at start in app/minute_tasks.cpp.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rotaly {

class App;

class Ticker {
  public:
    using Task = std::function<void(App&)>;

    ~Ticker() { stop(); }

    void add(std::string name, Task task);
    // Starts the background thread: first run one interval (--tick-seconds) after start, then
    // every interval.
    void start(App& app);
    void stop();
    // Runs every task whose lease this instance holds or can take, once, on the calling
    // thread; a failing task is logged and skipped.
    void run_once(App& app);

  private:
    struct Entry {
        std::string name;
        Task task;
    };
    std::vector<Entry> tasks_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

// Adds every family's minute task to the ticker (app/minute_tasks.cpp).
void register_minute_tasks(Ticker& ticker);

}  // namespace rotaly
