#include "app/ticker.hpp"

#include <chrono>
#include <iostream>

namespace rotaly {

void Ticker::add(std::string name, Task task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back({std::move(name), std::move(task)});
}

void Ticker::start(App& app) {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) return;
    stopping_ = false;
    thread_ = std::thread([this, &app] {
        std::unique_lock lk(mutex_);
        while (!stopping_) {
            if (wake_.wait_for(lk, std::chrono::minutes(1), [&] { return stopping_; })) break;
            lk.unlock();
            run_once(app);
            lk.lock();
        }
    });
}

void Ticker::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Ticker::run_once(App& app) {
    std::vector<Entry> tasks;
    {
        std::lock_guard lock(mutex_);
        tasks = tasks_;
    }
    for (auto& t : tasks) {
        try {
            t.task(app);
        } catch (const std::exception& e) {
            std::cerr << "minute task " << t.name << " failed: " << e.what() << "\n";
        }
    }
}

}  // namespace rotaly
