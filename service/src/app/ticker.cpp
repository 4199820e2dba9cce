#include "app/ticker.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>

#include "app/app.hpp"
#include "store/lease_store.hpp"
#include "util/time.hpp"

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
            auto interval = std::chrono::seconds(app.config().tick_seconds);
            if (wake_.wait_for(lk, interval, [&] { return stopping_; })) break;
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
    // Each task runs on one instance per tick: the instance that takes its lease. The lease
    // ends a little before the next tick, so the holder renews it then, and another instance
    // takes over one tick after the holder stops.
    auto lease = std::chrono::seconds(std::max(1, app.config().tick_seconds - 2));
    for (auto& t : tasks) {
        try {
            {
                auto db = app.pool().acquire();
                auto t0 = now();
                if (!store::leases::take(*db, "tick:" + t.name, app.instance_id(),
                                         format_instant(t0 + lease), format_instant(t0)))
                    continue;
            }
            auto started = std::chrono::steady_clock::now();
            t.task(app);
            // For benchmarks: how long each task took on this tick.
            static const bool report = std::getenv("ROTALY_TICK_TIMINGS") != nullptr;
            if (report)
                std::cerr << "minute task " << t.name << ": "
                          << std::chrono::duration<double, std::milli>(
                                 std::chrono::steady_clock::now() - started)
                                 .count()
                          << " ms\n";
        } catch (const std::exception& e) {
            std::cerr << "minute task " << t.name << " failed: " << e.what() << "\n";
        }
    }
}

}  // namespace rotaly
